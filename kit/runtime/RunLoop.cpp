/*
 * Runs the main loop's work: post() and the timer calls queue tasks under one mutex, and
 * runOneReady() takes one at a time, posted tasks before due timers, and runs it with the lock
 * released. run(), runUntilIdle(), advance() and runUntil() drive it in passes; advance() moves
 * the manual clock from one fire time to the next instead of waiting. Timer wraps one scheduled id
 * and cancels it when invalidated or destroyed.
 */
#include "kit/runtime/RunLoop.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <unistd.h>

#include "kit/runtime/Clock.h"
#include "kit/runtime/MainThread.h"

namespace kit {

// Never destroyed: a worker thread may still post to the loop while the process exits.
RunLoop& RunLoop::main() {
    static auto* loop = new RunLoop;
    return *loop;
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        // The task is only queued here; it runs on whichever thread next calls runOneReady(),
        // after every task posted before it.
        posted_.push_back(std::move(task));
    }
    wake_.notify_all();
}

TimerId RunLoop::addTimer(Duration delay, Duration interval, Task task) {
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        const MonotonicTime now = clock().monotonic();
        // A negative delay is treated as zero, so the timer is due on the next pass; seq orders
        // timers due at the same time by when they were added.
        timers_[id] =
            Timer{now + std::max(delay, Duration::zero()), interval, nextSeq_++, std::move(task)};
    }
    wake_.notify_all();
    return id;
}

TimerId RunLoop::postDelayed(Duration delay, Task task) {
    return addTimer(delay, Duration::zero(), std::move(task));
}

TimerId RunLoop::scheduleRepeating(Duration interval, Task task) {
    // A period of zero would spin forever inside advance(); the platform clamps tiny intervals too.
    constexpr Duration kShortestPeriod = std::chrono::microseconds(100);
    if (interval < kShortestPeriod) interval = kShortestPeriod;
    return addTimer(interval, interval, std::move(task));
}

void RunLoop::cancel(TimerId id) {
    Task dropped;  // destroyed after the lock is released: its captures may call back in
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    dropped = std::move(it->second.task);
    timers_.erase(it);
}

bool RunLoop::isScheduled(TimerId id) const {
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
}

bool RunLoop::isCurrentThread() const {
    const std::thread::id owner = owner_.load();
    // Before any pass of the loop the owner is unset; on Linux the process's first thread is the
    // one whose thread id equals the process id.
    if (owner == std::thread::id()) return ::gettid() == ::getpid();
    return owner == std::this_thread::get_id();
}

bool RunLoop::takeDueTimer(MonotonicTime now, Task& out) {
    // Caller holds mutex_. Earliest fire time first; equal times in scheduling order.
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.fireAt > now) continue;
        if (best == timers_.end() || it->second.fireAt < best->second.fireAt ||
            (it->second.fireAt == best->second.fireAt && it->second.seq < best->second.seq)) {
            best = it;
        }
    }
    if (best == timers_.end()) return false;
    Timer& t = best->second;
    // A repeating timer stays in the map and its task is copied out; a one-shot task is moved out
    // and its entry erased, so isScheduled() turns false once it has been taken.
    if (t.interval > Duration::zero()) {
        out = t.task;  // the timer keeps its task for the next period
        t.fireAt += t.interval;
        if (!clock().isManual() && t.fireAt <= now) {
            // On the real clock a late timer fires once and resumes on its period, like the
            // platform.
            const double missed = std::floor((now - t.fireAt) / t.interval) + 1;
            // Example: period 10 ms, fireAt 100 ms, now 135 ms. After the step fireAt is 110,
            // still due; missed = floor(25 / 10) + 1 = 3, so fireAt becomes 140, past now. On the
            // manual clock this is skipped and each missed period fires in turn.
            t.fireAt += missed * t.interval;
        }
        t.seq = nextSeq_++;
    } else {
        out = std::move(t.task);
        timers_.erase(best);
    }
    return true;
}

