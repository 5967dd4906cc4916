/*
 * Provides the steps the publishing tests are built from: the account fixture's app is set up,
 * then the demo account is signed in before any test runs. Screens are found by type in the
 * navigation the feed presents, whose root is the recorder; the publisher and the share screen are
 * pushed above it. The steps need an order: openRecording first, then recordClip and subtitle on
 * its strip, then openPublisher, then publishAndWait, which acts on whatever publisher the
 * navigation holds. Results are read back from the peer's request log and from the video table.
 */
#include "PublishingRoadFixture.h"

#include <gtest/gtest.h>

#include "account/IWUC.h"
#include "capture/IWVideoRecordEngine.h"
#include "kit/location/LocationManager.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Finger.h"
#include "kit/ui/TouchInjector.h"
#include "storage/IWVideoManagerEngine.h"

using namespace std::chrono_literals;

namespace jvtest {

void PublishingRoadTest::SetUp() {
    AccountRoadTest::SetUp();
    // After a fatal failure in the base setup there is no usable app to sign in against, so the
    // test stops here.
    if (HasFatalFailure()) return;
    bool answered = false, ok = false;
    // The callback sets answered whatever the outcome, so the wait also ends on a refused sign-in;
    // ok carries the result on its own.
    IWUC::sharedInstance().authorizeByUsername(kDemoUser, kDemoPassword,
                                               [&](bool signedIn, std::optional<kit::Error>) {
                                                   answered = true;
                                                   ok = signedIn;
                                               });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_TRUE(ok) << "the demo account did not sign in";
}

void PublishingRoadTest::TearDown() {
    // Animations still running hold their views through their completions; they run out
    // before the app goes, as they would on a phone.
    settle(2);
    // A test that failed mid-recording may leave the camera output writing; it is stopped and
    // drained before the base teardown.
    if (auto r = recorder(); r && r->engine().captureMovieFileOutput()) {
        r->engine().captureMovieFileOutput()->stopRecording();
        r->engine().captureMovieFileOutput()->waitUntilIdle();
    }
    AccountRoadTest::TearDown();
}

std::shared_ptr<kit::NavigationController> PublishingRoadTest::recordingNav() const {
    return userCenterNav();  // what the feed presents
}

std::shared_ptr<IWVideoRecordViewController> PublishingRoadTest::recorder() const {
    auto nav = recordingNav();
    if (!nav || nav->viewControllers().empty()) return nullptr;
    // Returns nullptr when the navigation is gone or empty, or when its root is not the recording
    // screen.
    return std::dynamic_pointer_cast<IWVideoRecordViewController>(nav->viewControllers().front());
}

std::shared_ptr<IWJorvShowPubViewController> PublishingRoadTest::publisher() const {
    auto nav = recordingNav();
    if (!nav) return nullptr;
    // Scans the whole stack, not just the top, so the publisher is still found after the share
    // screen has been pushed over it.
    for (const auto& screen : nav->viewControllers())
        if (auto pub = std::dynamic_pointer_cast<IWJorvShowPubViewController>(screen)) return pub;
    return nullptr;
}

std::shared_ptr<IWJorvShowPubShareViewController> PublishingRoadTest::shareScreen() const {
    return topOf<IWJorvShowPubShareViewController>(recordingNav());
}

void PublishingRoadTest::openRecording() {
    // The feed's first right bar item is taken to be its record button.
    auto items = feed()->navigationItem().rightBarButtonItems();
    ASSERT_FALSE(items.empty());
    ASSERT_TRUE(items.front()->tap());
    ASSERT_TRUE(waitFor([&] {
        auto r = recorder();
        return r && r->engine().captureSession() && r->engine().captureSession()->isRunning() &&
               r->appearanceState() == kit::AppearanceState::appeared;
    })) << "the recording screen did not come up";
}

void PublishingRoadTest::recordClip(std::optional<kit::Coordinate2D> fix) {
    auto r = recorder();
    ASSERT_TRUE(r);
    const size_t before =
        kit::findView<IWVideoEditScrollView>(*r->view(), IWRecordPart::kClips)->itemAry().size();
    {
        // The finger stays pressed only for this block, so leaving it releases the button after
        // 1.5 s of the kit clock.
        auto finger =
            kit::Finger::press(*kit::findView<kit::Button>(*r->view(), IWRecordPart::kRecord));
        ASSERT_TRUE(runUntil([&] { return r->isRecordTimerRunning(); }))
            << "the recording did not start";
        advance(1.5s);
    }
    // The place is asked for once the clip is exported; the fix is played whenever somebody
    // listens (the app may listen already), and without one the lookup is left to time out.
    auto done = [&] {
        return !r->isBusy() &&
               kit::findView<IWVideoEditScrollView>(*r->view(), IWRecordPart::kClips)
                       ->itemAry()
                       .size() == before + 1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The 60 s limit is wall time; each pass runs the loop for 20 ms, so a fix is re-sent about
    // every 20 ms while a map source listens.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (fix && kit::LocationSimulator::runningMapSources() > 0) {
            kit::Location location;
            location.coordinate = *fix;
            location.timestamp = kit::clock().now();
            kit::LocationSimulator::deliverUserLocation(location);
        }
        if (loop().runUntil(done, std::chrono::milliseconds(20))) break;
        // With no fix, a second of the kit clock per pass lets the lookup time out without real
        // waiting.
        if (!fix) advance(1s);
    }
    ASSERT_TRUE(done()) << "the clip did not reach the strip";
}

