/*
 * Returns the machine field that uname fills in, or an empty string if the call fails.
 */
#include "device/IWDevice.h"

#include <sys/utsname.h>

std::string IWDevice::getDeviceInfo() {
    struct utsname info {};
    if (uname(&info) != 0) return {};
    return info.machine;
}
