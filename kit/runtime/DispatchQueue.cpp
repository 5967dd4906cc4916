#include "kit/runtime/DispatchQueue.h"

#include <pthread.h>

#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace kit {

struct DispatchQueue::State {
    // A thread waiting for work, woken on its own.
    struct Sleeper {
        std::condition_variable wake;
        bool woken = false;
    };
    std::string label;
    bool serial = true;
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Task> tasks;
    // The threads waiting for work, the one that went to sleep last at the back. New work
    // wakes that one: what the queue's last task read is likeliest still in its processor's
    // caches, which a thread asleep for longer has lost to other work. (A condition variable
    // shared by all would wake them in turn, each on memory gone cold.)
    std::vector<Sleeper*> sleepers;
    size_t running = 0;
    bool stopping = false;
};

namespace {

// The queue whose thread is running the caller; worker threads set it once for their life.
thread_local const DispatchQueue::State* currentQueue = nullptr;

void enqueue(DispatchQueue::State& s, DispatchQueue::Task task) {
    DispatchQueue::State::Sleeper* sleeper = nullptr;
    {
        std::lock_guard lock(s.mutex);
        s.tasks.push_back(std::move(task));
        if (!s.sleepers.empty()) {
            sleeper = s.sleepers.back();
            s.sleepers.pop_back();
            sleeper->woken = true;
        }
    }
    // With no thread asleep, a busy one takes the task when it is done. A sleeper taken off
    // the list waits for the lock to see `woken`, so it is still there to be notified.
    if (sleeper) sleeper->wake.notify_one();
}

void workerLoop(const std::shared_ptr<DispatchQueue::State>& s) {
    currentQueue = s.get();
    DispatchQueue::State::Sleeper self;
    // Held from the end of a task until the thread sleeps: once the queue counts as idle,
    // the thread that ran the last task is already the first to be woken.
    std::unique_lock lock(s->mutex);
    for (;;) {
        while (s->tasks.empty() && !s->stopping) {
            self.woken = false;
            s->sleepers.push_back(&self);
            self.wake.wait(lock, [&] { return self.woken || s->stopping; });
            // Stopping wakes every sleeper without taking it off the list.
            if (!self.woken) std::erase(s->sleepers, &self);
        }
        if (s->tasks.empty()) return;  // stopping and drained
        DispatchQueue::Task task = std::move(s->tasks.front());
        s->tasks.pop_front();
        ++s->running;
        lock.unlock();
        task();
        task = nullptr;  // captures go before the queue counts as idle
        lock.lock();
        --s->running;
        if (s->running == 0 && s->tasks.empty()) s->idle.notify_all();
    }
}

}  // namespace

DispatchQueue::DispatchQueue(Private, std::string label, bool serial, size_t threads)
    : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    state_->serial = serial;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    if (serial) threads = 1;
    // Linux limits thread names to 15 bytes; the name only helps a person reading a debugger.
    const std::string threadName = state_->label.substr(0, 15);
    for (size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([s = state_] { workerLoop(s); });
        pthread_setname_np(threads_.back().native_handle(), threadName.c_str());
    }
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
    return std::make_shared<DispatchQueue>(Private{}, std::move(label), true, 1);
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label, size_t threads) {
    return std::make_shared<DispatchQueue>(Private{}, std::move(label), false, threads);
}

DispatchQueue::~DispatchQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        for (auto* sleeper : state_->sleepers)
            sleeper->wake.notify_one();
    }
    for (auto& t : threads_) {
        // A worker holds its own reference to the state, so a detached one drains safely.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else {
            t.join();
        }
    }
}

const std::string& DispatchQueue::label() const {
    return state_->label;
}

bool DispatchQueue::isSerial() const {
    return state_->serial;
}

size_t DispatchQueue::threadCount() const {
    return threads_.size();
}

void DispatchQueue::async(Task task) {
    enqueue(*state_, std::move(task));
}

void DispatchQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr failure;
    enqueue(*state_, [&] {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // Notify while holding the lock: once the waiter can see `done` it may return and
        // destroy the condition variable that lives on its stack.
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    if (failure) std::rethrow_exception(failure);
}

TimerId DispatchQueue::after(Duration delay, Task task) {
    return RunLoop::main().postDelayed(delay,
                                       [weak = weak_from_this(), task = std::move(task)]() mutable {
                                           if (auto queue = weak.lock())
                                               queue->async(std::move(task));
                                       });
}

void DispatchQueue::waitUntilIdle() {
    assert(!isCurrent() && "waitUntilIdle() on the queue's own thread would wait for itself");
    if (isCurrent()) return;
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->running == 0 && state_->tasks.empty(); });
}

bool DispatchQueue::isCurrent() const {
    return currentQueue == state_.get();
}

std::string DispatchQueue::currentLabel() {
    return currentQueue ? currentQueue->label : std::string();
}

void dispatchMain(std::function<void()> task) {
    RunLoop::main().post(std::move(task));
}

bool isMainThread() {
    return currentQueue == nullptr && RunLoop::main().isCurrentThread();
}

}  // namespace kit
