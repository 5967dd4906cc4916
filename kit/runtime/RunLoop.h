#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "kit/runtime/Duration.h"

namespace kit {

using TimerId = uint64_t;

// The main run loop. Screens, completions, timers and animations run here, one at a time.
// Other threads hand work to it with post(); nothing else touches main-loop state.
// Delays are measured on the kit clock (kit/runtime/Clock.h), so tests drive time by hand.
class RunLoop {
public:
    using Task = std::function<void()>;
    static RunLoop& main();

    void post(Task task);                            // any thread; runs on the next turn
    TimerId postDelayed(Duration delay, Task task);  // any thread
    // Any thread; fires every interval until cancelled.
    TimerId scheduleRepeating(Duration interval, Task task);
    void cancel(TimerId id);  // any thread; unknown ids are ignored
    bool isScheduled(TimerId id) const;

    // True on the thread that last ran the loop (the test or app thread that drives it); before
    // the loop has run, on the process's first thread.
    bool isCurrentThread() const;

    // The app's loop: waits for work on the real clock until stop() is called.
    void run();
    void stop();  // any thread

    // Test drivers. A test never sleeps: it advances the manual clock.
    void runUntilIdle();        // runs posted work and timers already due, nothing later
    void advance(Duration by);  // steps the manual clock, running what falls due in order
    // Also gives up (false) once stop() has been called, until the next run() or reset().
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout);
    size_t pendingTaskCount() const;  // posted tasks plus scheduled timers
    // Time until the earliest timer; zero when one is due, nullopt when none is scheduled.
    std::optional<Duration> nextTimerDelay() const;
    void reset();  // drops every pending task and timer

private:
    struct Timer {
        MonotonicTime fireAt;
        Duration interval;  // zero for one-shot
        uint64_t seq;
        Task task;
    };
    bool runOneReady();  // posted task first, else the earliest due timer; false when none
    bool takeDueTimer(MonotonicTime now, Task& out);
    TimerId addTimer(Duration delay, Duration interval, Task task);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> posted_;
    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    uint64_t nextSeq_ = 1;
    bool stopRequested_ = false;
    // Read without the lock: every main-thread check asks for it.
    std::atomic<std::thread::id> owner_{};
};

// A repeating or one-shot timer object on the main loop, for code that keeps and invalidates it.
class Timer {
public:
    Timer(Duration interval, bool repeats, std::function<void()> fire);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate();
    bool isValid() const;
    Duration interval() const { return interval_; }

private:
    Duration interval_;
    bool repeats_;
    TimerId id_ = 0;
};

}  // namespace kit
