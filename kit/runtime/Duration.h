#pragma once
#include <chrono>

namespace kit {

// A span of time on the kit clock, in seconds with a fraction. Every delay, period and step of
// the run loop, timers and queues takes one, so a bare number no longer passes for time and
// milliseconds cannot be read as seconds: write 2s, 0.5s or 250ms
// (using namespace std::chrono_literals). Integer std::chrono durations convert to it as they are.
using Duration = std::chrono::duration<double>;

// The kit clock's monotonic line: only the difference of two points means anything.
// Clock::monotonic() reads it; ManualClock moves it in tests.
struct MonotonicClock {
    using rep = Duration::rep;
    using period = Duration::period;
    using duration = Duration;
    using time_point = std::chrono::time_point<MonotonicClock, Duration>;
    static constexpr bool is_steady = true;
    static time_point now();  // kit::clock().monotonic()
};

using MonotonicTime = MonotonicClock::time_point;

}  // namespace kit
