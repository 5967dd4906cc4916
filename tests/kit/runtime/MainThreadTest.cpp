/*
 * Checks which thread counts as the main thread, and that main-thread-only entry points abort
 * anywhere else. The two helpers run a query either on a fresh std::thread or inside sync on a new
 * serial queue, then hand back its answer. The first test resets the loop and asks both before and
 * after a turn on the test thread. In debug builds the death test runs each off-main call in a
 * child process and matches the message it dies with.
 */
#include "kit/runtime/MainThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "kit/runtime/DispatchQueue.h"
#include "kit/runtime/RunLoop.h"
#include "kit/testing/AppTest.h"

using namespace std::chrono_literals;

namespace {

using kit::testing::AppTest;

class MainThreadTest : public AppTest {};

// The lambda writes answer by reference, and join makes that write visible before it is returned.
bool onPlainThread(const std::function<bool()>& ask) {
    bool answer = false;
    std::thread([&] { answer = ask(); }).join();
    return answer;
}

bool onQueue(const std::function<bool()>& ask) {
    bool answer = false;
    // sync blocks until the task has run, so answer is set when it returns; the queue is only a
    // temporary that dies at the end of this statement.
    kit::DispatchQueue::serial("jv.test.main-thread")->sync([&] { answer = ask(); });
    return answer;
}

TEST_F(MainThreadTest, TheMainThreadIsTheOneThatTurnsTheLoopAndBeforeThatTheFirstOne) {
    struct Case {
        const char* name;
        bool turnedFirst;
    };
    const Case cases[] = {{"before the loop's first turn", false},
                          {"after a turn on this thread", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loop().reset();
        if (c.turnedFirst) runUntilIdle();
        EXPECT_TRUE(kit::isMainThread());
        EXPECT_FALSE(onPlainThread(kit::isMainThread));
        EXPECT_FALSE(onQueue(kit::isMainThread));
    }
}

#ifndef NDEBUG
using MainThreadDeathTest = MainThreadTest;

TEST_F(MainThreadDeathTest, AMainOnlyEntryOffTheMainThreadStopsTheProcessNamingIt) {
    // The "threadsafe" style re-runs the test binary for each death check instead of only forking,
    // which suits a process that already has queue threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> offMain;
        const char* says;
    };
    const Case cases[] = {
        {"a timer made on a queue",
         [] {
             kit::DispatchQueue::serial("jv.test.timers")->sync([] {
                 kit::Timer timer(1s, false, [] {});
             });
         },
         "Timer::Timer.* is main-thread only, but ran on the queue \"jv.test.timers\""},
        {"the loop turned by a worker while the test thread owns it",
         [this] {
             // The test thread turns the loop first and so owns it; the worker's turn that follows
             // is the call that must abort.
             runUntilIdle();
             std::thread([this] { runUntilIdle(); }).join();
         },
         "RunLoop::runUntilIdle.* is main-thread only, but ran on thread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.offMain(), c.says);
    }
    // On the main thread the same calls pass.
    kit::Timer timer(1s, false, [] {});
    // The same kinds of call on the test thread must not abort, so the checks reject only off-main
    // callers.
    runUntilIdle();
}
#endif

}  // namespace
