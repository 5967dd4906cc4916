/*
 * Tests QueueOwned, a holder whose value may be touched only on the queue it was built with. The
 * first test funnels updates from many threads through async on that queue and reads the result
 * with sync. In debug builds the death test shows that dereferencing the holder off its queue, or
 * KIT_ASSERT_ON_QUEUE off it, aborts. The message names the owning queue and where the call ran.
 */
#include "kit/runtime/QueueOwned.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kit/runtime/DispatchQueue.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::testing::AppTest;

class QueueOwnedTest : public AppTest {};

// Many callers on many threads hand their changes to the owning queue; none is lost, and no
// lock is needed because only the queue's thread ever touches the state.
TEST_F(QueueOwnedTest, StateTouchedOnlyOnItsQueueTakesEveryChange) {
    auto queue = kit::DispatchQueue::serial("jv.test.owner");
    // Starts as an empty map; dereferencing through * or -> checks the calling queue.
    kit::QueueOwned<std::map<std::string, int>> counts(*queue);
    EXPECT_EQ(&counts.owner(), queue.get());
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                queue->async([&, t] { ++(*counts)["caller" + std::to_string(t)]; });
        });
    }
    for (auto& c : callers)
        c.join();
    std::map<std::string, int> seen;
    // Every caller was joined first, so all 1000 async tasks are queued ahead of this sync on the
    // same serial queue; each key should reach 250.
    queue->sync([&] { seen = *counts; });
    EXPECT_EQ(seen, (std::map<std::string, int>{
                        {"caller0", 250}, {"caller1", 250}, {"caller2", 250}, {"caller3", 250}}));
    // On its own queue the assertion passes.
    queue->sync([&] { KIT_ASSERT_ON_QUEUE(*queue); });
}

#ifndef NDEBUG
using QueueOwnedDeathTest = QueueOwnedTest;

TEST_F(QueueOwnedDeathTest, ATouchOffItsQueueStopsTheProcessNamingTheQueueAndTheThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> offQueue;
        const char* says;
    };
    const Case cases[] = {
        {"read on the main thread",
         [] {
             auto queue = kit::DispatchQueue::serial("jv.test.index");
             kit::QueueOwned<int> value(*queue, 1);
             (void)*value;
         },
         "is owned by the queue \"jv.test.index\", but ran on the main thread"},
        {"written from another queue",
         [] {
             auto queue = kit::DispatchQueue::serial("jv.test.index");
             auto other = kit::DispatchQueue::serial("jv.test.other");
             kit::QueueOwned<std::vector<int>> value(*queue);
             other->sync([&] { value->push_back(1); });
         },
         "is owned by the queue \"jv.test.index\", but ran on the queue \"jv.test.other\""},
        {"read on a plain thread through a const holder",
         [] {
             auto queue = kit::DispatchQueue::serial("jv.test.index");
             // A const holder checks as well; a dereference on a plain thread is reported as "ran
             // on thread".
             const kit::QueueOwned<int> value(*queue, 1);
             std::thread([&] { (void)*value; }).join();
         },
         "is owned by the queue \"jv.test.index\", but ran on thread"},
        {"a function that asserts its queue",
         [] {
             auto queue = kit::DispatchQueue::serial("jv.test.index");
             // The message starts with the enclosing function's name, here gtest's TestBody.
             KIT_ASSERT_ON_QUEUE(*queue);
         },
         "TestBody.* is owned by the queue \"jv.test.index\", but ran on the main thread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.offQueue(), c.says);
    }
}
#endif

}  // namespace
