#pragma once
#include <cstdint>
#include <string>

// A screen that shows one scenic area, as a presenter hands it over on a segue (see
// IWShowHandover for why presenters know only this).
class IWScenicHandover {
public:
    virtual ~IWScenicHandover() = default;
    virtual void setScenicId(int64_t scenicId) = 0;
    virtual void setScenicName(const std::string& scenicName) = 0;
};
