#include "kit/runtime/Clock.h"

#include <chrono>
#include <vector>

namespace kit {

double RealClock::monotonic() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Date RealClock::now() const {
    using namespace std::chrono;
    return Date::fromTimeIntervalSince1970(
        duration<double>(system_clock::now().time_since_epoch()).count());
}

ManualClock::ManualClock(Date start) : wallOffset_(start.timeIntervalSince1970()) {}

double ManualClock::monotonic() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return Date::fromTimeIntervalSince1970(wallOffset_ + monotonic_);
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (seconds > 0) monotonic_ += seconds;
}

void ManualClock::setMonotonic(double seconds) {
    std::lock_guard lock(mutex_);
    if (seconds > monotonic_) monotonic_ = seconds;
}

void ManualClock::setNow(Date now) {
    std::lock_guard lock(mutex_);
    wallOffset_ = now.timeIntervalSince1970() - monotonic_;
}

namespace {
std::shared_ptr<Clock>& clockSlot() {
    static std::shared_ptr<Clock> slot = std::make_shared<RealClock>();
    return slot;
}
std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

Clock& clock() {
    std::lock_guard lock(clockMutex());
    return *clockSlot();
}

std::shared_ptr<Clock> currentClock() {
    std::lock_guard lock(clockMutex());
    return clockSlot();
}

void setClock(std::shared_ptr<Clock> c) {
    // A worker thread of an earlier test may still hold a reference from clock(); retired clocks
    // are kept alive for the life of the process so that reference never dangles.
    static std::vector<std::shared_ptr<Clock>> retired;
    std::lock_guard lock(clockMutex());
    retired.push_back(clockSlot());
    clockSlot() = c ? std::move(c) : std::make_shared<RealClock>();
}

}  // namespace kit

kit::Date kit::Date::now() {
    return kit::clock().now();
}
