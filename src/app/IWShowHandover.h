#pragma once
#include <cstdint>

// A screen that shows one show, as a presenter hands it over on a segue. Presenters know this
// interface rather than the screen, so screens of one area can open screens of another without
// either including the other.
class IWShowHandover {
public:
    virtual ~IWShowHandover() = default;
    virtual void setShowId(int64_t showId) = 0;
};
