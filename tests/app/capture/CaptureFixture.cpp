/*
 * Implements the RecordingTest fixture. Setup installs the app's date conversion, registers the
 * capture storyboard and swaps its publishing scene for a PubHandoverProbe. It then gives the test
 * a key window with an empty root screen. open() has to run before screen(), part() or settle()
 * can work, since they reach the recording screen through the navigation that root presents. A
 * clip is recorded by pressing, waiting for the timer, holding on the kit clock, lifting,
 * answering the place lookup and then waiting until the screen is no longer busy; teardown stops
 * any recording and drains work before the window goes.
 */
#include "CaptureFixture.h"

#include <algorithm>

#include "kit/base/ModelDateConversion.h"
#include "kit/base/Paths.h"
#include "kit/location/LocationManager.h"
#include "kit/media/MovieWriter.h"
#include "kit/ui/Finger.h"
#include "kit/ui/Storyboard.h"
#include "root/IWCaptureScenes.h"
#include "storage/IWVideoManagerEngine.h"
#include "ui/JsonDateConversion.h"

using namespace std::chrono_literals;

namespace jvtest {

namespace fs = std::filesystem;

void RecordingTest::SetUp() {
    AppTest::SetUp();
    // Clip rows' dates go through the app's JSON date functions for the whole test; TearDown
    // resets this.
    kit::setModelDateConversion([](const std::string& text) { return IWJsonDateFromString(text); },
                                [](kit::Date date) { return IWJsonStringFromDate(date); });
    IWRegisterCaptureScenes();
    // The publishing scene is built as a PubHandoverProbe, so what Next hands over can be read
    // from its videos_ and subtitles_.
    kit::Storyboard::named(IWCaptureScenes::kStoryboard)->addScene(IWCaptureScenes::kPubScene, [] {
        return std::make_shared<PubHandoverProbe>();
    });
    window = std::make_shared<kit::Window>();
    root = std::make_shared<kit::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
}

void RecordingTest::TearDown() {
    // A recording left running is stopped, and the output waited on until idle, before any screen
    // is released.
    if (auto s = screen(); s && s->engine().captureMovieFileOutput()) {
        s->engine().captureMovieFileOutput()->stopRecording();
        s->engine().captureMovieFileOutput()->waitUntilIdle();
    }
    // Drains work queued by stopping before the presented screens are dismissed.
    runUntilIdle();
    // Dismissed without animation so no transition is left waiting on the clock.
    if (root && root->presentedViewController()) root->dismiss(false);
    window.reset();
    root.reset();
    // Runs once more so releasing the window and root can finish their queued work before the date
    // conversion is reset.
    runUntilIdle();
    kit::resetModelDateConversion();
    AppTest::TearDown();
}

void RecordingTest::open() {
    auto board = kit::Storyboard::named(IWCaptureScenes::kStoryboard);
    ASSERT_TRUE(board);
    auto nav = board->instantiateViewController(IWCaptureScenes::kNavigationScene);
    ASSERT_TRUE(nav);
    ASSERT_TRUE(root->present(nav, false));
    // Moving the clock by one transition lets the presentation finish, so the navigation's first
    // screen has appeared.
    advance(kit::ViewController::transitionDuration);
}

std::shared_ptr<kit::NavigationController> RecordingTest::recordingNav() const {
    // Null when there is no root or what root presents is not a navigation controller.
    return root ? std::dynamic_pointer_cast<kit::NavigationController>(
                      root->presentedViewController())
                : nullptr;
}

std::shared_ptr<IWVideoRecordViewController> RecordingTest::screen() const {
    auto nav = recordingNav();
    if (!nav || nav->viewControllers().empty()) return nullptr;
    // The front of the stack stays the recording screen even after publishing has been pushed over
    // it.
    return std::dynamic_pointer_cast<IWVideoRecordViewController>(nav->viewControllers().front());
}

void RecordingTest::answerPlace(std::optional<kit::Coordinate2D> fix) {
    // Waits up to 60 s for a running map source, which shows a place lookup has begun; if none
    // starts, the streamed text goes into the failure.
    EXPECT_TRUE(runUntil([&] { return kit::LocationSimulator::runningMapSources() > 0; },
                         std::chrono::seconds(60)))
        << "nobody asked for the place";
    if (fix) {
        kit::Location location;
        location.coordinate = *fix;
        // Stamped with the kit clock's now so the fix reads as current.
        location.timestamp = kit::clock().now();
        kit::LocationSimulator::deliverUserLocation(location);
    } else {
        advance(16s);  // the location service gives up after 15 s
    }
}

bool RecordingTest::settle() {
    // Needs a screen present, as screen() is dereferenced on each poll; gives false if the screen
    // is still busy after 60 s.
    return runUntil([&] { return !screen()->isBusy(); }, std::chrono::seconds(60));
}

bool RecordingTest::recordClip(kit::Duration held, std::optional<kit::Coordinate2D> fix) {
    auto s = screen();
    {
        auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
        EXPECT_TRUE(runUntil([&] { return s->isRecordTimerRunning(); }))
            << "the recording did not start";
        // The hold is measured from when the record timer runs, not from the press.
        advance(held);
    }  // the finger lifts
    answerPlace(fix);
    return settle();
}

int64_t RecordingTest::addEarlierClip(const std::string& name, double epochSeconds, int frames) {
    const fs::path file = IWVideoManagerEngine::getVideoDocument() / name;
    // A 64 x 48 movie at 10 frames a second in which every frame is one solid colour, so the
    // default 10 frames make one second of clip.
    auto written = kit::writeMovie(file, {.width = 64, .height = 48, .framesPerSecond = 10}, frames,
                                   [](int) { return kit::solidFrame(64, 48, 40, 160, 90); });
    // The row is inserted even when writing fails; a failure shows only here, with the writer's
    // error text.
    EXPECT_TRUE(written) << written.error();
    IWDBJvVideos row;
    row.video_name = name;
    row.create_time = kit::Date::fromTimeIntervalSince1970(epochSeconds);
    // Returns the id the insert gives the row; the strip tests use it as a tile's tag.
    return IWVideoManagerEngine().insert(row);
}

std::vector<fs::path> RecordingTest::clipFiles() const {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error_code overload, a missing folder gives an empty list instead of throwing.
    for (const auto& e : fs::directory_iterator(IWVideoManagerEngine::getVideoDocument(), ec))
        out.push_back(e.path());
    // Sorted by path so comparisons do not depend on directory order.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> RecordingTest::tmpMovies() const {
    std::vector<fs::path> out;
    std::error_code ec;
    // Kept in directory order, unlike clipFiles.
    for (const auto& e : fs::directory_iterator(kit::Paths::tmp(), ec))
        if (e.path().extension() == ".mov") out.push_back(e.path());
    return out;
}

std::vector<int64_t> RecordingTest::stripIds() const {
    std::vector<int64_t> out;
    auto strip = part<IWVideoEditScrollView>(IWRecordPart::kClips);
    // Tags in strip order; tiles carry their clip's id as tag.
    for (const auto& item : strip->sortItemAry())
        out.push_back(item->tag());
    return out;
}

}  // namespace jvtest
