/*
 * Tests the toast shown when the network is lost. report injects a status into the shared
 * Reachability and runs until idle, so the app's handler has run before any check. toasts lists
 * the HUDs in the window. Only NotReachable shows a toast. Each loss gets its own toast, which
 * starts hiding 3.5 s after it appeared and leaves once the HUD's animation ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AppShellTest.h"
#include "kit/net/Reachability.h"
#include "kit/ui/ProgressHUD.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using Status = kit::Reachability::Status;

class ReachabilityToastTest : public AppShellTest {
protected:
    void SetUp() override {
        AppShellTest::SetUp();
        ASSERT_TRUE(launch());
        // The overlay's own life is not what these tests watch.
        advance(5s);
    }
    void report(Status status) {
        kit::Reachability::shared().injectStatus(status);
        runUntilIdle();
    }
    std::vector<std::shared_ptr<kit::ProgressHUD>> toasts() {
        return kit::ProgressHUD::hudsIn(*window());
    }
};

TEST_F(ReachabilityToastTest, ReachableAndUndeterminedReportsShowNothing) {
    // WWAN is reported twice to check that a repeated status still shows nothing.
    for (Status status : {Status::ReachableViaWiFi, Status::ReachableViaWWAN, Status::Unknown,
                          Status::ReachableViaWWAN}) {
        report(status);
        EXPECT_EQ(kit::Reachability::shared().status(), status);
        EXPECT_TRUE(toasts().empty());
    }
}

TEST_F(ReachabilityToastTest, EachLossShowsItsOwnToastForThreeAndAHalfSeconds) {
    report(Status::NotReachable);
    auto first = toasts();
    ASSERT_EQ(first.size(), 1u);
    auto toast = first[0];
    EXPECT_EQ(toast->mode(), kit::HUDMode::text);
    EXPECT_EQ(toast->labelText(), "网络连接失败，请检查网络！");
    EXPECT_EQ(toast->labelFont(), kit::Font::systemFont(13));
    EXPECT_EQ(toast->margin(), 14);
    EXPECT_TRUE(toast->isShowing());
    // The toast covers the whole window even though it only shows text.
    EXPECT_EQ(toast->frame(), window()->bounds());

    advance(1s);
    report(Status::ReachableViaWiFi);  // the network coming back shows nothing
    EXPECT_EQ(toasts().size(), 1u);
    advance(1s);
    report(Status::NotReachable);  // 2 s
    auto both = toasts();
    ASSERT_EQ(both.size(), 2u);
    auto second = both[1];
    EXPECT_NE(second, toast);
    EXPECT_EQ(second->labelText(), "网络连接失败，请检查网络！");

    advance(1.49s);  // 3.49 s
    EXPECT_TRUE(toast->isShowing());
    advance(10ms);  // 3.5 s: the first starts hiding
    // Hiding starts by dropping alpha to 0 at once. The toast stays in the window until the HUD
    // animation ends.
    EXPECT_EQ(toast->alpha(), 0);
    EXPECT_TRUE(second->isShowing());
    EXPECT_EQ(second->alpha(), 1);
    advance(kit::Duration(kit::ProgressHUD::animationDuration));
    EXPECT_FALSE(toast->isShowing());
    EXPECT_EQ(toasts(), std::vector<std::shared_ptr<kit::ProgressHUD>>{second});

    // Moves the clock to 10 ms before the second toast's 3.5 s. It appeared at 2 s, and 3.5 s plus
    // the animation plus 10 ms have already passed.
    advance(5.5s - 3.5s - kit::Duration(kit::ProgressHUD::animationDuration) - 10ms);
    EXPECT_TRUE(second->isShowing());
    advance(10ms);  // 5.5 s
    EXPECT_EQ(second->alpha(), 0);
    advance(kit::Duration(kit::ProgressHUD::animationDuration));
    EXPECT_TRUE(toasts().empty());
}

}  // namespace
}  // namespace jvtest
