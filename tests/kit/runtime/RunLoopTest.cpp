/*
 * Tests the run loop against the fixture's fake clock: advance moves time forward and runs
 * whatever falls due, while runUntil turns the loop in real time until a predicate holds. Cases
 * cover the order of delayed tasks, repeating timers, work scheduled during an advance, Timer
 * objects, delays written in mixed units, posts from other threads, and the real-time timeout.
 */
#include "kit/runtime/RunLoop.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/testing/AppTest.h"

using namespace std::chrono_literals;

namespace {

using kit::testing::AppTest;
class RunLoopTest : public AppTest {};

TEST_F(RunLoopTest, DelayedTasksRunInTimeOrderThenSchedulingOrder) {
    std::vector<std::string> log;
    loop().postDelayed(2s, [&] { log.push_back("b@2"); });
    loop().postDelayed(1s, [&] { log.push_back("a@1"); });
    loop().postDelayed(2s, [&] { log.push_back("c@2"); });
    // Posted last but without a delay, so it runs first; the two 2s tasks run in the order they
    // were posted, b before c.
    loop().post([&] { log.push_back("now"); });
    advance(1.5s);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "a@1"}));
    advance(500ms);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "a@1", "b@2", "c@2"}));
    EXPECT_EQ(loop().pendingTaskCount(), 0u);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerPeriodInterleavedWithOneShots) {
    std::vector<std::string> log;
    // The clock's count is in seconds here, as the expected tick@600 for a 10min period shows.
    auto id = loop().scheduleRepeating(10min, [&] {
        const auto at = clock().monotonic().time_since_epoch();
        log.push_back("tick@" + std::to_string(static_cast<int>(at.count())));
    });
    loop().postDelayed(15min, [&] { log.push_back("once@900"); });
    // Over 1800s the 600s period fires at 600, 1200 and 1800, with the 900s one-shot between the
    // first two ticks.
    advance(1800s);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@600", "once@900", "tick@1200", "tick@1800"}));
    loop().cancel(id);
    advance(1200s);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(RunLoopTest, WorkScheduledInsideAdvanceRunsWhenItFallsDue) {
    std::vector<double> at;
    const auto stamp = [&] { at.push_back(clock().monotonic().time_since_epoch().count()); };
    loop().postDelayed(1s, [&] {
        stamp();
        // Scheduled at 1s, these are due at 2s and 6s; the first runs within the same advance(3s),
        // and the second only once time reaches 6.
        loop().postDelayed(1s, stamp);
        loop().postDelayed(5s, stamp);
    });
    advance(3s);
    EXPECT_EQ(at, (std::vector<double>{1, 2}));
    advance(3s);
    EXPECT_EQ(at, (std::vector<double>{1, 2, 6}));
}

TEST_F(RunLoopTest, TimerObjectInvalidatesAndDiesWithItsOwner) {
    int fired = 0;
    {
        // Repeating every 10s, it fires at 10 and 20 within the first 25s.
        kit::Timer t(10s, true, [&] { ++fired; });
        advance(25s);
        EXPECT_EQ(fired, 2);
        EXPECT_TRUE(t.isValid());
        t.invalidate();
        EXPECT_FALSE(t.isValid());
        advance(25s);
        EXPECT_EQ(fired, 2);
    }
    {
        kit::Timer once(5s, false, [&] { ++fired; });
        advance(5s);
        EXPECT_FALSE(once.isValid());
    }
    EXPECT_EQ(fired, 3);
    {
        // Destroying a Timer before it fires cancels it, so no fire happens in the 20s below.
        kit::Timer dropped(5s, true, [&] { ++fired; });
    }
    advance(20s);
    EXPECT_EQ(fired, 3);
}

TEST_F(RunLoopTest, DelaysInAnyUnitShareOneTimeLine) {
    // Sub-millisecond delays keep their order, and the same instant written in different units
    // is one instant: those timers run in scheduling order.
    std::vector<std::string> log;
    loop().postDelayed(1500ms, [&] { log.push_back("1500ms"); });
    loop().postDelayed(300us, [&] { log.push_back("300us"); });
    loop().postDelayed(1.5s, [&] { log.push_back("1.5s"); });
    loop().postDelayed(250us, [&] { log.push_back("250us"); });
    loop().postDelayed(1'500'000us, [&] { log.push_back("1500000us"); });
    loop().postDelayed(1ms, [&] { log.push_back("1ms"); });
    // The soonest of the six is 250us.
    EXPECT_EQ(loop().nextTimerDelay(), kit::Duration(250us));

    advance(299us);
    EXPECT_EQ(log, (std::vector<std::string>{"250us"}));
    // 299us plus 701us makes 1ms, so 300us and the 1ms task, due exactly then, both fire; 1499ms
    // then remains to the 1.5s mark.
    advance(701us);
    EXPECT_EQ(log, (std::vector<std::string>{"250us", "300us", "1ms"}));
    EXPECT_EQ(loop().nextTimerDelay(), kit::Duration(1499ms));
    advance(1499ms);
    // The three spellings of 1.5s are one instant, so they run in the order they were posted.
    EXPECT_EQ(log,
              (std::vector<std::string>{"250us", "300us", "1ms", "1500ms", "1.5s", "1500000us"}));
    EXPECT_EQ(loop().nextTimerDelay(), std::nullopt);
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
    // ran is changed only by tasks that runUntil runs on the test thread; the workers only post.
    EXPECT_TRUE(runUntil([&] { return done == 4 && ran == 200; }));
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(ran, 200);
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsRealTimeout) {
    // A predicate that never holds makes runUntil return false after about 30ms of real time.
    EXPECT_FALSE(runUntil([] { return false; }, std::chrono::milliseconds(30)));
}

}  // namespace
