#include <gtest/gtest.h>

#include <cmath>

#include "PlayerFixture.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/Window.h"
#include "player/IWPlayer.h"
#include "player/IWResourceLoader.h"
#include "player/IWResourceLoadingTask.h"
#include "storage/IWResourceCache.h"
#include "tests/support/FragmentedMovie.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

constexpr int kFragmentedFrames = 60;  // 6 s at 10 frames a second, one fragment a second

// Fragmented movies (a movie box with "mvex", then a "moof" and "mdat" per second) streamed
// through the video view, in a window so their pictures are decoded.
class PlayerFragments : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        window = std::make_shared<kit::Window>(kit::Rect{0, 0, 320, 480});
    }
    void TearDown() override {
        window.reset();
        PlayerTest::TearDown();
    }

    std::string movie(const std::string& name, FragmentedMovieForm form,
                      int frames = kFragmentedFrames) {
        auto file = home() / "clips" / name;
        std::filesystem::create_directories(file.parent_path());
        return writeFragmentedMovie(file, frames, form);
    }

    std::shared_ptr<IWPlayer> shown(const kit::Url& url) {
        auto player = IWPlayer::create({0, 0, 64, 48});
        window->addSubview(player);
        player->play(url);
        return player;
    }

    static int shownNumber(const IWPlayer& player) {
        auto frame = player.playerLayer().currentFrame();
        return frame ? readNumber(*frame) : -2;
    }
    static int dueNumber(const IWPlayer& player) {
        const double t = player.avPlayerItem()->currentTime();
        const int frames = static_cast<int>(std::lround(player.avPlayerItem()->duration() * 10));
        return std::min(frames - 1, static_cast<int>(std::floor(t * 10 + 1e-6)));
    }

    // What a viewer saw of one showing.
    struct Watched {
        bool ready = false;
        bool failed = false;
        double duration = 0;      // the item's, once it had played to its end
        double furthest = 0;      // the furthest time the view played to
        int furthestNumber = -1;  // the number of the furthest frame shown
        double progress = 0;      // the view's at its stop
    };

    // Plays the address from its start until the view stops. The clock moves only when what
    // the view waits for is on it (a retry's delay, or playback once the bytes are in and the
    // picture shows the frame due); otherwise the test waits for the next state.
    Watched watch(const kit::Url& url) {
        Watched seen;
        auto player = shown(url);
        auto item = player->avPlayerItem();
        for (int i = 0; i < 20 && item->status() == kit::PlayerItem::Status::unknown; ++i) {
            EXPECT_TRUE(runUntil([&] {
                return item->status() != kit::PlayerItem::Status::unknown || retrying(*player);
            }));
            if (retrying(*player)) advance(IWResourceLoadingTask::kRetryDelay);
        }
        seen.ready = item->status() == kit::PlayerItem::Status::readyToPlay;
        if (seen.ready) player->resume();
        driveToTheEnd(*player, seen);
        return seen;
    }

    static bool retrying(const IWPlayer& player) {
        return player.resourceLoader() && player.resourceLoader()->loadingTask()->retryPending();
    }

    void driveToTheEnd(IWPlayer& player, Watched& seen) {
        auto item = player.avPlayerItem();
        for (int i = 0; i < 400 && player.state() == IWPlayer::kStatePlaying; ++i) {
            const bool moved = runUntil([&] {
                return player.state() != IWPlayer::kStatePlaying || retrying(player) ||
                       (item->playableEnd() > item->currentTime() + 1e-9 &&
                        shownNumber(player) == dueNumber(player)) ||
                       (item->isPlaybackLikelyToKeepUp() &&
                        item->currentTime() >= item->duration() - 1e-9);
            });
            EXPECT_TRUE(moved) << "left playing at " << item->currentTime() << " s of "
                               << item->duration();
            if (!moved || player.state() != IWPlayer::kStatePlaying) break;
            if (item->currentTime() >= seen.furthest) {
                seen.furthest = item->currentTime();
                seen.furthestNumber = shownNumber(player);
            }
            seen.duration = item->duration();
            advance(retrying(player) ? IWResourceLoadingTask::kRetryDelay : kit::Duration(100ms));
        }
        EXPECT_NE(player.state(), IWPlayer::kStatePlaying);
        seen.failed = player.hasFailed();
        seen.progress = player.progress();
        player.removeFromSuperview();
    }

    std::vector<std::string> rangesAskedFor(const std::string& path) {
        std::vector<std::string> ranges;
        for (const auto& r : peer.requestsTo(path))
            ranges.push_back(r.range.value_or(""));
        return ranges;
    }

    std::shared_ptr<kit::Window> window;
};

