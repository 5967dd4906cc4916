#pragma once
#include <string>

class IWDevice {
public:
    // The hardware model the system reports as its machine name ("iPhone8,1" on a phone,
    // "x86_64" here); empty if the system will not say.
    static std::string getDeviceInfo();
};
