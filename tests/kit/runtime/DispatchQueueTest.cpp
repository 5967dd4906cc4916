#include "kit/runtime/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kit/testing/AppTest.h"

namespace {

using kit::DispatchQueue;
using kit::testing::AppTest;
using namespace std::chrono_literals;

class DispatchQueueTest : public AppTest {};

// Counts how many tasks are inside a section at once, and the most there ever were.
struct Overlap {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    void enter() {
        int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inside; }
};

TEST_F(DispatchQueueTest, SerialQueueRunsTasksOneAtATimeInOrderOnItsOwnThread) {
    auto queue = DispatchQueue::serial("jv.test.serial");
    EXPECT_EQ(queue->label(), "jv.test.serial");
    EXPECT_TRUE(queue->isSerial());
    EXPECT_FALSE(queue->isCurrent());

    std::vector<int> order;
    std::vector<std::string> labels;
    std::atomic<int> offMain{0};
    Overlap overlap;
    for (int i = 0; i < 300; ++i) {
        queue->async([&, i] {
            overlap.enter();
            order.push_back(i);
            labels.push_back(DispatchQueue::currentLabel());
            if (!kit::isMainThread() && queue->isCurrent()) ++offMain;
            std::this_thread::yield();
            overlap.leave();
        });
    }
    queue->waitUntilIdle();

    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_EQ(overlap.most, 1);
    EXPECT_EQ(offMain, 300);
    EXPECT_EQ(labels.front(), "jv.test.serial");
    EXPECT_EQ(DispatchQueue::currentLabel(), "");
}

TEST_F(DispatchQueueTest, ConcurrentQueueRunsItsThreadsSideBySide) {
    const size_t threads = 4;
    auto queue = DispatchQueue::concurrent("jv.test.pool", threads);
    EXPECT_FALSE(queue->isSerial());
    EXPECT_EQ(queue->threadCount(), threads);

    // Every task waits until all of them have started: only a queue that really runs them in
    // parallel lets all of them through.
    std::mutex m;
    std::condition_variable cv;
    size_t arrived = 0;
    std::atomic<size_t> metEveryone{0};
    for (size_t i = 0; i < threads; ++i) {
        queue->async([&] {
            std::unique_lock lock(m);
            ++arrived;
            cv.notify_all();
            if (cv.wait_for(lock, 10s, [&] { return arrived == threads; })) ++metEveryone;
        });
    }
    queue->waitUntilIdle();
    EXPECT_EQ(metEveryone, threads);
}

TEST_F(DispatchQueueTest, IdleConcurrentQueueWakesTheThreadThatRanItsLastTask) {
    const size_t threads = 4;
    auto queue = DispatchQueue::concurrent("jv.test.warm", threads);
    // Every thread runs a task first, so that all of them have slept and woken once.
    std::mutex m;
    std::condition_variable cv;
    size_t arrived = 0;
    for (size_t i = 0; i < threads; ++i) {
        queue->async([&] {
            std::unique_lock lock(m);
            ++arrived;
            cv.notify_all();
            cv.wait_for(lock, 10s, [&] { return arrived == threads; });
        });
    }
    queue->waitUntilIdle();
    ASSERT_EQ(arrived, threads);

    // One task at a time from then on: each finds the thread of the one before still the
    // freshest sleeper, and the other threads stay asleep.
    std::vector<std::thread::id> ranOn;
    for (int i = 0; i < 12; ++i) {
        queue->async([&] { ranOn.push_back(std::this_thread::get_id()); });
        queue->waitUntilIdle();
    }
    ASSERT_EQ(ranOn.size(), 12u);
    EXPECT_EQ(std::count(ranOn.begin(), ranOn.end(), ranOn.front()), 12);
    EXPECT_NE(ranOn.front(), std::this_thread::get_id());
}

TEST_F(DispatchQueueTest, SyncRunsOnTheQueueAfterEarlierWorkAndReturnsItsEffects) {
    auto queue = DispatchQueue::serial("jv.test.sync");
    std::vector<std::string> log;
    queue->async([&] { log.push_back("async"); });
    std::string ranOn;
    queue->sync([&] {
        log.push_back("sync");
        ranOn = DispatchQueue::currentLabel();
    });
    EXPECT_EQ(log, (std::vector<std::string>{"async", "sync"}));
    EXPECT_EQ(ranOn, "jv.test.sync");

    // From inside the queue, sync runs at once instead of waiting for itself.
    queue->sync([&] {
        queue->sync([&] { log.push_back("nested"); });
        log.push_back("outer");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"async", "sync", "nested", "outer"}));

    EXPECT_THROW(queue->sync([] { throw std::runtime_error("disk full"); }), std::runtime_error);
    queue->sync([&] { log.push_back("still working"); });
    EXPECT_EQ(log.back(), "still working");
}

TEST_F(DispatchQueueTest, AfterWaitsOnTheKitClockThenRunsOnTheQueue) {
    auto queue = DispatchQueue::serial("jv.test.after");
    std::atomic<int> ran{0};
    std::string ranOn;
    queue->after(5s, [&] {
        ranOn = DispatchQueue::currentLabel();
        ++ran;
    });
    auto cancelled = queue->after(5s, [&] { ran += 100; });
    loop().cancel(cancelled);

    advance(4.9s);
    queue->waitUntilIdle();
    EXPECT_EQ(ran, 0);

    advance(100ms);
    queue->waitUntilIdle();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranOn, "jv.test.after");

    // A queue that is gone by the time the delay ends drops the work.
    std::weak_ptr<DispatchQueue> weak = queue;
    queue->after(1s, [&] { ran += 1000; });
    queue.reset();
    EXPECT_TRUE(weak.expired());
    advance(1s);
    EXPECT_EQ(ran, 1);
}

TEST_F(DispatchQueueTest, ResultsHopBackToTheMainLoop) {
    auto queue = DispatchQueue::concurrent("jv.test.hop", 2);
    loop().runUntilIdle();  // the test thread turns the main loop
    EXPECT_TRUE(kit::isMainThread());

    const auto testThread = std::this_thread::get_id();
    std::vector<int> results;  // touched only on the main loop
    bool allOnMain = true;
    for (int i = 0; i < 8; ++i) {
        queue->async([&, i] {
            int squared = i * i;
            kit::dispatchMain([&, squared] {
                allOnMain =
                    allOnMain && kit::isMainThread() && std::this_thread::get_id() == testThread;
                results.push_back(squared);
            });
        });
    }
    EXPECT_TRUE(runUntil([&] { return results.size() == 8; }));
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49}));
    EXPECT_TRUE(allOnMain);
}

TEST_F(DispatchQueueTest, DestroyingAQueueRunsEverythingAlreadyGiven) {
    auto queue = DispatchQueue::serial("jv.test.drain");
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> ran{0};
    queue->async([&] {
        std::unique_lock lock(m);
        cv.wait_for(lock, 10s, [&] { return release; });
        ++ran;
    });
    for (int i = 0; i < 100; ++i)
        queue->async([&] { ++ran; });
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    queue.reset();  // joins after the backlog
    EXPECT_EQ(ran, 101);
}

TEST_F(DispatchQueueTest, LastReferenceDroppedOnItsOwnThreadDoesNotJoinItself) {
    auto queue = DispatchQueue::serial("jv.test.self");
    std::weak_ptr<DispatchQueue> weak = queue;
    std::atomic<bool> ran{false};
    queue->async([&ran, keep = queue] { ran = true; });
    queue.reset();  // the task now holds the only reference
    EXPECT_TRUE(runUntil([&] { return ran && weak.expired(); }));
}

}  // namespace
