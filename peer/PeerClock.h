#pragma once
#include <mutex>

namespace jvpeer {

// The peer's own time, seconds since 1970, for the expiry of tokens and codes. In tests it
// stands still until moved; the stand-alone peer lets it follow the system clock.
class PeerClock {
public:
    PeerClock();
    double now() const;
    void setNow(double epochSeconds);  // also stops it
    void advance(double seconds);
    void followSystemClock(bool follow);

private:
    mutable std::mutex mutex_;
    double base_;  // when frozen: the time; when following: the offset from system time
    bool following_ = false;
};

}  // namespace jvpeer