// A fragmented movie watched whole, twice: each time it plays its six seconds to the last frame
// and stops at its end, wherever its duration comes from (the fragment duration, or the
// fragments themselves as they are read). A movie that came with its length, or whose boxes
// prove its end, is in the cache after the first showing.
TEST_F(PlayerFragments, AFragmentedMovieWatchedWholeTwicePlaysToItsEndBothTimes) {
    struct Case {
        const char* name;
        FragmentedMovieForm form;
        bool withoutLength;
        bool cached;
    };
    const Case cases[] = {
        {"index and duration, with a length", {true, true}, false, true},
        {"neither index nor duration, with a length", {false, false}, false, true},
        {"index and duration, without a length", {true, true}, true, true},
        {"duration only, without a length", {false, true}, true, true},
        {"index only, without a length", {true, false}, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScripts();
        const std::string key = "video/fragments" + std::to_string(n++) + ".mp4";
        const std::string bytes = movie(key, c.form);
        auto url = serve(key, home() / "clips" / key);
        if (c.withoutLength) {
            jvpeer::PeerScript script;
            script.withoutLength = true;
            peer.script("media/public/" + key, script);
        }
        for (int showing = 1; showing <= 2; ++showing) {
            SCOPED_TRACE(showing);
            const Watched seen = watch(url);
            EXPECT_TRUE(seen.ready);
            EXPECT_FALSE(seen.failed);
            EXPECT_NEAR(seen.duration, 6.0, 1e-6);
            EXPECT_NEAR(seen.furthest, 6.0, 0.15);
            EXPECT_EQ(seen.furthestNumber, kFragmentedFrames - 1);
            EXPECT_DOUBLE_EQ(seen.progress, 1.0);
            ASSERT_TRUE(runUntil([&] { return IWResourceCache::checkCacheURL(url) == c.cached; }));
        }
        EXPECT_EQ(readFile(IWResourceCache::getCacheFile(url)), bytes);
    }
}

// A fragmented movie file on disk (a recorded clip, say) is read to its end when it is opened:
// it plays its whole length, whether or not its header gives the fragment duration.
TEST_F(PlayerFragments, AFragmentedFileOnDiskPlaysToItsEnd) {
    for (FragmentedMovieForm form :
         {FragmentedMovieForm{true, true}, FragmentedMovieForm{false, false}}) {
        SCOPED_TRACE(form.fragmentDuration);
        const std::string name = form.fragmentDuration ? "file-mehd.mp4" : "file-plain.mp4";
        movie(name, form);
        const Watched seen = watch(kit::Url::fileUrl((home() / "clips" / name).string()));
        EXPECT_TRUE(seen.ready);
        EXPECT_FALSE(seen.failed);
        EXPECT_NEAR(seen.duration, 6.0, 1e-6);
        EXPECT_EQ(seen.furthestNumber, kFragmentedFrames - 1);
        EXPECT_DOUBLE_EQ(seen.progress, 1.0);
    }
}

// Without the fragment duration, a streamed fragmented movie is as long as the fragments that
// have come. Its download stalls after the second of its six fragments: the view shows those two
// seconds and waits at their last frame, still playing, instead of taking them for the end; once
// the retry brings the rest, the duration grows with it and the movie plays on to its end.
TEST_F(PlayerFragments, WithoutItsDurationAMovieGrowsAsItsFragmentsCome) {
    const std::string key = "video/growing.mp4";
    const std::string bytes = movie(key, {false, false});
    std::vector<size_t> fragmentEnds;
    for (const auto& b : topLevelBoxes(bytes))
        if (b.type == "mdat") fragmentEnds.push_back(b.end);
    ASSERT_EQ(fragmentEnds.size(), 6u);
    auto url = serve(key, home() / "clips" / key);
    jvpeer::PeerScript stall;
    stall.stallAfterBytes = fragmentEnds[1];
    stall.times = 1;
    peer.script("media/public/" + key, stall);

    auto player = shown(url);
    auto item = player->avPlayerItem();
    ASSERT_TRUE(runUntil([&] {
        return item->status() == kit::PlayerItem::Status::readyToPlay &&
               std::abs(item->duration() - 2.0) < 1e-9;
    })) << item->duration();
    player->resume();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(runUntil([&] {
            return item->currentTime() >= item->duration() - 1e-9 ||
                   shownNumber(*player) == dueNumber(*player);
        })) << item->currentTime()
            << " s, frame " << shownNumber(*player) << " shown";
        advance(100ms);
    }
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);
    // Held at the last frame that came (shown from 1.9 s), or the end of those two seconds.
    EXPECT_GE(item->currentTime(), 1.9 - 1e-9);
    EXPECT_LE(item->currentTime(), 2.0);
    EXPECT_DOUBLE_EQ(item->duration(), 2.0);
    EXPECT_FALSE(item->isPlaybackLikelyToKeepUp());
    EXPECT_TRUE(runUntil([&] { return shownNumber(*player) == 19; }));

    // The stalled transfer gives up, and its retry (a second later) asks for the rest.
    advance(IWResourceLoadingTask::kTimeout);
    if (retrying(*player)) advance(IWResourceLoadingTask::kRetryDelay);
    EXPECT_TRUE(player->resourceLoader()->loadingTask()->once());
    Watched seen;
    driveToTheEnd(*player, seen);
    EXPECT_FALSE(seen.failed);
    EXPECT_NEAR(seen.duration, 6.0, 1e-6);
    EXPECT_EQ(seen.furthestNumber, kFragmentedFrames - 1);
    EXPECT_DOUBLE_EQ(seen.progress, 1.0);
}

