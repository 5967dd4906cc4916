/*
 * Drives the recording screen end to end through simulated touches. A press on the record button
 * starts a clip and its timer, and release stops it. The finished file is exported into the video
 * folder, located, and stored as a row whose id joins the clip strip. The tests cover the time bar
 * and its ten-second stop, unique names for clips converted in one second, and refusing presses
 * and next while a clip is still stored. They also cover refused devices, unreadable recordings,
 * rejected rows, the output's own stop, camera and torch switching, session rebuilding and a
 * screen that goes mid-export.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "CaptureFixture.h"
#include "capture/IWClipFileName.h"
#include "capture/IWVideoChoiceViewController.h"
#include "kit/base/Settings.h"
#include "kit/location/LocationManager.h"
#include "kit/media/FrameGrabber.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Finger.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TouchInjector.h"
#include "storage/IWDBService.h"
#include "storage/IWVideoManagerEngine.h"

using namespace std::chrono_literals;

namespace {

using jvtest::RecordingTest;
namespace fs = std::filesystem;

// Holding three seconds hides the workspace and navigation bar and turns the button blue without a
// title. After release and the place answer, one three-second clip sits in the video folder with
// an empty temporary folder. Its row holds the place, no qn_key and a creation time. The idle
// layout then returns with next on, the editor shown and the new cover on the add button.
TEST_F(RecordingTest, HoldingThreeSecondsStoresALocatedClipAndAppendsItsTile) {
    open();
    auto s = screen();
    ASSERT_TRUE(s->engine().captureSession() && s->engine().captureSession()->isRunning());
    // Before any clip exists, next is off, the editor hidden and the add button without a cover
    // image.
    EXPECT_FALSE(s->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(part<kit::View>(IWRecordPart::kSubtitleEditor)->isHidden());
    EXPECT_FALSE(part<kit::Button>(IWRecordPart::kAddClip)
                     ->backgroundImageForState(kit::ControlState::normal));

    auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
    // The timer running is the sign that recording has begun.
    ASSERT_TRUE(runUntil([&] { return s->isRecordTimerRunning(); }));
    // Recording: the controls and the bar go, the button turns blue and empty.
    EXPECT_TRUE(part<kit::View>(IWRecordPart::kWorkspace)->isHidden());
    EXPECT_TRUE(recordingNav()->isNavigationBarHidden());
    EXPECT_EQ(part<kit::Button>(IWRecordPart::kRecord)->currentTitle(), "");
    EXPECT_EQ(part<kit::Button>(IWRecordPart::kRecord)->backgroundColor(),
              kit::Color::fromRGB(0, 153, 224, 1));
    advance(3s);
    // The bar shows the second in progress, starting at 1, so three one-second steps read 4.
    EXPECT_EQ(part<IWTimeProgressView>(IWRecordPart::kTimeBar)->time(), 4);
    finger.release();
    EXPECT_EQ(part<IWTimeProgressView>(IWRecordPart::kTimeBar)->time(), 0);  // at once on release
    // The place answer is what lets storing finish, so settle can only complete after it.
    answerPlace(kit::Coordinate2D{30.25, 120.16});
    ASSERT_TRUE(settle());

    auto files = clipFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), "1781503203.mp4");  // the second its conversion began
    auto info = kit::readMovieInfo(files[0]);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 3.0, 0.1);
    EXPECT_TRUE(tmpMovies().empty());

    ASSERT_EQ(stripIds().size(), 1u);
    auto row = IWVideoManagerEngine().getVideo(stripIds()[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->video_name, "1781503203.mp4");
    EXPECT_EQ(row->lat, 30.25);
    EXPECT_EQ(row->lng, 120.16);
    // A freshly stored clip has no qn_key yet.
    EXPECT_FALSE(row->qn_key);
    EXPECT_TRUE(row->create_time);

    // Idle again, with the new clip's cover on the add button and the next button on.
    EXPECT_FALSE(part<kit::View>(IWRecordPart::kWorkspace)->isHidden());
    EXPECT_FALSE(recordingNav()->isNavigationBarHidden());
    EXPECT_EQ(part<kit::Button>(IWRecordPart::kRecord)->currentTitle(), "按住拍");
    EXPECT_EQ(part<kit::Button>(IWRecordPart::kRecord)->backgroundColor(),
              kit::Color::fromRGB(0, 0, 0, 0.35));
    EXPECT_TRUE(s->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(part<kit::View>(IWRecordPart::kSubtitleEditor)->isHidden());
    EXPECT_TRUE(part<kit::Button>(IWRecordPart::kAddClip)
                    ->backgroundImageForState(kit::ControlState::normal));
}

// The bar counts up one per second and holds at 10 from the tenth step while the finger is still
// down. The timer stops and the output has recorded exactly 10 seconds, so the clip is cut at ten
// whatever the length of the hold.
TEST_F(RecordingTest, HoldingFifteenSecondsStopsTheClipAtTen) {
    open();
    auto s = screen();
    std::vector<double> shown;
    auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
    ASSERT_TRUE(runUntil([&] { return s->isRecordTimerRunning(); }));
    for (int i = 0; i < 15; ++i) {
        shown.push_back(part<IWTimeProgressView>(IWRecordPart::kTimeBar)->time());
        advance(1s);
    }
    EXPECT_EQ(shown, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10, 10, 10}));
    EXPECT_FALSE(s->isRecordTimerRunning());
    EXPECT_DOUBLE_EQ(s->engine().captureMovieFileOutput()->recordedDuration(), 10.0);
    finger.release();
    EXPECT_EQ(part<IWTimeProgressView>(IWRecordPart::kTimeBar)->time(), 0);
    // nullopt stands for a lookup that found no place.
    answerPlace(std::nullopt);
    ASSERT_TRUE(settle());
    auto files = clipFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NEAR(kit::readMovieInfo(files[0])->duration, 10.0, 0.1);
    // No place came back: the row is stored all the same, without one.
    auto row = IWVideoManagerEngine().getVideo(stripIds().at(0));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->lat);
    EXPECT_FALSE(row->lng);
}

// Two 50 ms clips whose conversions begin in one second: the later one gets the -2 suffix, so the
// two files and their rows keep different names.
TEST_F(RecordingTest, TwoClipsConvertedInTheSameSecondKeepTheirOwnFiles) {
    open();  // 06:00:00.35: both conversions begin within the same second
    ASSERT_TRUE(recordClip(50ms));
    ASSERT_TRUE(recordClip(50ms));
    auto files = clipFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename().string(), "1781503200-2.mp4");
    EXPECT_EQ(files[1].filename().string(), "1781503200.mp4");
    auto ids = stripIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(IWVideoManagerEngine().getVideo(ids[0])->video_name,
              IWVideoManagerEngine().getVideo(ids[1])->video_name);
}

// Each call creates the file before returning its name. A later call in the same second therefore
// finds it taken and moves on to -2, then -3.
TEST_F(RecordingTest, TwoExportsBegunInOneSecondReserveNamesOfTheirOwn) {
    // Neither export has written anything yet when the second asks for its name.
    const auto folder = IWVideoManagerEngine::getVideoDocument();
    auto first = IWReserveClipFile(folder, "mp4");
    auto second = IWReserveClipFile(folder, "mp4");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename().string(), "1781503200.mp4");
    EXPECT_EQ(second->filename().string(), "1781503200-2.mp4");
    // Each name is held on disk from the moment it is handed out, for any other writer too.
    EXPECT_TRUE(fs::is_regular_file(*first));
    EXPECT_TRUE(fs::is_regular_file(*second));
    EXPECT_EQ(IWReserveClipFile(folder, "mp4")->filename().string(), "1781503200-3.mp4");
    // A folder where nothing can be made gives no name.
    std::ofstream(folder / "blocked") << "a file, not a folder";
    // The parent of inner is a regular file, so nothing can be created there and no name is given.
    EXPECT_FALSE(IWReserveClipFile(folder / "blocked" / "inner", "mp4"));
}

// While the last clip is still being stored (exported, then located), a press of the record
// button and the next button wait: a clip recorded meanwhile would be covered by the idle layout
// when the earlier one is done, and publishing would be handed the strip without it.
TEST_F(RecordingTest, APressOrNextWhileTheLastClipIsStoredIsRefused) {
    // Two busy moments are tried: right after the export starts, and once the place lookup is
    // running. placeAsked waits for a running map source before the presses.
    struct Case {
        const char* name;
        bool placeAsked;
    };
    const Case cases[] = {{"while it is exported", false}, {"while its place is looked up", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        open();
        auto s = screen();
        // An earlier clip is handed over as the clip choice would, so the strip already has a tile
        // and next is on before the new recording.
        const int64_t earlier = addEarlierClip("earlier.mp4", 1781500000);
        s->videoChoiceViewController(*std::make_shared<IWVideoChoiceViewController>(),
                                     {*IWVideoManagerEngine().getVideo(earlier)});
        {
            // Leaving the block releases the finger, which stops the one-second recording.
            auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
            ASSERT_TRUE(runUntil([&] { return s->isRecordTimerRunning(); }));
            advance(1s);
        }
        s->engine().captureMovieFileOutput()->waitUntilIdle();
        runUntilIdle();  // the finished recording reaches the screen: its export starts
        if (c.placeAsked) {
            ASSERT_TRUE(runUntil([] { return kit::LocationSimulator::runningMapSources() > 0; }));
        }
        // isBusy holds across both export and place lookup; the refused press and next below rely
        // on it.
        ASSERT_TRUE(s->isBusy());

        {
            auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
            runUntilIdle();
            // The press must start neither the output nor the timer, and the recording layout
            // stays up while the earlier clip is stored.
            ASSERT_FALSE(s->engine().captureMovieFileOutput()->isRecording())
                << "a second clip started";
            EXPECT_FALSE(s->isRecordTimerRunning());
            EXPECT_TRUE(part<kit::View>(IWRecordPart::kWorkspace)->isHidden())
                << "still the recording layout";
        }
        // Next is tapped during the store; after the transition time the screen must still be on
        // top.
        s->navigationItem().rightBarButtonItem()->tap();
        advance(kit::ViewController::transitionDuration);
        EXPECT_EQ(recordingNav()->topViewController(), s) << "next went on without the clip";

        answerPlace(kit::Coordinate2D{30.25, 120.16});
        ASSERT_TRUE(settle());
        // After the place answer both clips are in the strip and on disk, and the layout is idle
        // again.
        EXPECT_EQ(stripIds().size(), 2u);
        EXPECT_EQ(clipFiles().size(), 2u);
        EXPECT_EQ(part<kit::Button>(IWRecordPart::kRecord)->currentTitle(), "按住拍");
        EXPECT_FALSE(part<kit::View>(IWRecordPart::kWorkspace)->isHidden());
        // Once the clip is in, the button records again.
        ASSERT_TRUE(recordClip(500ms));
        EXPECT_EQ(stripIds().size(), 3u);
    }
}

// With a device switched off, the engine has no output or preview layer and the record button does
// nothing. A missing back camera shows no alert. A refused camera or microphone shows one alert
// with one button, and tapping that button dismisses the recording navigation from root.
TEST_F(RecordingTest, MissingOrRefusedDevicesLeaveNothingToRecordWith) {
    struct Case {
        const char* name;
        const char* key;
        std::optional<std::string> alert;
    };
    const Case cases[] = {
        {"no back camera", "device.camera.back", std::nullopt},
        {"camera refused", "device.camera.authorized",
         "您的手机未开启相机服务，您可在设置中开启服务器。\r(设置-隐私-相机-开启Trevomi相机服务)"},
        {"no microphone", "device.microphone",
         "您的手机未开启麦克风服务，您可在设置中开启服务。\r(设置-隐私-麦克风-"
         "开启Trevomi麦克风服务)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        kit::Settings::shared().set(c.key, "0");
        open();
        auto s = screen();
        EXPECT_FALSE(s->engine().captureMovieFileOutput());
        EXPECT_FALSE(s->engine().captureVideoPreviewLayer());
        // Press and release do nothing: the screen stays idle.
        kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord)).release();
        runUntilIdle();
        EXPECT_FALSE(part<kit::View>(IWRecordPart::kWorkspace)->isHidden());
        EXPECT_FALSE(s->isRecordTimerRunning());
        auto alerts = kit::AlertView::visibleAlerts();
        if (!c.alert) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->message(), *c.alert);
        EXPECT_EQ(alerts[0]->buttonTitle(0), "我知道了");
        alerts[0]->tapButton(0);
        advance(kit::ViewController::transitionDuration);
        EXPECT_FALSE(root->presentedViewController());  // the recording navigation went
    }
}

// The recording file is overwritten after the output finished but before the engine hears of it.
// The result is no clip, no row and an empty temporary folder, while next stays off and the screen
// returns to idle.
TEST_F(RecordingTest, AnUnreadableRecordingGivesNoClipAndLeavesNoTemporaryFile) {
    open();
    auto s = screen();
    {
        auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
        ASSERT_TRUE(runUntil([&] { return s->isRecordTimerRunning(); }));
        advance(2s);
    }
    // The file is complete and its news is on its way to the main loop: spoil it first.
    s->engine().captureMovieFileOutput()->waitUntilIdle();
    auto movies = tmpMovies();
    ASSERT_EQ(movies.size(), 1u);
    // trunc replaces the whole file, so the export finds no movie data in it.
    std::ofstream(movies[0], std::ios::trunc) << "no longer a movie";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(clipFiles().empty());
    EXPECT_TRUE(tmpMovies().empty());
    EXPECT_TRUE(stripIds().empty());
    EXPECT_FALSE(s->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_EQ(part<kit::Button>(IWRecordPart::kRecord)->currentTitle(), "按住拍");
    EXPECT_FALSE(part<kit::View>(IWRecordPart::kWorkspace)->isHidden());
}

// While a trigger aborts inserts into jv_videos, the exported clip is deleted and nothing joins
// the strip. A text-mode HUD with kNotStoredText appears on the screen's view, and it is gone
// after kNotStoredShownFor plus a second. Once the trigger is dropped, the next clip is stored as
// usual.
TEST_F(RecordingTest, AClipWhoseRowCannotBeStoredIsRemovedAndTheUserTold) {
    open();
    auto s = screen();
    ASSERT_TRUE(IWDBService::sharedInstance().db()->database().executeStatements(
        "CREATE TRIGGER refuse_clip BEFORE INSERT ON jv_videos "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    ASSERT_TRUE(recordClip(2s));
    EXPECT_TRUE(clipFiles().empty()) << "the clip stayed on the disk without its row";
    EXPECT_TRUE(tmpMovies().empty());
    EXPECT_TRUE(stripIds().empty());
    EXPECT_FALSE(s->navigationItem().rightBarButtonItem()->isEnabled());
    auto huds = kit::ProgressHUD::hudsIn(*s->view());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0]->labelText(), IWVideoRecordViewController::kNotStoredText);
    EXPECT_EQ(huds[0]->mode(), kit::HUDMode::text);

    // The toast goes after its time; once the table takes rows again, the next clip is stored
    // as ever.
    advance(IWVideoRecordViewController::kNotStoredShownFor + 1s);
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*s->view()).empty());
    ASSERT_TRUE(IWDBService::sharedInstance().db()->database().executeStatements(
        "DROP TRIGGER refuse_clip"));
    ASSERT_TRUE(recordClip(2s));
    EXPECT_EQ(clipFiles().size(), 1u);
    EXPECT_EQ(stripIds().size(), 1u);
}

// A limit of 1.5 seconds makes the output stop itself during a three-second hold, and that stop
// still yields a 1.5-second clip. After the limit is set to 0, an immediate press and release adds
// no clip, no temporary file and no row.
TEST_F(RecordingTest, TheMaximumDurationStopStillExportsButOtherRecordingErrorsDoNot) {
    open();
    auto s = screen();
    // The output stopping by itself at its limit still leaves a whole clip.
    s->engine().captureMovieFileOutput()->setMaxRecordedDuration(1.5);
    ASSERT_TRUE(recordClip(3s));
    ASSERT_EQ(clipFiles().size(), 1u);
    EXPECT_NEAR(kit::readMovieInfo(clipFiles()[0])->duration, 1.5, 0.1);

    // Released before the camera delivered anything: no clip, no temporary file.
    s->engine().captureMovieFileOutput()->setMaxRecordedDuration(0);
    kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord)).release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(clipFiles().size(), 1u);
    EXPECT_TRUE(tmpMovies().empty());
    EXPECT_EQ(stripIds().size(), 1u);
}

// Toggling moves both the device input and the preview to the front camera, and a clip recorded
// with it has a 480 by 640 first frame. With the front camera switched off, a toggle keeps the
// back one. The flash button follows the torch on and off.
TEST_F(RecordingTest, SwitchingCamerasRecordsWithTheOtherOneAndKeepsTheOldWhenThereIsNone) {
    open();
    auto s = screen();
    kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kToggleCamera));
    EXPECT_EQ(s->engine().captureDeviceInput()->device()->position(),
              kit::CaptureDevicePosition::front);
    EXPECT_EQ(s->engine().captureVideoPreviewLayer()->shownCamera()->position(),
              kit::CaptureDevicePosition::front);
    ASSERT_TRUE(recordClip(500ms));
    // The front camera's picture: warm skin tones where the back one has white.
    auto frame = kit::copyFirstFrame(clipFiles().at(0));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 480);  // turned upright
    EXPECT_EQ(frame->height, 640);

    kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kToggleCamera));
    EXPECT_EQ(s->engine().captureDeviceInput()->device()->position(),
              kit::CaptureDevicePosition::back);
    kit::Settings::shared().set("device.camera.front", "0");
    kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kToggleCamera));
    EXPECT_EQ(s->engine().captureDeviceInput()->device()->position(),
              kit::CaptureDevicePosition::back);
    // The failed switch leaves the session with exactly two inputs, none added or dropped.
    EXPECT_EQ(s->engine().captureSession()->inputs().size(), 2u);

    // The torch follows its button on the camera in use.
    kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kFlash));
    EXPECT_TRUE(part<kit::Button>(IWRecordPart::kFlash)->isSelected());
    EXPECT_EQ(s->engine().captureDeviceInput()->device()->torchMode(), kit::CaptureTorchMode::on);
    kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kFlash));
    EXPECT_EQ(s->engine().captureDeviceInput()->device()->torchMode(), kit::CaptureTorchMode::off);
}

// Presenting the clip choice makes the screen disappear, which stops the first session. Dismissing
// it brings a new running session, and the camera view keeps a single sublayer, so the old preview
// layer was replaced rather than added to.
TEST_F(RecordingTest, EachAppearanceRebuildsTheSessionAndReplacesThePreviewLayer) {
    open();
    auto s = screen();
    auto first = s->engine().captureSession();
    kit::TouchInjector::tap(*part<kit::Button>(IWRecordPart::kAddClip));
    advance(kit::ViewController::transitionDuration);
    EXPECT_FALSE(first->isRunning());  // the screen disappeared under the clip choice
    auto choice = recordingNav()->presentedViewController();
    ASSERT_TRUE(choice);
    choice->dismiss(false);
    advance(kit::ViewController::transitionDuration);
    EXPECT_NE(s->engine().captureSession(), first);
    EXPECT_TRUE(s->engine().captureSession()->isRunning());
    EXPECT_EQ(part<kit::View>(IWRecordPart::kCamera)->layer().sublayers().size(), 1u);
}

}  // namespace

namespace {

// The screen is dismissed while its export runs. Once it is gone, the place answer still produces
// one file and a row named after it with the answered latitude, and the temporary folder empties.
TEST_F(RecordingTest, AnExportThatOutlivesItsScreenStillStoresTheClip) {
    open();
    std::weak_ptr<IWVideoRecordViewController> weak = screen();
    {
        // The strong reference lives only inside this block, so afterwards only the navigation
        // holds the screen and the weak pointer can expire.
        auto s = screen();
        {
            auto finger = kit::Finger::press(*part<kit::Button>(IWRecordPart::kRecord));
            ASSERT_TRUE(runUntil([&] { return s->isRecordTimerRunning(); }));
            advance(1s);
        }
        s->engine().captureMovieFileOutput()->waitUntilIdle();
        runUntilIdle();  // the news arrives and the export starts
        ASSERT_TRUE(s->isBusy());
    }
    root->dismiss(false);
    advance(kit::ViewController::transitionDuration);
    EXPECT_TRUE(weak.expired());
    answerPlace(kit::Coordinate2D{31.23, 121.47});
    ASSERT_TRUE(
        runUntil([&] { return clipFiles().size() == 1 && IWVideoManagerEngine().getLastVideo(); }));
    auto row = IWVideoManagerEngine().getLastVideo();
    EXPECT_EQ(row->video_name, clipFiles()[0].filename().string());
    EXPECT_EQ(row->lat, 31.23);
    EXPECT_TRUE(tmpMovies().empty());
}

}  // namespace
