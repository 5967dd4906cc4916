/*
 * Helpers of the account-road fixture declared in its header: the setup that starts and seeds the
 * peer, then launches the app until the feed has its first page and the launch view is gone; waits
 * that turn the main loop and step the clock; lookups of the user centre's navigation, presented
 * over the feed, and of the sign-in navigation, presented over the user centre; and tap and type
 * helpers that report failures through gtest. Screens are found through these lookups, so every
 * call reads the navigation state as it is at that moment.
 */
#include "AccountRoadFixture.h"

#include <gtest/gtest.h>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"

using namespace std::chrono_literals;

namespace jvtest {

// The peer is started and seeded before the launch, so the app's first requests find the demo
// content.
void AccountRoadTest::SetUp() {
    LaunchedAppTest::SetUp();
    peer->start();
    peer->seed(demoSeed(6));
    launchApp();
    ASSERT_TRUE(feed());
    ASSERT_TRUE(waitFor([&] { return !feed()->dataAry().empty() && !delegate->launchView(); }))
        << "the feed did not come up";
}

bool AccountRoadTest::waitFor(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
    // The deadline is measured in real steady time, 10 seconds by default, not on the fixture's
    // clock.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each round runs the loop for up to 20 ms of real time, then moves the clock on 100 ms so
        // timers and delayed answers can fire.
        if (loop().runUntil(done, std::chrono::milliseconds(20))) return true;
        advance(100ms);
    }
    // A last check after the deadline, so a condition met by the final clock step still counts.
    return done();
}

void AccountRoadTest::settle(double seconds) {
    // About ten rounds a second; the predicate never holds, so each round only runs pending events
    // for 1 ms before the clock moves on 100 ms.
    for (double t = 0; t < seconds; t += 0.1) {
        loop().runUntil([] { return false; }, std::chrono::milliseconds(1));
        advance(100ms);
    }
}

std::shared_ptr<kit::NavigationController> AccountRoadTest::userCenterNav() const {
    auto nav = feedNav();
    // Null when the feed presents nothing or what it presents is not a navigation controller.
    return nav ? std::dynamic_pointer_cast<kit::NavigationController>(
                     nav->presentedViewController())
               : nullptr;
}

std::shared_ptr<kit::NavigationController> AccountRoadTest::authNav() const {
    auto centre = userCenterNav();
    return centre ? std::dynamic_pointer_cast<kit::NavigationController>(
                        centre->presentedViewController())
                  : nullptr;
}

std::shared_ptr<IWUserCenterViewController> AccountRoadTest::openUserCenter() {
    auto item = feed()->navigationItem().leftBarButtonItem();
    // EXPECT records the failure and still waits, which then gives null.
    EXPECT_TRUE(item && item->tap()) << "the feed has no avatar to tap";
    return waitForScreen<IWUserCenterViewController>(On::userCenter);
}

std::shared_ptr<IWLoginViewController> AccountRoadTest::openSignIn() {
    auto centre = openUserCenter();
    if (!centre) return nullptr;
    tap(centre->regAndLoginButton());
    return waitForScreen<IWLoginViewController>(On::auth);
}

void AccountRoadTest::signIn(const std::string& username, const std::string& password) {
    auto login = topOf<IWLoginViewController>(authNav());
    ASSERT_TRUE(login);
    type(login->usernameTextField(), username);
    type(login->passwordTextField(), password);
    tap(login->loginButton());
    // Sign-in counts as done once the sign-in navigation has been dismissed.
    ASSERT_TRUE(waitFor([&] { return !authNav(); })) << "the sign-in screens did not close";
}

std::shared_ptr<IWUserCenterViewController> AccountRoadTest::signInAsDemo() {
    // Null when the sign-in screen never came up.
    if (!openSignIn()) return nullptr;
    signIn(kDemoUser, kDemoPassword);
    return waitForScreen<IWUserCenterViewController>(On::userCenter);
}

void AccountRoadTest::tap(const std::shared_ptr<kit::View>& view) {
    ASSERT_TRUE(view);
    auto result = kit::TouchInjector::tap(*view);
    // A tap counts when either a control acted on it or a gesture recognizer took it.
    EXPECT_TRUE(result.controlActed || result.recognizer) << "the tap reached nothing";
}

void AccountRoadTest::type(const std::shared_ptr<kit::TextField>& field, const std::string& text) {
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->replaceText(text)) << "the field takes no typing";
}

std::string AccountRoadTest::toastText(const std::shared_ptr<kit::View>& view) {
    if (!view) return "";
    auto huds = kit::ProgressHUD::hudsIn(*view);
    if (huds.empty()) return "";
    // The newest toast is the last HUD in the view; a HUD without label text gives "".
    return huds.back()->labelText().value_or("");
}

}  // namespace jvtest
