/*
 * Drives the app the way a person would. It seeds the demo content and its media, launches,
 * optionally signs in, taps a feed row and waits until the pushed show detail screen has loaded,
 * then waits for its video. openRow finds the pushed screen through topDetail and checks readiness
 * on the screen's engine. Every wait goes through waitUntil, so a stall fails with its own message
 * rather than hanging.
 */
#include "tests/app/shows/ShowDetailFixture.h"

#include <gtest/gtest.h>

#include "account/IWUC.h"
#include "app/IWDefaultLoadingView.h"
#include "kit/media/PlayerItem.h"
#include "peer/demo/DemoData.h"
#include "player/IWPlayer.h"
#include "player/IWPlayerInterface.h"

namespace jvtest {

// Seeds count shows and installs demo media for the same count. Clips are 64x36 with ten frames at
// ten frames per second, so each plays for one second. The app is launched and settled only after
// the media is in place.
void ShowDetailTest::launchWithShows(size_t count) {
    seedShows(count);
    jvpeer::DemoData::Options options;
    options.mediaFolder = home() / "demo-media";
    options.clipWidth = 64;
    options.clipHeight = 36;
    options.clipFrames = 10;
    options.framesPerSecond = 10;
    options.showCount = static_cast<int>(count);
    options.now = clock().now().timeIntervalSince1970();
    jvpeer::DemoData::installMedia(*peer, options);
    launch();
    settle();
}

void ShowDetailTest::signInDemo() {
    bool done = false, ok = false;
    // The completion sets both flags by reference. runUntil turns the loop until it has fired, and
    // only then is the sign-in outcome checked.
    IWUC::sharedInstance().authorizeByUsername("demo", "jorvista", [&](bool success, auto) {
        ok = success;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(ok) << "the demo account could not sign in";
}

void ShowDetailTest::waitUntil(const std::function<bool()>& done, const char* what) {
    // A wait longer than twenty seconds fails with the caller's text. runUntilIdle then drains
    // work queued during the last turn, so the caller's next assertions see a settled screen.
    ASSERT_TRUE(runUntil(done, std::chrono::seconds(20))) << what;
    runUntilIdle();
}

std::shared_ptr<IWJorvShowDetailViewController> ShowDetailTest::topDetail() const {
    // Null whenever the top controller is of any other type.
    return std::dynamic_pointer_cast<IWJorvShowDetailViewController>(nav()->topViewController());
}

std::shared_ptr<IWJorvShowDetailViewController> ShowDetailTest::openRow(size_t row) {
    // The row is in section 0. One transition duration of simulated time passes before the top
    // controller is read.
    table().tapRow({0, row});
    advance(kit::ViewController::transitionDuration);
    auto screen = topDetail();
    EXPECT_TRUE(screen) << "the show detail screen was not pushed";
    if (!screen) return nullptr;
    waitUntil(
        [&] {
            auto engine = screen->engine();
            return engine && engine->jorvShowDetail() && !screen->loadingView() &&
                   engine->cmntList() && engine->recommendList() && engine->userInfo();
        },
        "the show did not finish loading");
    // The loading view grows and fades for a while before it leaves the screen.
    advance(kit::Duration(IWDefaultLoadingView::kRemoveDuration));
    // HasFailure also counts any earlier failure, including a timed-out wait. The extra failure
    // then reports which of the five conditions held, to tell apart what stalled.
    if (HasFailure()) {
        auto engine = screen->engine();
        ADD_FAILURE() << "show " << (engine->jorvShowDetail() ? "in" : "missing")
                      << ", loading view " << (screen->loadingView() ? "shown" : "gone")
                      << ", comments " << (engine->cmntList() ? "in" : "missing") << ", related "
                      << (engine->recommendList() ? "in" : "missing") << ", uploader "
                      << (engine->userInfo() ? "in" : "missing");
    }
    return screen;
}

void ShowDetailTest::waitForVideo(IWJorvShowDetailViewController& screen) {
    // Keeps turning while no item exists or the item is still loading; only readyToPlay ends the
    // wait.
    waitUntil(
        [&] {
            auto item = videoPlayer(screen)->player()->avPlayerItem();
            return item && item->status() == kit::PlayerItem::Status::readyToPlay;
        },
        "the video did not become ready");
}

}  // namespace jvtest
