#include "kit/runtime/Clock.h"

#include <chrono>
#include <vector>

namespace kit {

MonotonicTime RealClock::monotonic() const {
    return MonotonicTime(
        std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

Date RealClock::now() const {
    using namespace std::chrono;
    return Date::fromTimeIntervalSince1970(
        duration<double>(system_clock::now().time_since_epoch()).count());
}

ManualClock::ManualClock(Date start) : wallOffset_(start.timeIntervalSince1970()) {}

MonotonicTime ManualClock::monotonic() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return Date::fromTimeIntervalSince1970(wallOffset_ + monotonic_.time_since_epoch().count());
}

void ManualClock::advance(Duration by) {
    std::lock_guard lock(mutex_);
    if (by > Duration::zero()) monotonic_ += by;
}

void ManualClock::setMonotonic(MonotonicTime to) {
    std::lock_guard lock(mutex_);
    if (to > monotonic_) monotonic_ = to;
}

void ManualClock::setNow(Date now) {
    std::lock_guard lock(mutex_);
    wallOffset_ = now.timeIntervalSince1970() - monotonic_.time_since_epoch().count();
}

MonotonicClock::time_point MonotonicClock::now() {
    return clock().monotonic();
}

namespace {
// Never destroyed: a worker thread may still read the clock while the process exits, after
// the static destructors have begun.
std::shared_ptr<Clock>& clockSlot() {
    static auto* slot = new std::shared_ptr<Clock>(std::make_shared<RealClock>());
    return *slot;
}
std::mutex& clockMutex() {
    static auto* m = new std::mutex;
    return *m;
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
    static auto* retired = new std::vector<std::shared_ptr<Clock>>;
    std::lock_guard lock(clockMutex());
    retired->push_back(clockSlot());
    clockSlot() = c ? std::move(c) : std::make_shared<RealClock>();
}

}  // namespace kit

kit::Date kit::Date::now() {
    return kit::clock().now();
}
