#pragma once
#include <memory>
#include <mutex>

#include "kit/base/Date.h"
#include "kit/runtime/Duration.h"

namespace kit {

// Time as the app sees it. The app runs on the real clock; tests install a manual one and move
// it, so anything that waits (timers, delays, animations, expiry) is tested without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual MonotonicTime monotonic() const = 0;  // from an arbitrary origin, never going back
    virtual Date now() const = 0;                 // wall-clock time
    virtual bool isManual() const { return false; }
};

class RealClock final : public Clock {
public:
    MonotonicTime monotonic() const override;
    Date now() const override;
};

// Monotonic and wall time move together, and only when a test says so.
class ManualClock final : public Clock {
public:
    explicit ManualClock(
        Date start = Date::fromTimeIntervalSince1970(1781503200));  // 2026-06-15 06:00 UTC
    MonotonicTime monotonic() const override;
    Date now() const override;
    bool isManual() const override { return true; }

    void advance(Duration by);
    void setMonotonic(MonotonicTime to);  // forward only; used by the run loop while it steps time
    void setNow(Date now);                // moves the wall clock alone (a device clock change)

private:
    mutable std::mutex mutex_;
    MonotonicTime monotonic_{};
    double wallOffset_;
};

// The process-wide clock. Installing a clock is a test set-up step, done before other threads use
// it.
Clock& clock();
void setClock(std::shared_ptr<Clock> clock);
std::shared_ptr<Clock> currentClock();

}  // namespace kit
