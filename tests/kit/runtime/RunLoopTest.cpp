#include "kit/runtime/RunLoop.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/testing/AppTest.h"

namespace {

using kit::testing::AppTest;
class RunLoopTest : public AppTest {};

TEST_F(RunLoopTest, DelayedTasksRunInTimeOrderThenSchedulingOrder) {
    std::vector<std::string> log;
    loop().postDelayed(2, [&] { log.push_back("b@2"); });
    loop().postDelayed(1, [&] { log.push_back("a@1"); });
    loop().postDelayed(2, [&] { log.push_back("c@2"); });
    loop().post([&] { log.push_back("now"); });
    advance(1.5);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "a@1"}));
    advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "a@1", "b@2", "c@2"}));
    EXPECT_EQ(loop().pendingTaskCount(), 0u);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerPeriodInterleavedWithOneShots) {
    std::vector<std::string> log;
    auto id = loop().scheduleRepeating(600, [&] {
        log.push_back("tick@" + std::to_string(static_cast<int>(clock().monotonic())));
    });
    loop().postDelayed(900, [&] { log.push_back("once@900"); });
    advance(1800);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@600", "once@900", "tick@1200", "tick@1800"}));
    loop().cancel(id);
    advance(1200);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(RunLoopTest, WorkScheduledInsideAdvanceRunsWhenItFallsDue) {
    std::vector<double> at;
    loop().postDelayed(1, [&] {
        at.push_back(clock().monotonic());
        loop().postDelayed(1, [&] { at.push_back(clock().monotonic()); });
        loop().postDelayed(5, [&] { at.push_back(clock().monotonic()); });
    });
    advance(3);
    EXPECT_EQ(at, (std::vector<double>{1, 2}));
    advance(3);
    EXPECT_EQ(at, (std::vector<double>{1, 2, 6}));
}

TEST_F(RunLoopTest, TimerObjectInvalidatesAndDiesWithItsOwner) {
    int fired = 0;
    {
        kit::Timer t(10, true, [&] { ++fired; });
        advance(25);
        EXPECT_EQ(fired, 2);
        EXPECT_TRUE(t.isValid());
        t.invalidate();
        EXPECT_FALSE(t.isValid());
        advance(25);
        EXPECT_EQ(fired, 2);
    }
    {
        kit::Timer once(5, false, [&] { ++fired; });
        advance(5);
        EXPECT_FALSE(once.isValid());
    }
    EXPECT_EQ(fired, 3);
    {
        kit::Timer dropped(5, true, [&] { ++fired; });
    }
    advance(20);
    EXPECT_EQ(fired, 3);
}

TEST_F(RunLoopTest, PostsFromWorkerThreadsAreDrainedByRunUntil) {
    std::atomic<int> done{0};
    int ran = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                loop().post([&] { ++ran; });
            ++done;
        });
    }
    EXPECT_TRUE(runUntil([&] { return done == 4 && ran == 200; }));
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(ran, 200);
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsRealTimeout) {
    EXPECT_FALSE(runUntil([] { return false; }, std::chrono::milliseconds(30)));
}

}  // namespace
