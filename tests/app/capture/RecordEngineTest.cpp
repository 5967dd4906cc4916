/*
 * Exercises the recording engine on its own, against real folders, the real database and the
 * simulated device. The helpers write small movies into the temporary folder, run exports by
 * pumping the main loop until their callback answers, and build running engines. The tests then
 * check export naming and cleanup, stored rows and covers, and the busy guard from recording
 * through export and place lookup. They also cover an engine released mid-recording and refused
 * devices.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "CaptureFixture.h"
#include "capture/IWVideoRecordEngine.h"
#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "kit/media/FrameGrabber.h"
#include "kit/media/MovieWriter.h"
#include "kit/runtime/Clock.h"
#include "storage/IWDBService.h"
#include "storage/IWVideoManagerEngine.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using jvtest::RecordingTest;

// The engine on its own: real movie files in the real folders, rows in the real database, the
// camera and the map service of the simulated device. No screen is opened.
class RecordEngineTest : public RecordingTest {
public:
    // A recording as the camera leaves it in the temporary folder.
    fs::path writeRecording(const std::string& name, int frames = 10) {
        // Every frame is one solid colour, so only length is measured: frames over frames per
        // second, e.g. 20 frames at 10 per second give the 2 seconds checked below.
        const fs::path file = kit::Paths::tmp() / name;
        auto written =
            kit::writeMovie(file, {.width = 64, .height = 48, .framesPerSecond = 10}, frames,
                            [](int) { return kit::solidFrame(64, 48, 200, 40, 40); });
        // EXPECT rather than ASSERT because gtest's ASSERT needs a void function; on failure the
        // path is still returned and the caller's later checks fail instead.
        EXPECT_TRUE(written) << written.error();
        return file;
    }

    // Exports and waits for the answer on the main loop.
    std::optional<kit::Result<fs::path>> exportNow(const fs::path& recording,
                                                   const fs::path& folder) {
        std::optional<kit::Result<fs::path>> answer;
        IWVideoRecordEngine::exportRecording(recording, folder, [&](kit::Result<fs::path> clip) {
            answer.emplace(std::move(clip));
        });
        // An answer still missing after 60 seconds reaches the caller as an empty optional.
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, std::chrono::seconds(60)));
        return answer;
    }

    // An engine with its session running, as the screen has it once it appeared.
    std::shared_ptr<IWVideoRecordEngine> runningEngine() {
        auto engine = IWVideoRecordEngine::create();
        // startRecording refuses both without a session and with one built but not running, so
        // both steps come before it.
        EXPECT_TRUE(engine->buildSession());
        engine->startRunning();
        return engine;
    }

    static std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> out;
        // The error_code overload makes a missing folder yield an empty list instead of throwing.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            out.push_back(e.path());
        return out;
    }
};

TEST_F(RecordEngineTest, AnExportGivesAnMpeg4ClipOfItsOwnAndTakesTheRecordingAway) {
    const fs::path folder = IWVideoManagerEngine::getVideoDocument();
    const fs::path recording = writeRecording("a.mov", 20);
    auto clip = exportNow(recording, folder);
    ASSERT_TRUE(clip && *clip) << (clip && !*clip ? clip->error().description : "no answer");
    EXPECT_EQ((*clip)->parent_path(), folder);
    EXPECT_EQ((*clip)->filename().string(), "1781503200.mp4");  // the second it began
    auto info = kit::readMovieInfo(**clip);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 2.0, 0.1);
    // The source recording is removed once the clip exists.
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_EQ(filesIn(folder), std::vector<fs::path>{**clip});  // no partial file beside it

    // The next one in the same second does not write over it.
    auto second = exportNow(writeRecording("b.mov"), folder);
    ASSERT_TRUE(second && *second);
    // A second export in the same second gets a counter suffix starting at 2. The first clip still
    // reads 2 seconds, so it was not replaced.
    EXPECT_EQ((*second)->filename().string(), "1781503200-2.mp4");
    EXPECT_NEAR(kit::readMovieInfo(**clip)->duration, 2.0, 0.1);
}

TEST_F(RecordEngineTest, AFailedExportLeavesNothingBehind) {
    const fs::path folder = IWVideoManagerEngine::getVideoDocument();
    // A regular file named blocked makes any path below it impossible to create; the third case
    // targets such a path.
    std::ofstream(folder / "blocked") << "a file, not a folder";
    struct Case {
        const char* name;
        // One function per case, so each recording is only made when its own case runs.
        std::function<fs::path(RecordEngineTest&)> recording;
        fs::path folder;
    };
    const Case cases[] = {
        {"not a movie",
         [](RecordEngineTest&) {
             const fs::path file = kit::Paths::tmp() / "spoilt.mov";
             std::ofstream(file) << "no longer a movie";
             return file;
         },
         folder},
        {"no recording at all", [](RecordEngineTest&) { return kit::Paths::tmp() / "gone.mov"; },
         folder},
        {"a folder where nothing can be made",
         [](RecordEngineTest& t) { return t.writeRecording("c.mov"); }, folder / "blocked" / "in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path recording = c.recording(*this);
        auto clip = exportNow(recording, c.folder);
        ASSERT_TRUE(clip);
        ASSERT_FALSE(*clip);
        EXPECT_EQ(clip->error().domain, IWVideoRecordEngine::kErrorDomain);
        EXPECT_EQ(clip->error().code, IWVideoRecordEngine::notExported);
        // The recording is deleted even when the export fails.
        EXPECT_FALSE(fs::exists(recording));
        // Only the blocking file remains, so a failed export leaves no reserved or half-written
        // clip behind.
        EXPECT_EQ(filesIn(folder), std::vector<fs::path>{folder / "blocked"});
    }
}

// The row takes the file's name and the given time, and the place only when one is given. The file
// stays where it is, and clipFile maps the row back to that same path.
TEST_F(RecordEngineTest, AStoredClipIsARowWithItsNamePlaceAndTime) {
    const fs::path folder = IWVideoManagerEngine::getVideoDocument();
    struct Case {
        const char* name;
        std::optional<IWVideoRecordEngine::Place> place;
    };
    const Case cases[] = {
        {"located", IWVideoRecordEngine::Place{30.25, 120.16}},
        {"no position", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path clip = folder / (std::string(c.name) + ".mp4");
        std::ofstream(clip) << "clip";
        // A fixed time, so create_time can be compared exactly.
        const kit::Date at = kit::Date::fromTimeIntervalSince1970(1781503210);
        auto id = IWVideoRecordEngine::storeClip(clip, c.place, at);
        ASSERT_TRUE(id) << id.error();
        auto row = IWVideoManagerEngine().getVideo(*id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->video_name, clip.filename().string());
        EXPECT_EQ(row->create_time, at);
        EXPECT_EQ(row->lat, c.place ? std::optional<double>(c.place->latitude) : std::nullopt);
        EXPECT_EQ(row->lng, c.place ? std::optional<double>(c.place->longitude) : std::nullopt);
        EXPECT_TRUE(fs::exists(clip));
        EXPECT_EQ(IWVideoRecordEngine::clipFile(*row), clip);
    }
}

// A trigger aborting every insert into jv_videos makes the row fail. storeClip must then report
// notStored and delete the file, so no clip remains without its row.
TEST_F(RecordEngineTest, AClipWhoseRowIsRefusedIsRemoved) {
    ASSERT_TRUE(IWDBService::sharedInstance().db()->database().executeStatements(
        "CREATE TRIGGER refuse_clip BEFORE INSERT ON jv_videos "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const fs::path clip = IWVideoManagerEngine::getVideoDocument() / "refused.mp4";
    std::ofstream(clip) << "clip";
    auto id = IWVideoRecordEngine::storeClip(clip, std::nullopt, kit::clock().now());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().code, IWVideoRecordEngine::notStored);
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_FALSE(IWVideoManagerEngine().getLastVideo());
}

TEST_F(RecordEngineTest, StoredClipsComeWithTheirRowsAndCovers) {
    auto engine = IWVideoRecordEngine::create();
    // An empty table gives no cover.
    EXPECT_FALSE(engine->lastClipCover({50, 50}));
    const int64_t older = addEarlierClip("older.mp4", 1781500000);
    const int64_t newer = addEarlierClip("newer.mp4", 1781500100);
    auto cover = engine->lastClipCover({50, 50});
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), (kit::Size{50, 50}));

    auto clip = IWVideoRecordEngine::storedClip(older, {38, 58});
    ASSERT_TRUE(clip.row);
    EXPECT_EQ(clip.row->video_name, "older.mp4");
    ASSERT_TRUE(clip.cover);
    EXPECT_EQ(clip.cover->size(), (kit::Size{38, 58}));
    // A clip whose row went, or whose file did, shows what is left of it.
    auto gone = IWVideoRecordEngine::storedClip(newer + 100, {38, 58});
    // newer + 100 serves as an id that no row holds, so neither row nor cover comes back.
    EXPECT_FALSE(gone.row);
    EXPECT_FALSE(gone.cover);
    fs::remove(IWVideoManagerEngine::getVideoDocument() / "newer.mp4");
    auto fileless = IWVideoRecordEngine::storedClip(newer, {38, 58});
    ASSERT_TRUE(fileless.row);
    // A row whose file was deleted is still found, only without a cover.
    EXPECT_FALSE(fileless.cover);
}

// Each refused start returns false, and the never callback must not run for any of them. Busy
// covers recording, export and place lookup, and ends only once the row is stored.
TEST_F(RecordEngineTest, WithoutARunningSessionOrWhileAClipIsUnderWayNothingStarts) {
    auto engine = IWVideoRecordEngine::create();
    bool told = false;
    auto never = [&](kit::Result<int64_t>) { told = true; };
    EXPECT_FALSE(engine->startRecording({}, never));  // no session yet
    ASSERT_TRUE(engine->buildSession());
    EXPECT_FALSE(engine->startRecording({}, never));  // built, not running
    engine->startRunning();

    bool started = false;
    std::optional<kit::Result<int64_t>> stored;
    ASSERT_TRUE(engine->startRecording({.didStart = [&] { started = true; }, .didStop = nullptr},
                                       [&](kit::Result<int64_t> id) { stored.emplace(id); }));
    EXPECT_TRUE(engine->isBusy());
    EXPECT_FALSE(engine->startRecording({}, never));  // one clip at a time
    ASSERT_TRUE(runUntil([&] { return started; }));
    advance(1s);
    engine->stopRecording();
    // The output finishes writing the file, then the loop delivers the news to the engine, which
    // starts the export.
    engine->captureMovieFileOutput()->waitUntilIdle();
    runUntilIdle();
    EXPECT_TRUE(engine->isBusy());  // exporting
    EXPECT_FALSE(engine->startRecording({}, never));
    // Storing waits on this place answer, which is why the engine was still busy above.
    answerPlace(kit::Coordinate2D{30.25, 120.16});
    ASSERT_TRUE(runUntil([&] { return stored.has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(*stored) << stored->error();
    EXPECT_FALSE(engine->isBusy());
    EXPECT_FALSE(told);
    EXPECT_EQ(IWVideoManagerEngine().getLastVideo()->video_id, **stored);
}

TEST_F(RecordEngineTest, ARecordingWhoseEngineWentIsThrownAwayAndOneThatEndedIsStillStored) {
    // Gone while recording: nobody is told and nothing stays in the temporary folder.
    {
        auto engine = runningEngine();
        bool started = false;
        ASSERT_TRUE(
            engine->startRecording({.didStart = [&] { started = true; }, .didStop = nullptr},
                                   [](kit::Result<int64_t>) { ADD_FAILURE(); }));
        ASSERT_TRUE(runUntil([&] { return started; }));
        advance(1s);
        // The output is kept across the reset so the recording can still be stopped and finished
        // after the engine is gone.
        auto output = engine->captureMovieFileOutput();
        engine.reset();
        output->stopRecording();
        output->waitUntilIdle();
        runUntilIdle();
        EXPECT_TRUE(tmpMovies().empty());
        EXPECT_TRUE(clipFiles().empty());
    }
    // Gone once the recording ended: the clip is exported, located and stored all the same.
    auto engine = runningEngine();
    bool started = false;
    std::optional<kit::Result<int64_t>> stored;
    ASSERT_TRUE(engine->startRecording({.didStart = [&] { started = true; }, .didStop = nullptr},
                                       [&](kit::Result<int64_t> id) { stored.emplace(id); }));
    ASSERT_TRUE(runUntil([&] { return started; }));
    advance(1s);
    engine->stopRecording();
    engine->captureMovieFileOutput()->waitUntilIdle();
    runUntilIdle();  // the news arrives and the export starts
    std::weak_ptr<IWVideoRecordEngine> weak = engine;
    engine.reset();
    // The engine object is really gone, so the rest of the store must go on without it.
    EXPECT_TRUE(weak.expired());
    answerPlace(kit::Coordinate2D{31.23, 121.47});
    ASSERT_TRUE(runUntil([&] { return stored.has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(*stored) << stored->error();
    // The row carries the place answered after the engine went.
    EXPECT_EQ(IWVideoManagerEngine().getVideo(**stored)->lat, 31.23);
    EXPECT_EQ(clipFiles().size(), 1u);
    EXPECT_TRUE(tmpMovies().empty());
}

// Each device turned off gives its own Fault from buildSession, yet a session object exists with
// no input, output or preview layer.
TEST_F(RecordEngineTest, ARefusedDeviceLeavesNothingToRecordWithAndSaysWhich) {
    struct Case {
        const char* name;
        const char* key;
        IWVideoRecordEngine::Fault fault;
    };
    const Case cases[] = {
        {"no back camera", "device.camera.back", IWVideoRecordEngine::noCamera},
        {"camera refused", "device.camera.authorized", IWVideoRecordEngine::cameraRefused},
        {"no microphone", "device.microphone", IWVideoRecordEngine::microphoneRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Setting the key to 0 switches that device off in the simulated device.
        kit::Settings::shared().set(c.key, "0");
        auto engine = IWVideoRecordEngine::create();
        auto layer = engine->buildSession();
        ASSERT_FALSE(layer);
        EXPECT_EQ(layer.error().code, c.fault);
        EXPECT_TRUE(engine->captureSession());  // a session, with nothing to record with
        EXPECT_FALSE(engine->captureDeviceInput());
        EXPECT_FALSE(engine->captureMovieFileOutput());
        EXPECT_FALSE(engine->captureVideoPreviewLayer());
    }
}

}  // namespace
