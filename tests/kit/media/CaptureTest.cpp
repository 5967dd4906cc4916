/*
 * Records movies through a running CaptureSession on the kit clock, exports them with
 * ExportSession, and checks device selection, authorization, torch locking and the
 * one-camera-per-session rule against Settings keys. The Recorder delegate is called off the main
 * thread, so it guards its fields with a mutex, and the tests wait with runUntil until it reports
 * a finish. build() must run before record(), and record() uses the fixture's Recorder, so a test
 * that records more than once replaces the Recorder first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>

#include "kit/base/Settings.h"
#include "kit/media/CaptureMovieFileOutput.h"
#include "kit/media/CaptureSession.h"
#include "kit/media/ExportSession.h"
#include "kit/media/FrameGrabber.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/testing/AppTest.h"

using namespace std::chrono_literals;

namespace {

using namespace kit;
namespace fs = std::filesystem;

struct Recorder : CaptureFileOutputRecordingDelegate {
    std::mutex mutex;
    bool started = false;
    // Once any callback runs on the main thread, this stays true.
    bool calledOnMain = false;
    // The outer optional is empty until the recording finishes; the inner one is empty for a clean
    // finish and holds the error otherwise.
    std::optional<std::optional<Error>> finished;

    void didStartRecording(const std::shared_ptr<CaptureMovieFileOutput>&, const fs::path&,
                           const std::vector<std::shared_ptr<CaptureConnection>>&) override {
        std::lock_guard lock(mutex);
        started = true;
        calledOnMain = calledOnMain || isMainThread();
    }
    void didFinishRecording(const std::shared_ptr<CaptureMovieFileOutput>&, const fs::path&,
                            const std::vector<std::shared_ptr<CaptureConnection>>&,
                            const std::optional<Error>& error) override {
        std::lock_guard lock(mutex);
        finished = error;
        calledOnMain = calledOnMain || isMainThread();
    }
    bool done() {
        std::lock_guard lock(mutex);
        return finished.has_value();
    }
};

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CaptureTest : public kit::testing::AppTest {
protected:
    // A running session with the back camera, the microphone (unless absent) and a movie output.
    void build() {
        session = std::make_shared<CaptureSession>();
        // The preset sets the 640 by 480 frame size that the first test reads back.
        session->setSessionPreset(CaptureSessionPreset::k640x480);
        // A type with no default device, or whose input is refused, is skipped, so the session may
        // run without audio.
        for (auto type : {CaptureMediaType::video, CaptureMediaType::audio})
            if (auto input = CaptureDeviceInput::create(CaptureDevice::defaultDevice(type)))
                session->addInput(*input);
        output = std::make_shared<CaptureMovieFileOutput>();
        session->addOutput(output);
        session->startRunning();
    }
    // Starts recording, lets the kit clock run for the given length, stops, and waits for the
    // finish callback; it returns the finish error, or nullopt after a clean finish or when no
    // finish ever came.
    std::optional<Error> record(const fs::path& file, kit::Duration length) {
        output->startRecording(file, recorder);
        advance(length);
        output->stopRecording();
        EXPECT_TRUE(runUntil([&] { return recorder->done(); }));
        return recorder->finished.value_or(std::nullopt);
    }

    std::shared_ptr<CaptureSession> session;
    std::shared_ptr<CaptureMovieFileOutput> output;
    // Made once per fixture; a test that records several times resets it so that done() starts
    // false.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(CaptureTest, RecordsAsLongAsTheKitClockRunsAndExportsAnMp4WithTheIndexFirst) {
    build();
    const fs::path mov = home() / "take.mov";
    auto error = record(mov, 3s);
    EXPECT_FALSE(error) << *error;
    EXPECT_TRUE(recorder->started);
    EXPECT_FALSE(recorder->calledOnMain);  // the worker calls, as the platform's output does
    EXPECT_FALSE(output->isRecording());
    // Three seconds of kit clock give exactly 3.0 recorded seconds.
    EXPECT_DOUBLE_EQ(output->recordedDuration(), 3.0);
    auto info = readMovieInfo(mov);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 640);
    EXPECT_EQ(info->height, 480);
    EXPECT_EQ(info->rotationDegrees, 90);
    EXPECT_NEAR(info->duration, 3.0, 0.1);

    auto presets = ExportSession::exportPresetsCompatibleWithAsset(mov);
    ASSERT_NE(std::find(presets.begin(), presets.end(), ExportSession::kPresetHighestQuality),
              presets.end());
    auto exporter = ExportSession::create(mov, ExportSession::kPresetHighestQuality);
    ASSERT_TRUE(exporter);
    const fs::path mp4 = home() / "take.mp4";
    exporter->setOutputURL(mp4);
    exporter->setOutputFileType(ExportFileType::mpeg4);
    exporter->setShouldOptimizeForNetworkUse(true);
    // completedOnMain starts true, so only a handler that actually ran off the main thread makes
    // the later check pass.
    std::atomic<bool> completedOnMain{true}, completed{false};
    exporter->exportAsynchronously([&] {
        completedOnMain = isMainThread();
        completed = true;
    });
    ASSERT_TRUE(runUntil([&] { return completed.load(); }));
    EXPECT_FALSE(completedOnMain.load());
    ASSERT_EQ(exporter->status(), ExportStatus::completed) << *exporter->error();
    const std::string bytes = bytesOf(mp4);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    // The mp4a search checks that the audio track reached the export.
    EXPECT_NE(bytes.find("mp4a"), std::string::npos);  // the microphone's track came along
    auto exported = readMovieInfo(mp4);
    ASSERT_TRUE(exported);
    EXPECT_NEAR(exported->duration, 3.0, 0.1);
    EXPECT_EQ(exported->rotationDegrees, 90);
    EXPECT_TRUE(copyFirstFrame(mp4));
}

TEST_F(CaptureTest, TheMaximumDurationStopsTheRecordingWithAFinishedError) {
    build();
    // With a 2-second limit, 5 seconds of clock end the recording without stopRecording;
    // kMaximumDurationReached still counts as a successful finish, and the file holds 2 seconds.
    output->setMaxRecordedDuration(2.0);
    const fs::path mov = home() / "long.mov";
    output->startRecording(mov, recorder);
    advance(5s);
    ASSERT_TRUE(runUntil([&] { return recorder->done(); }));
    auto error = *recorder->finished;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, CaptureError::kMaximumDurationReached);
    EXPECT_TRUE(recordingSuccessfullyFinished(*error));
    auto info = readMovieInfo(mov);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 2.0, 0.1);
}

TEST_F(CaptureTest, RecordingsThatCannotBeMadeFinishAtOnceWithTheirReason) {
    struct Case {
        const char* name;
        bool running;
        bool fileExists;
        kit::Duration length;
        int64_t code;
    };
    const Case cases[] = {
        {"session stopped", false, false, 1s, CaptureError::kSessionNotRunning},
        {"file already there", true, true, 1s, CaptureError::kFileAlreadyExists},
        {"released before the first picture", true, false, 0s, CaptureError::kNoDataCaptured},
    };
    // Each case builds a fresh session and Recorder; the failure comes through the finish callback
    // with its code, counts as unsuccessful, leaves an existing file as it was, and creates no
    // file otherwise.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<Recorder>();
        build();
        // Stopped after build, so startRecording meets a session that is not running.
        if (!c.running) session->stopRunning();
        const fs::path mov = home() / (std::string(c.name) + ".mov");
        if (c.fileExists) std::ofstream(mov) << "keep me";
        auto error = record(mov, c.length);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        EXPECT_FALSE(recordingSuccessfullyFinished(*error));
        if (c.fileExists)
            EXPECT_EQ(bytesOf(mov), "keep me");
        else
            EXPECT_FALSE(fs::exists(mov));
    }
}

TEST_F(CaptureTest, DevicesFollowTheirSettings) {
    // By default there are two video devices, and the back camera is the default.
    EXPECT_EQ(CaptureDevice::devices(CaptureMediaType::video).size(), 2u);
    auto back = CaptureDevice::defaultDevice(CaptureMediaType::video);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position(), CaptureDevicePosition::back);

    // With the back camera off, the front one becomes the default, and it has no torch.
    Settings::shared().set("device.camera.back", "0");
    auto front = CaptureDevice::defaultDevice(CaptureMediaType::video);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->position(), CaptureDevicePosition::front);
    EXPECT_FALSE(front->hasTorch());

    Settings::shared().set("device.microphone", "0");
    EXPECT_FALSE(CaptureDevice::defaultDevice(CaptureMediaType::audio));

    // Refused authorization makes both input creation and locking fail with kDeviceNotAuthorized,
    // while a null device gives kUnknown.
    Settings::shared().set("device.camera.authorized", "0");
    auto refused = CaptureDeviceInput::create(front);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().domain, CaptureError::kDomain);
    EXPECT_EQ(refused.error().code, CaptureError::kDeviceNotAuthorized);
    auto locked = front->lockForConfiguration();
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().code, CaptureError::kDeviceNotAuthorized);
    EXPECT_FALSE(front->isLockedForConfiguration());
    auto none = CaptureDeviceInput::create(nullptr);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, CaptureError::kUnknown);

    // The torch needs the device locked, and a device that has one.
    Settings::shared().clear();
    back = CaptureDevice::defaultDevice(CaptureMediaType::video);
    EXPECT_FALSE(back->setTorchMode(CaptureTorchMode::on));
    ASSERT_TRUE(back->lockForConfiguration());
    EXPECT_TRUE(back->setTorchMode(CaptureTorchMode::on));
    back->unlockForConfiguration();
    EXPECT_EQ(CaptureDevice::defaultDevice(CaptureMediaType::video)->torchMode(),
              CaptureTorchMode::on);
    ASSERT_TRUE(back->lockForConfiguration());
    back->setTorchMode(CaptureTorchMode::off);
    back->unlockForConfiguration();
}

TEST_F(CaptureTest, ASessionTakesOneCameraAtATime) {
    build();
    // The last video device is taken as the front camera, and the preview check below expects
    // exactly that.
    auto front = CaptureDevice::devices(CaptureMediaType::video).back();
    auto created = CaptureDeviceInput::create(front);
    ASSERT_TRUE(created) << created.error();
    auto frontInput = *created;
    // The session already holds the back camera, so the front input is refused until the back
    // input is removed inside beginConfiguration and commitConfiguration.
    EXPECT_FALSE(session->canAddInput(frontInput));
    auto backInput = session->inputWithMediaType(CaptureMediaType::video);
    session->beginConfiguration();
    session->removeInput(backInput);
    EXPECT_TRUE(session->canAddInput(frontInput));
    session->addInput(frontInput);
    session->commitConfiguration();
    auto preview = std::make_shared<CaptureVideoPreviewLayer>(session);
    EXPECT_EQ(preview->shownCamera(), front);
    EXPECT_FALSE(session->canAddOutput(output));  // already in
    ASSERT_TRUE(output->connectionWithMediaType(CaptureMediaType::video));
    EXPECT_TRUE(
        output->connectionWithMediaType(CaptureMediaType::video)->isVideoStabilizationSupported());
}

TEST_F(CaptureTest, ExportRefusesAnExistingDestinationAndAnUnreadableSource) {
    const fs::path junk = home() / "junk.mov";
    std::ofstream(junk) << "not a movie";
    // A file that is not a movie, or a missing file, has no compatible presets and cannot be
    // exported.
    EXPECT_TRUE(ExportSession::exportPresetsCompatibleWithAsset(junk).empty());
    EXPECT_FALSE(ExportSession::create(junk, ExportSession::kPresetHighestQuality));
    EXPECT_TRUE(ExportSession::exportPresetsCompatibleWithAsset(home() / "missing.mov").empty());

    build();
    const fs::path mov = home() / "a.mov";
    // A real movie is needed for the export below, so a recording error stops the test here.
    ASSERT_FALSE(record(mov, 1s));
    const fs::path taken = home() / "taken.mp4";
    std::ofstream(taken) << "a clip already";
    auto exporter = ExportSession::create(mov, ExportSession::kPresetHighestQuality);
    ASSERT_TRUE(exporter);
    exporter->setOutputURL(taken);
    exporter->setOutputFileType(ExportFileType::mpeg4);
    std::atomic<bool> completed{false};
    exporter->exportAsynchronously([&] { completed = true; });
    ASSERT_TRUE(runUntil([&] { return completed.load(); }));
    // An existing destination makes the export finish as failed with kFileAlreadyExists, and the
    // file keeps its bytes.
    EXPECT_EQ(exporter->status(), ExportStatus::failed);
    ASSERT_TRUE(exporter->error());
    EXPECT_EQ(exporter->error()->code, CaptureError::kFileAlreadyExists);
    EXPECT_EQ(bytesOf(taken), "a clip already");
}

}  // namespace
