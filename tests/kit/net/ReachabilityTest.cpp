/*
 * Tests the shared Reachability: statuses injected by a test reach the change handler only when
 * the main loop turns and only when they differ from the last status seen, monitoring reports a
 * status from the system until an injection takes over, and reset drops the handler, the status
 * and deliveries still queued. Every test works on Reachability::shared(), so each sets its own
 * handler before acting.
 */
#include "kit/net/Reachability.h"

#include <vector>

#include "kit/base/Settings.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::Reachability;
using Status = kit::Reachability::Status;

class ReachabilityTest : public kit::testing::AppTest {};

TEST_F(ReachabilityTest, InjectedChangesArriveOnTheMainLoopOncePerChange) {
    auto& r = Reachability::shared();
    std::vector<Status> seen;
    r.setStatusChangeHandler([&](Status s) { seen.push_back(s); });
    EXPECT_EQ(r.status(), Status::Unknown);

    r.injectStatus(Status::NotReachable);
    EXPECT_TRUE(seen.empty());  // not delivered until the main loop turns
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<Status>{Status::NotReachable});
    EXPECT_FALSE(r.isReachable());

    r.injectStatus(Status::NotReachable);  // no change, no call
    r.injectStatus(Status::ReachableViaWWAN);
    r.injectStatus(Status::ReachableViaWiFi);
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<Status>{Status::NotReachable, Status::ReachableViaWWAN,
                                         Status::ReachableViaWiFi}));
    EXPECT_TRUE(r.isReachable());
}

TEST_F(ReachabilityTest, MonitoringReportsTheSystemUntilATestSpeaks) {
    auto& r = Reachability::shared();
    // A 0.05 second probe interval, so the first system status arrives quickly and the 200 ms wait
    // below spans several probes.
    kit::Settings::shared().set("net.reachabilityInterval", "0.05");
    std::vector<Status> seen;
    r.setStatusChangeHandler([&](Status s) { seen.push_back(s); });
    r.startMonitoring();
    EXPECT_TRUE(r.isMonitoring());
    ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
    EXPECT_NE(seen.front(), Status::Unknown);

    // Once a status is injected, the system's own probes no longer overwrite it.
    const Status injected =
        seen.front() == Status::NotReachable ? Status::ReachableViaWWAN : Status::NotReachable;
    r.injectStatus(injected);
    ASSERT_TRUE(runUntil([&] { return r.status() == injected; }));
    const size_t count = seen.size();
    // A predicate that never holds just turns the main loop for the full 200 ms.
    runUntil([] { return false; }, std::chrono::milliseconds(200));  // several probe periods
    EXPECT_EQ(r.status(), injected);
    EXPECT_EQ(seen.size(), count);

    r.stopMonitoring();
    EXPECT_FALSE(r.isMonitoring());
}

TEST_F(ReachabilityTest, ResetForgetsHandlerStatusAndPendingDeliveries) {
    auto& r = Reachability::shared();
    int calls = 0;
    r.setStatusChangeHandler([&](Status) { ++calls; });
    r.injectStatus(Status::ReachableViaWiFi);
    r.reset();  // before the delivery ran
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.status(), Status::Unknown);
}

}  // namespace