// A jump in a streamed fragmented movie, ahead and back, shows the frame due there, and the
// movie then plays on from it to its end.
TEST_F(PlayerFragments, AJumpInAStreamedFragmentedMovieShowsTheFrameThere) {
    for (FragmentedMovieForm form :
         {FragmentedMovieForm{true, true}, FragmentedMovieForm{false, false}}) {
        SCOPED_TRACE(form.fragmentDuration);
        const std::string key = form.fragmentDuration ? "video/jump-mehd.mp4" : "video/jump.mp4";
        movie(key, form);
        auto player = shown(serve(key, home() / "clips" / key));
        auto item = player->avPlayerItem();
        ASSERT_TRUE(runUntil([&] {
            return item->status() == kit::PlayerItem::Status::readyToPlay &&
                   shownNumber(*player) == 0 && std::abs(item->duration() - 6.0) < 1e-9;
        }));
        for (double to : {4.55, 1.25, 5.35}) {
            SCOPED_TRACE(to);
            player->player()->seekTo(to);
            EXPECT_TRUE(runUntil([&] { return shownNumber(*player) == dueNumber(*player); }))
                << shownNumber(*player) << " shown, " << dueNumber(*player) << " due";
            EXPECT_EQ(dueNumber(*player), static_cast<int>(to * 10));
        }
        player->resume();
        Watched seen;
        driveToTheEnd(*player, seen);
        EXPECT_FALSE(seen.failed);
        EXPECT_EQ(seen.furthestNumber, kFragmentedFrames - 1);
        EXPECT_DOUBLE_EQ(seen.progress, 1.0);
    }
}

// A fragmented movie answered without a length and cut at the end of a fragment spans its bytes
// box by box like a whole movie. It is never taken for the whole: the rest is asked for from
// where the bytes stop, and the movie plays its whole length, uncached, when the rest comes; a
// movie whose own boxes do not prove its end plays whole when the server refuses to go past its
// last byte without saying the length, and is not cached.
TEST_F(PlayerFragments, AFragmentedMovieCutBetweenFragmentsIsNeverCachedAsWhole) {
    const std::string bytes = movie("cut.mp4", {true, true});
    const std::string unproven = movie("unproven.mp4", {false, false});
    std::vector<size_t> fragmentEnds;
    for (const auto& b : topLevelBoxes(bytes))
        if (b.type == "mdat") fragmentEnds.push_back(b.end);
    ASSERT_EQ(fragmentEnds.size(), 6u);
    struct Case {
        const char* name;
        const std::string* movie;
        std::optional<uint64_t> cut;
        int times;
        bool plays;
    };
    const Case cases[] = {
        {"cut after the second fragment once", &bytes, fragmentEnds[1], 1, true},
        {"cut after the fifth fragment once", &bytes, fragmentEnds[4], 1, true},
        {"cut after the second fragment every time", &bytes, fragmentEnds[1], -1, false},
        {"whole, its end not proven by its boxes", &unproven, std::nullopt, -1, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScripts();
        const std::string key = "video/cut" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto url = serveBytes(key, std::vector<uint8_t>(c.movie->begin(), c.movie->end()));
        jvpeer::PeerScript script;
        script.withoutLength = true;
        script.closeAfterBytes = c.cut;
        script.times = c.times;
        peer.script(path, script);

        const Watched seen = watch(url);
        if (c.plays) {
            EXPECT_FALSE(seen.failed);
            EXPECT_NEAR(seen.duration, 6.0, 1e-6);
            EXPECT_EQ(seen.furthestNumber, kFragmentedFrames - 1);
            EXPECT_DOUBLE_EQ(seen.progress, 1.0);
        } else if (c.cut) {
            EXPECT_TRUE(seen.failed);
        }
        const uint64_t askedFrom = c.cut ? *c.cut : c.movie->size();
        const std::vector<std::string> expected{"", "bytes=" + std::to_string(askedFrom) + "-"};
        EXPECT_EQ(rangesAskedFor(path), expected);
        // Whatever the view did, the cache holds no part of the movie as its whole.
        advance(2s);
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    }
}

}  // namespace
}  // namespace jvtest
