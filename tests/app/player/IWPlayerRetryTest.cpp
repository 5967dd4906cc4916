#include <gtest/gtest.h>

#include "MovieBytes.h"
#include "StreamFixture.h"
#include "kit/base/Settings.h"
#include "player/IWResourceLoader.h"
#include "player/IWResourceLoadingTask.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// The first download stalls and times out; while its retry waits for its delay, the viewer
// jumps far ahead, and the download restarted there brings every byte to the end. The old
// retry is gone with the transfer it was for: the view plays to its end, and no request asks
// for bytes from the video's end on.
TEST_F(PlayerStream, ASeekDuringTheRetrysDelayLeavesTheViewPlayingToItsEnd) {
    auto clip = makeNoisyClip("seekretry.mp4", 100);  // 10 s
    const uint64_t size = std::filesystem::file_size(clip);
    ASSERT_GT(size, 900000u);
    const std::string key = "video/seekretry.mp4";
    const std::string path = "media/public/" + key;
    auto player = IWPlayer::create({0, 0, 320, 240});
    Watched watched(player);
    ASSERT_NO_FATAL_FAILURE(playStalled(*player, key, clip));
    auto task = player->resourceLoader()->loadingTask();
    advance(IWResourceLoadingTask::kTimeout);  // plays up to what has come, then times out
    ASSERT_TRUE(task->retryPending());
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);

    player->player()->seekTo(8.0);
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(path).size() >= 2; }));
    const uint64_t restart = task->offset();
    EXPECT_GT(restart, kStalledAt + IWResourceLoader::kLookAheadBytes);
    ASSERT_TRUE(runUntil([&] { return task->offset() + task->downLoadingOffset() == size; }));
    EXPECT_FALSE(task->retryPending());
    driveToTheEnd(*player, watched.clockSteps);

    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
    auto error = player->avPlayerItem()->error();
    EXPECT_FALSE(player->hasFailed()) << (error ? error->description : "");
    EXPECT_DOUBLE_EQ(player->progress(), 1.0);
    EXPECT_FALSE(task->once()) << "the superseded retry went out";
    for (const auto& r : peer.requestsTo(path)) {
        if (!r.range) continue;
        const uint64_t from = std::stoull(r.range->substr(6));
        EXPECT_LT(from, size) << *r.range;
    }
}

// A video sent without a length and longer than the limit set: the view stops failed with the
// limit's text, and no byte of it stays on disk.
TEST_F(PlayerStream, AVideoWithoutALengthPastTheLimitFailsTheView) {
    auto clip = makeNoisyClip("toolong.mp4", 60);  // 6 s
    const uint64_t size = std::filesystem::file_size(clip);
    kit::Settings::shared().set("video.maxBytes", std::to_string(size / 4));
    const std::string key = "video/toolong.mp4";
    auto url = serve(key, clip);
    jvpeer::PeerScript noLength;
    noLength.withoutLength = true;
    peer.script("media/public/" + key, noLength);
    auto player = IWPlayer::create({0, 0, 320, 240});
    Watched watched(player);
    player->play(url);
    auto task = player->resourceLoader()->loadingTask();
    ASSERT_TRUE(runUntil([&] { return player->state() == IWPlayer::kStateStopped; }));
    ASSERT_TRUE(player->hasFailed());
    EXPECT_EQ(player->avPlayerItem()->error()->description, "视频的长度超出上限");
    ASSERT_FALSE(watched.states.empty());
    EXPECT_EQ(watched.states.back(), IWPlayer::kStateStopped);
    EXPECT_FALSE(std::filesystem::exists(task->tmpCacheFile()));
    EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    advance(2s);
    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
}

// A whole movie whose last box runs to the end of the file, sent without a length: neither HTTP
// nor its boxes tell where it ends, so the end of the transfer is asked beyond, and the server's
// 416 says it ends there. The view plays it to its end; as that 416 gives no total either, nothing
// proves the end, and the movie is not cached.
TEST_F(PlayerStream, AMovieRunningToTheEndWithoutALengthPlaysToItsEnd) {
    const std::string movie = withMediaDataToTheEnd(readFile(makeNoisyClip("toend.mp4", 60)));
    const std::string key = "video/toend.mp4";
    const std::string path = "media/public/" + key;
    auto url = serveBytes(key, std::vector<uint8_t>(movie.begin(), movie.end()));
    jvpeer::PeerScript noLength;
    noLength.withoutLength = true;
    peer.script(path, noLength);
    auto player = IWPlayer::create({0, 0, 320, 240});
    Watched watched(player);
    player->play(url);
    auto task = player->resourceLoader()->loadingTask();
    auto item = player->avPlayerItem();
    ASSERT_TRUE(runUntil([&] { return task->retryPending(); }));
    advance(IWResourceLoadingTask::kRetryDelay);
    ASSERT_TRUE(runUntil([&] {
        return item->status() != kit::PlayerItem::Status::unknown ||
               player->state() == IWPlayer::kStateStopped;
    }));
    ASSERT_EQ(item->status(), kit::PlayerItem::Status::readyToPlay);
    EXPECT_NEAR(item->duration(), 6.0, 0.15);
    player->resume();
    driveToTheEnd(*player, watched.clockSteps);

    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
    EXPECT_FALSE(player->hasFailed());
    EXPECT_DOUBLE_EQ(player->progress(), 1.0);
    std::vector<std::string> ranges;
    for (const auto& r : peer.requestsTo(path))
        ranges.push_back(r.range.value_or(""));
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[1], "bytes=" + std::to_string(movie.size()) + "-");
    EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
}

}  // namespace
}  // namespace jvtest
