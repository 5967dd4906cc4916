#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/runtime/RunLoop.h"

namespace kit {

// A labelled queue of work on threads it owns: serial (one thread, tasks run one at a time in
// the order they were given) or concurrent (a fixed pool, tasks start in the order given and run
// side by side). Results go back to the main loop with dispatchMain().
//
// Lifetime: a queue lives in a std::shared_ptr. Destroying it drains: every task handed to
// async()/sync() before the destructor (and any task those tasks add while it drains) runs, then
// the threads are joined. Work scheduled with after() that has not yet fallen due is dropped.
// When the last reference goes on one of the queue's own threads, that thread finishes the
// draining by itself instead of being joined.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
    struct Private {};

public:
    using Task = std::function<void()>;

    static std::shared_ptr<DispatchQueue> serial(std::string label);
    // threads == 0 takes one thread per hardware core.
    static std::shared_ptr<DispatchQueue> concurrent(std::string label, size_t threads);

    DispatchQueue(Private, std::string label, bool serial, size_t threads);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const;
    bool isSerial() const;
    size_t threadCount() const;

    void async(Task task);  // any thread
    // Runs the task on the queue and returns when it has finished; an exception it throws is
    // rethrown here. Called from one of this queue's own threads the task runs inline at once:
    // waiting for ourselves would deadlock, and on a serial queue we already hold its only turn.
    void sync(const Task& task);
    // Hands the task to the queue once `delay` has passed on the kit clock. The delay is a
    // main-loop timer (cancel it with RunLoop::main().cancel()), so the main loop must turn for
    // the task to arrive, and tests drive it with advance().
    TimerId after(Duration delay, Task task);

    // For tests: blocks until nothing is queued or running. It does not see after() work still
    // waiting on the main loop. Calling it from the queue's own thread is a programming error.
    void waitUntilIdle();

    bool isCurrent() const;             // the calling thread is one of this queue's threads
    static std::string currentLabel();  // label of the queue running the caller, "" if none

    struct State;

private:
    std::shared_ptr<State> state_;
    std::vector<std::thread> threads_;
};

// Hands work to the main run loop (RunLoop::main().post).
void dispatchMain(std::function<void()> task);
// True on the thread that turns the main run loop (before its first turn, the process's first
// thread); never on a dispatch queue's thread. KIT_ASSERT_MAIN_THREAD() (MainThread.h) checks it.
bool isMainThread();

}  // namespace kit
