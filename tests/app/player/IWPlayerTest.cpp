/*
 * Drives IWPlayer through the PlayerTest fixture's simulated clock to check its state machine:
 * which calls change state and post notifications, which addresses go through the resource loader,
 * how a repeated or disposed address reloads, how playback ends, how taps and the application's
 * active/inactive changes pause and resume, and how broken movie files fail. Heard counts the
 * three player notifications posted while it lives, so a test builds it just before the step it
 * measures. loadedPlayer waits until the item's status leaves unknown, so each later step sees an
 * item that is either ready or failed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "PlayerFixture.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "player/IWPlayer.h"
#include "player/IWResourceLoader.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// Counts the three notifications.
struct Heard {
    // Each counter grows by one per notification of its kind, from any sender (nullptr), for as
    // long as this object keeps its observers.
    int state = 0, progress = 0, loaded = 0;
    // The lambdas capture this, so each observer updates this object's own counters.
    kit::ObserverToken a, b, c;
    Heard() {
        auto& center = kit::NotificationCenter::defaultCenter();
        a = center.addObserver(IWPlayerStateChangedNotification, nullptr,
                               [this](auto&) { ++state; });
        b = center.addObserver(IWPlayerProgressChangedNotification, nullptr,
                               [this](auto&) { ++progress; });
        c = center.addObserver(IWPlayerLoadProgressChangedNotification, nullptr,
                               [this](auto&) { ++loaded; });
    }
    int total() const { return state + progress + loaded; }
};

class VideoViewTest : public PlayerTest {
protected:
    // Plays the clip in a 320x240 view and pumps the loop until the item's status is no longer
    // unknown; EXPECT_TRUE only records a timeout, so the player is returned either way.
    std::shared_ptr<IWPlayer> loadedPlayer(const std::filesystem::path& clip) {
        auto player = IWPlayer::create({0, 0, 320, 240});
        player->play(kit::Url::fileUrl(clip.string()));
        EXPECT_TRUE(runUntil(
            [&] { return player->avPlayerItem()->status() != kit::PlayerItem::Status::unknown; }));
        return player;
    }
    // Advances the clock in 100 ms steps; the 1e-9 slack absorbs float drift, so playFor(1.0)
    // stops after ten steps even though ten additions of 0.1 give 0.9999999999999999, not 1.
    void playFor(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1)
            advance(100ms);
    }
};

// On a player that has never played, every control call, and play with no address, must leave it
// in the initial state, with no underlying player and no notifications.
TEST_F(VideoViewTest, ControlsBeforeAnyAddressChangeAndPostNothing) {
    struct Case {
        const char* name;
        void (*act)(IWPlayer&);
    };
    const Case cases[] = {
        {"resume", [](IWPlayer& p) { p.resume(); }},
        {"pause", [](IWPlayer& p) { p.pause(); }},
        {"stop", [](IWPlayer& p) { p.stop(); }},
        {"tap", [](IWPlayer& p) { p.pauseTap(); }},
        {"dispose", [](IWPlayer& p) { p.dispose(); }},
        {"empty address", [](IWPlayer& p) { p.play(std::nullopt); }},
    };
    // A fresh player and a fresh Heard for each case, so counts from one action cannot leak into
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = IWPlayer::create();
        Heard heard;
        c.act(*player);
        EXPECT_EQ(heard.total(), 0);
        EXPECT_EQ(player->state(), IWPlayer::kStateInitial);
        EXPECT_FALSE(player->player());
    }
}

// Streaming is chosen by the address's scheme alone, in either case: a file path or an ftp path
// containing "http" plays directly with loaded progress 1.0, while http and https addresses get a
// resource loader, start at 0.0 loaded, and hand the asset the scheme "streaming".
TEST_F(VideoViewTest, OnlyHttpAndHttpsAddressesAreStreamed) {
    auto clip = makeClip("http-in-name.mp4", 160, 120, 10);
    struct Case {
        const char* name;
        kit::Url url;
        bool streamed;
    };
    const Case cases[] = {
        {"a file whose path holds http", kit::Url::fileUrl(clip.string()), false},
        {"http", mediaUrl("video/x.mp4"), true},
        {"upper-case scheme", *kit::Url::parse("HTTP://127.0.0.1:1/video/x.mp4"), true},
        {"https", *kit::Url::parse("https://127.0.0.1:1/video/x.mp4"), true},
        {"another scheme", *kit::Url::parse("ftp://127.0.0.1/http.mp4"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = IWPlayer::create();
        player->play(c.url);
        EXPECT_EQ(bool(player->resourceLoader()), c.streamed);
        EXPECT_EQ(player->loadedProgress(), c.streamed ? 0.0 : 1.0);
        if (c.streamed) {
            EXPECT_EQ(player->avURLAsset()->url().scheme(), "streaming");
        }
    }
}

// Playing the address already loaded posts nothing and keeps the same item; after dispose the
// state is stopped and the item and address are cleared, and the same address then builds a new
// underlying player.
TEST_F(VideoViewTest, TheSameAddressLoadsOnceUntilDisposed) {
    auto clip = makeClip("a.mp4", 160, 120, 20);
    auto player = loadedPlayer(clip);
    auto item = player->avPlayerItem();
    Heard heard;
    player->play(kit::Url::fileUrl(clip.string()));
    EXPECT_EQ(heard.total(), 0);
    EXPECT_EQ(player->avPlayerItem(), item);
    player->dispose();
    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
    EXPECT_FALSE(player->avPlayerItem());
    EXPECT_FALSE(player->url());
    // Taken from the layer before the replay, so the comparison shows play makes a new player
    // rather than reusing the disposed one.
    auto oldPlayer = player->playerLayer().player();
    player->play(kit::Url::fileUrl(clip.string()));
    EXPECT_TRUE(player->avPlayerItem());
    EXPECT_NE(player->player(), oldPlayer);
}

// The 30-frame clip lasts 3 s; after 1 s of ticks, progress is 1/3, and a local file reports
// itself fully loaded.
TEST_F(VideoViewTest, PlaysOnTheClockAndStopsAtTheEndKeepingItsProgress) {
    auto player = loadedPlayer(makeClip("a.mp4", 160, 120, 30));  // 3 s
    EXPECT_NEAR(player->avPlayerItem()->duration(), 3.0, 1e-6);
    player->resume();
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);
    playFor(1.0);
    EXPECT_NEAR(player->progress(), 1.0 / player->avPlayerItem()->duration(), 1e-6);
    EXPECT_DOUBLE_EQ(player->loadedProgress(), 1.0);
    // Counts only the last 2 s: at least two progress notifications arrive, and the end stops the
    // player with progress held at 1.0 while the item's time returns to 0.
    Heard heard;
    playFor(2.0);
    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
    EXPECT_DOUBLE_EQ(player->progress(), 1.0);
    EXPECT_GE(heard.progress, 2);
    EXPECT_DOUBLE_EQ(player->avPlayerItem()->currentTime(), 0);
}

// Resigning active pauses only a playing view, and becoming active resumes it; a view paused by
// pause() stays paused through the cycle, and with touch pause disabled a tap changes nothing.
TEST_F(VideoViewTest, TapsToggleAndTheAppLifeCyclePausesOnlyAPlayingVideo) {
    auto& app = kit::Application::shared();
    app.becomeActive();
    auto player = loadedPlayer(makeClip("a.mp4", 160, 120, 30));
    player->pauseTap();
    EXPECT_EQ(player->state(), IWPlayer::kStatePaused);  // never started: first tap pauses
    player->pauseTap();
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);
    app.resignActive();
    EXPECT_EQ(player->state(), IWPlayer::kStatePaused);
    app.becomeActive();
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);
    player->pause();
    app.resignActive();
    app.becomeActive();
    EXPECT_EQ(player->state(), IWPlayer::kStatePaused);
    player->setEnableTouchPause(false);
    player->pauseTap();
    EXPECT_EQ(player->state(), IWPlayer::kStatePaused);
}

// The 1 s clip ends within 1.5 s and stops its own view; that item's end must not stop the 5 s
// clip's view.
TEST_F(VideoViewTest, TheEndOfOneItemStopsOnlyItsOwnPlayer) {
    auto shortPlayer = loadedPlayer(makeClip("short.mp4", 160, 120, 10));
    auto longPlayer = loadedPlayer(makeClip("long.mp4", 160, 120, 50));
    shortPlayer->resume();
    longPlayer->resume();
    playFor(1.5);
    EXPECT_EQ(shortPlayer->state(), IWPlayer::kStateStopped);
    EXPECT_EQ(longPlayer->state(), IWPlayer::kStatePlaying);
}

// Each corrupt file still leaves the unknown status, as failed; resuming then stops the player
// with zero progress and zero loaded progress.
TEST_F(VideoViewTest, BrokenMoviesFailTheItemAndStopThePlayer) {
    auto good = readFile(makeClip("good.mp4", 160, 120, 10));
    auto moov = good.find("moov");
    ASSERT_NE(moov, std::string::npos);
    std::string lyingSize = good;
    // Offset moov-4 is the first byte of the size field that comes before the box's type.
    lyingSize[moov - 4] = '\x7f';  // the movie box claims far more than the file holds
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"garbage", std::string(4096, '\x5a')},
        {"cut inside the movie box", good.substr(0, moov + 40)},
        {"a box larger than the file", lyingSize},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A distinct name per case, broken0.mp4 to broken3.mp4, so no case plays an address a
        // previous case loaded.
        auto file = home() / ("broken" + std::to_string(n++) + ".mp4");
        // The temporary stream is flushed and closed at the end of this statement, before
        // loadedPlayer opens the file.
        std::ofstream(file, std::ios::binary) << c.bytes;
        auto player = loadedPlayer(file);
        EXPECT_EQ(player->avPlayerItem()->status(), kit::PlayerItem::Status::failed);
        player->resume();
        advance(100ms);
        EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
        EXPECT_EQ(player->progress(), 0);
        EXPECT_EQ(player->loadedProgress(), 0);
    }
}

}  // namespace
}  // namespace jvtest
