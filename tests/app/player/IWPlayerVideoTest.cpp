/*
 * Checks the pictures a windowed IWPlayer shows against the frame its item's clock says is due,
 * using a generated movie whose frames carry their own numbers, which readNumber recovers. SetUp
 * writes that 40-frame, 10 fps movie and makes a window; shown attaches a view, plays an address
 * and waits for the item's status; settles pumps the loop until the displayed number equals
 * dueNumber. The tests compare a file with a streamed copy step by step, then cover a host that
 * stops sending partway, undecodable and truncated movies, and decoding only while in a window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "PlayerFixture.h"
#include "kit/ui/Window.h"
#include "player/IWPlayer.h"
#include "tests/support/NumberedMovie.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// Must match what writeNumberedMovie is given, since dueNumber derives the expected frame from
// these; the movie lasts 40 / 10 = 4 s.
constexpr int kFps = 10;
constexpr int kFrames = 40;

class PlayerVideoTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        window = std::make_shared<kit::Window>(kit::Rect{0, 0, 320, 480});
        movie = home() / "clips" / "numbered.mp4";
        writeNumberedMovie(movie, 160, 120, kFps, kFrames);
    }
    void TearDown() override {
        window.reset();
        PlayerTest::TearDown();
    }

    // A video view in the window, loaded with the address, its item ready (or failed already).
    std::shared_ptr<IWPlayer> shown(const kit::Url& url, double top) {
        auto player = IWPlayer::create({0, top, 160, 120});
        window->addSubview(player);
        player->play(url);
        EXPECT_TRUE(runUntil(
            [&] { return player->avPlayerItem()->status() != kit::PlayerItem::Status::unknown; }));
        return player;
    }

    // -2 while the layer has no frame, a value neither a real frame number nor dueNumber can take,
    // so settles keeps waiting.
    static int shownNumber(const IWPlayer& player) {
        auto frame = player.playerLayer().currentFrame();
        return frame ? readNumber(*frame) : -2;
    }
    // The frame due at the item's time is floor(t * 10), clamped to 39; the 1e-6 lets a time a
    // hair under a frame boundary count as the next frame, and at the end t = 4.0 gives 40,
    // clamped to 39.
    static int dueNumber(const IWPlayer& player) {
        const double t = player.avPlayerItem()->currentTime();
        return std::min(kFrames - 1, static_cast<int>(std::floor(t * kFps + 1e-6)));
    }
    // False means the picture never caught up with the clock within runUntil's limit.
    bool settles(const IWPlayer& player) {
        return runUntil([&] { return shownNumber(player) == dueNumber(player); });
    }

    std::shared_ptr<kit::Window> window;
    std::filesystem::path movie;
};

// A file and a streamed copy of the same movie, in views at y 0 and 200, must match in time and
// picture after each play, pause and seek step, and both stop at the end back on frame 0.
TEST_F(PlayerVideoTest, AStreamedMovieShowsTheSameFramesAsTheFile) {
    auto file = shown(kit::Url::fileUrl(movie.string()), 0);
    auto stream = shown(serve("video/numbered.mp4", movie), 200);
    ASSERT_TRUE(stream->resourceLoader());
    ASSERT_EQ(stream->avPlayerItem()->status(), kit::PlayerItem::Status::readyToPlay);
    // Both show their first frame before playing; the stream's bytes come through the loader.
    ASSERT_TRUE(settles(*file));
    ASSERT_TRUE(settles(*stream));
    EXPECT_EQ(shownNumber(*stream), 0);
    // Waits until the loader has delivered bytes through the whole duration, so missing bytes
    // cannot hold back the later steps and keeping up can be expected.
    ASSERT_TRUE(runUntil([&] {
        return stream->avPlayerItem()->playableEnd() >= stream->avPlayerItem()->duration();
    }));

    struct Step {
        const char* name;
        std::function<void(IWPlayer&)> act;
    };
    // The steps build on each other, each applied to both views and followed by 700 ms: after the
    // first two the time is 1.4 s (frame 14), the pause holds it, and the seeks land on 3.25 s
    // (frame 32) and 0.45 s (frame 4).
    const Step steps[] = {
        {"playing 0.7 s", [&](IWPlayer& p) { p.resume(); }},
        {"another 0.7 s", [](IWPlayer&) {}},
        {"paused", [](IWPlayer& p) { p.pause(); }},
        {"sought forward", [](IWPlayer& p) { p.player()->seekTo(3.25); }},
        {"sought back", [](IWPlayer& p) { p.player()->seekTo(0.45); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(*file);
        step.act(*stream);
        advance(700ms);
        ASSERT_TRUE(settles(*file));
        ASSERT_TRUE(settles(*stream));
        EXPECT_DOUBLE_EQ(stream->avPlayerItem()->currentTime(),
                         file->avPlayerItem()->currentTime());
        EXPECT_EQ(shownNumber(*stream), shownNumber(*file));
        EXPECT_TRUE(stream->avPlayerItem()->isPlaybackLikelyToKeepUp());
    }
    // The end of the item stops the view, which goes back to the start as its stop does.
    file->resume();
    stream->resume();
    // Five seconds is more than the 4 s movie from any position, so both views reach the end.
    advance(5s);
    EXPECT_EQ(stream->state(), IWPlayer::kStateStopped);
    ASSERT_TRUE(settles(*stream));
    EXPECT_EQ(shownNumber(*stream), 0);
}

// With the host pausing for 30 s partway through the bytes, playback must hold its clock at the
// newest decoded frame rather than run past frames that have not arrived.
TEST_F(PlayerVideoTest, WhereTheNextFramesBytesHaveNotComeThePictureAndTheClockWait) {
    // The host sends the movie up to the middle of frame 16's bytes, then nothing more.
    const auto bytes = readFile(movie);
    jvpeer::PeerScript stall;
    stall.stallAfterBytes = bytes.size() * 16 / kFrames;
    stall.stallSeconds = 30;
    auto url = serve("video/stalling.mp4", movie);
    peer.script("media/public/video/stalling.mp4", stall);

    auto stream = shown(url, 0);
    stream->resume();
    // The clock moves a heartbeat at a time once the picture has caught up with it, so the
    // decoding never has to keep pace with the clock.
    for (int i = 0; i < 40; ++i) {
        advance(100ms);
        ASSERT_TRUE(settles(*stream)) << "after " << i + 1 << " heartbeats";
    }
    auto item = stream->avPlayerItem();
    EXPECT_EQ(stream->state(), IWPlayer::kStatePlaying);
    // Forty heartbeats would take an unhindered clock to 4 s; a time under 2.5 s shows it was held
    // where the bytes stopped.
    EXPECT_LT(item->currentTime(), 2.5) << "the clock did not run on over missing frames";
    EXPECT_FALSE(item->isPlaybackLikelyToKeepUp());
    ASSERT_TRUE(item->decoder());
    EXPECT_TRUE(item->decoder()->isWaitingForBytes());
    // The clock must equal the decoder's newest decoded time exactly, not merely come near it.
    EXPECT_DOUBLE_EQ(item->currentTime(), item->decoder()->decodedUpTo())
        << "held at the newest frame that came";
    ASSERT_TRUE(settles(*stream));
    EXPECT_GT(shownNumber(*stream), 3) << "what did come is shown";

    // A clock that runs on changes nothing while the bytes stay away.
    const double held = item->currentTime();
    const int heldFrame = shownNumber(*stream);
    advance(2s);
    runUntilIdle();
    EXPECT_DOUBLE_EQ(item->currentTime(), held);
    EXPECT_EQ(shownNumber(*stream), heldFrame);
}

// Undecodable pixel data and a file cut at 60%, each played from disk and streamed, must end in a
// stopped view and a failed item whose error text holds the case's fragment; noise shows no frame,
// while the cut shows the frames before it and keeps the last.
TEST_F(PlayerVideoTest, AMovieThatCannotBeShownStopsTheViewWithItsError) {
    const auto whole = readFile(movie);
    const auto mdat = whole.find("mdat");
    ASSERT_NE(mdat, std::string::npos);
    auto noise = whole;
    // Overwrites everything after the "mdat" type with a pattern that varies with position,
    // leaving every byte before it intact.
    for (size_t i = mdat + 4; i < noise.size(); ++i)
        noise[i] = static_cast<char>(0x5A ^ (i * 131));
    struct Case {
        const char* name;
        std::string bytes;
        bool streamed;
        const char* says;  // part of the error's text
        int lastFrame;     // -1: none shows
    };
    const Case cases[] = {
        {"pictures of noise, from a file", noise, false, "没有一帧能解码", -1},
        {"pictures of noise, streamed", noise, true, "没有一帧能解码", -1},
        {"cut after 60%, from a file", whole.substr(0, whole.size() * 6 / 10), false, "中断", 0},
        {"cut after 60%, streamed", whole.substr(0, whole.size() * 6 / 10), true, "中断", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto name = "broken" + std::to_string(n++) + ".mp4";
        const auto file = home() / "clips" / name;
        {
            std::ofstream out(file, std::ios::binary);
            out << c.bytes;
        }
        // Each case writes its own file name, so no two cases share an address, whether served or
        // from a file.
        auto url = c.streamed ? serve("video/" + name, file) : kit::Url::fileUrl(file.string());
        auto player = shown(url, 0);
        player->resume();
        // A heartbeat at a time, each once the picture has caught up or the item has failed.
        for (int i = 0; i < 60 && player->state() == IWPlayer::kStatePlaying; ++i) {
            advance(100ms);
            ASSERT_TRUE(runUntil([&] {
                return player->avPlayerItem()->status() == kit::PlayerItem::Status::failed ||
                       shownNumber(*player) == dueNumber(*player);
            })) << "after "
                << i + 1 << " heartbeats";
        }
        EXPECT_EQ(player->state(), IWPlayer::kStateStopped) << "never a frozen \"playing\"";
        auto item = player->avPlayerItem();
        ASSERT_EQ(item->status(), kit::PlayerItem::Status::failed);
        ASSERT_TRUE(item->error());
        EXPECT_NE(item->error()->description.find(c.says), std::string::npos)
            << item->error()->description;
        if (c.lastFrame < 0) {
            EXPECT_FALSE(player->playerLayer().isReadyForDisplay());
        } else {
            // The frames up to the cut were shown; the last of them stays.
            EXPECT_GT(shownNumber(*player), 10);
            EXPECT_LT(shownNumber(*player), kFrames * 6 / 10 + 1);
        }
        // Removed from the window before the next case adds its own view at the same place.
        player->removeFromSuperview();
    }
}

// A playing view outside a window decodes nothing, though its clock runs; added to the window, it
// decodes from the current time, so after 0.5 s it shows frame 5, and dispose stops the decoding
// before it returns.
TEST_F(PlayerVideoTest, AViewOutsideAWindowDecodesNothingAndDisposeStopsTheWorker) {
    auto player = IWPlayer::create({0, 0, 160, 120});
    player->play(kit::Url::fileUrl(movie.string()));
    ASSERT_TRUE(runUntil(
        [&] { return player->avPlayerItem()->status() == kit::PlayerItem::Status::readyToPlay; }));
    player->resume();
    advance(500ms);
    EXPECT_FALSE(player->avPlayerItem()->isDecoding());
    window->addSubview(player);
    // Held here because dispose clears the view's item, and the check after dispose still needs
    // it.
    auto item = player->avPlayerItem();
    EXPECT_TRUE(item->isDecoding());
    ASSERT_TRUE(settles(*player));
    EXPECT_EQ(shownNumber(*player), 5);
    player->dispose();
    EXPECT_FALSE(item->isDecoding()) << "the worker stops at once";
}

}  // namespace
}  // namespace jvtest