bool RunLoop::runOneReady() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        // Recording the running thread here makes whichever thread drives the loop the one
        // isCurrentThread() reports.
        owner_ = std::this_thread::get_id();
        if (!posted_.empty()) {
            task = std::move(posted_.front());
            posted_.pop_front();
        } else if (!takeDueTimer(clock().monotonic(), task)) {
            return false;
        }
    }
    // The task runs after the lock is released, so it may post, add or cancel timers without
    // deadlock; an empty task is skipped but still counts as work done.
    if (task) task();
    return true;
}

void RunLoop::runUntilIdle() {
    KIT_ASSERT_MAIN_THREAD();
    while (runOneReady()) {
    }
}

void RunLoop::advance(Duration by) {
    KIT_ASSERT_MAIN_THREAD();
    auto manual = std::dynamic_pointer_cast<ManualClock>(currentClock());
    assert(manual && "advance() needs the manual clock");
    if (!manual) return;
    // A negative step is treated as zero; the first runUntilIdle() drains what is already due
    // before the clock moves.
    const MonotonicTime target = manual->monotonic() + std::max(by, Duration::zero());
    runUntilIdle();
    for (;;) {
        std::optional<MonotonicTime> next;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, t] : timers_)
                if (!next || t.fireAt < *next) next = t.fireAt;
        }
        // Each pass jumps the clock to the earliest fire time not past the target, so timers fire
        // in time order and a repeating timer rescheduled inside the window is found again.
        // Example: a 10 ms repeating timer and advance(25 ms) fire at 10 and 20, then the clock is
        // set to 25.
        if (!next || *next > target) break;
        manual->setMonotonic(*next);
        runUntilIdle();
    }
    manual->setMonotonic(target);
    runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    KIT_ASSERT_MAIN_THREAD();
    // The deadline is on the real steady clock, not the kit clock, so a test on the manual clock
    // still gives up.
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(mutex_);
        if (stopRequested_) return false;
        wake_.wait_for(lock, std::chrono::milliseconds(5),
                       [&] { return !posted_.empty() || stopRequested_; });
    }
}

void RunLoop::run() {
    KIT_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(mutex_);
        // The stop ends this run only: what runs the loop after it starts afresh.
        if (stopRequested_) {
            stopRequested_ = false;
            return;
        }
        Duration wait = std::chrono::milliseconds(50);
        const MonotonicTime now = clock().monotonic();
        // The wait is capped at 50 ms and at the time until the earliest timer, zero when one is
        // already due.
        for (const auto& [id, t] : timers_)
            wait = std::min(wait, std::max(Duration::zero(), t.fireAt - now));
        wake_.wait_for(lock, wait, [&] { return !posted_.empty() || stopRequested_; });
        if (stopRequested_) {
            stopRequested_ = false;
            return;
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

size_t RunLoop::pendingTaskCount() const {
    std::lock_guard lock(mutex_);
    return posted_.size() + timers_.size();
}

std::optional<Duration> RunLoop::nextTimerDelay() const {
    std::lock_guard lock(mutex_);
    std::optional<MonotonicTime> next;
    for (const auto& [id, t] : timers_)
        if (!next || t.fireAt < *next) next = t.fireAt;
    if (!next) return std::nullopt;
    return std::max(Duration::zero(), *next - clock().monotonic());
}

void RunLoop::reset() {
    std::deque<Task> posted;
    std::map<TimerId, Timer> timers;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        timers.swap(timers_);
        owner_ = std::thread::id();
        stopRequested_ = false;
    }
    // Tasks are destroyed outside the lock: their captures may post or cancel in destructors.
}

Timer::Timer(Duration interval, bool repeats, std::function<void()> fire)
    : interval_(interval), repeats_(repeats) {
    KIT_ASSERT_MAIN_THREAD();
    if (repeats_) {
        id_ = RunLoop::main().scheduleRepeating(interval, std::move(fire));
    } else {
        id_ = RunLoop::main().postDelayed(interval, std::move(fire));
    }
}

Timer::~Timer() {
    invalidate();
}

void Timer::invalidate() {
    KIT_ASSERT_MAIN_THREAD();
    if (id_ != 0) RunLoop::main().cancel(id_);
    id_ = 0;
}

bool Timer::isValid() const {
    // A one-shot timer that has fired is gone from the loop's map, so it reads invalid without
    // invalidate() being called.
    return id_ != 0 && RunLoop::main().isScheduled(id_);
}

}  // namespace kit