void PublishingRoadTest::subtitle(size_t position, const std::string& text) {
    auto r = recorder();
    auto tiles =
        kit::findView<IWVideoEditScrollView>(*r->view(), IWRecordPart::kClips)->sortItemAry();
    ASSERT_LT(position, tiles.size());
    kit::TouchInjector::tap(*tiles[position]);
    // The field is cleared first, so the typed text replaces an earlier subtitle instead of being
    // added to it.
    kit::findView<kit::TextView>(*r->view(), IWRecordPart::kSubtitleText)->setText("");
    EXPECT_TRUE(kit::findView<kit::TextView>(*r->view(), IWRecordPart::kSubtitleText)->type(text));
}

std::shared_ptr<IWJorvShowPubViewController> PublishingRoadTest::openPublisher() {
    auto r = recorder();
    EXPECT_TRUE(r->navigationItem().rightBarButtonItem()->tap());
    std::shared_ptr<IWJorvShowPubViewController> pub;
    const bool up = waitFor([&] {
        pub = topOf<IWJorvShowPubViewController>(recordingNav());
        if (!pub || pub->appearanceState() != kit::AppearanceState::appeared || !pub->bkMusicList())
            return false;
        // If the loading view is not a kit::View, or has been taken off the screen, the music is
        // counted as loaded.
        auto loading = std::dynamic_pointer_cast<kit::View>(pub->loadingView());
        return !loading || !loading->superview();
    });
    EXPECT_TRUE(up) << "the publisher did not come up with its music";
    return up ? pub : nullptr;
}

void PublishingRoadTest::publishAndWait() {
    auto pub = publisher();
    ASSERT_TRUE(pub);
    tap(pub->pubButton());
    // The share screen also counts as the end, so a successful attempt ends the wait whatever the
    // publisher's flag says.
    ASSERT_TRUE(waitFor([&] { return !pub->isPublishing() || shareScreen(); }))
        << "the attempt did not end";
}

std::vector<jvpeer::PeerRequest> PublishingRoadTest::publications() const {
    return peer->requestsTo("api/jorv/jorv_show/pub_jorv_show");
}

size_t PublishingRoadTest::uploadCount() const {
    // Counts every request to the upload host, refused ones included.
    return peer->requestsTo("upload/").size();
}

std::optional<IWDBJvVideos> PublishingRoadTest::storedClip(int64_t videoId) {
    return IWVideoManagerEngine().getVideo(videoId);
}

}  // namespace jvtest
