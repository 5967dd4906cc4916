#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "kit/runtime/NotificationCenter.h"
#include "player/IWPlayer.h"
#include "player/IWResourceLoader.h"
#include "player/IWResourceLoadingTask.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using PlayerStream = PlayerTest;

TEST_F(PlayerStream, StreamedVideoBecomesReadyPlaysToTheEndAndLandsInTheCache) {
    auto clip = makeClip("a.mp4", 320, 240, 60);  // 6 s
    auto url = serve("video/a.mp4", clip);
    std::vector<double> progress;
    std::vector<int64_t> states;
    auto player = IWPlayer::create({0, 0, 320, 240});
    auto& center = kit::NotificationCenter::defaultCenter();
    auto p1 = center.addObserver(IWPlayerProgressChangedNotification, nullptr,
                                 [&](auto&) { progress.push_back(player->progress()); });
    auto p2 = center.addObserver(IWPlayerStateChangedNotification, nullptr,
                                 [&](auto&) { states.push_back(player->state()); });
    player->play(url);
    ASSERT_TRUE(player->resourceLoader());
    EXPECT_EQ(player->avURLAsset()->url().scheme(), "streaming");
    ASSERT_TRUE(runUntil(
        [&] { return player->avPlayerItem()->status() != kit::PlayerItem::Status::unknown; }));
    ASSERT_EQ(player->avPlayerItem()->status(), kit::PlayerItem::Status::readyToPlay);
    EXPECT_NEAR(player->avPlayerItem()->duration(), 6.0, 0.15);
    auto tracks = player->avURLAsset()->videoTracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].naturalSize, (kit::Size{320, 240}));

    progress.clear();
    player->resume();
    for (int i = 0; i < 80 && player->state() != IWPlayer::kStateStopped; ++i) {
        runUntil(
            [&] {
                return player->avPlayerItem()->playableEnd() >= player->avPlayerItem()->duration();
            },
            std::chrono::milliseconds(200));
        advance(100ms);
    }
    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
    EXPECT_DOUBLE_EQ(player->progress(), 1.0);
    ASSERT_GE(progress.size(), 6u);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);

    ASSERT_TRUE(runUntil([&] { return IWResourceCache::checkCacheURL(url); }));
    EXPECT_EQ(readFile(IWResourceCache::getCacheFile(url)), readFile(clip));
    EXPECT_TRUE(player->resourceLoader()->cachedFile());
}

// The first download stalls once the movie's header and its first seconds are in; the one retry
// after the timeout is answered as each case says. A failure that is not retried must stop the
// view (state 3, with its notices) rather than leave it "playing" a frozen picture; a server
// that answers the retry's range with the whole video is used from the asked byte on.
TEST_F(PlayerStream, ARetryAnsweredBadlyStopsTheViewAndAWholeAnswerIsUsedFromTheAskedByte) {
    auto clip = makeNoisyClip("faults.mp4", 60);  // 6 s
    const auto size = std::filesystem::file_size(clip);
    ASSERT_GT(size, 400000u);
    const std::string movie = readFile(clip);
    struct Case {
        const char* name;
        jvpeer::PeerScript retryAnswer;
        bool playsToTheEnd;
    };
    jvpeer::PeerScript whole;
    whole.ignoreRange = true;
    jvpeer::PeerScript shifted;
    shifted.rangeShift = -4096;
    jvpeer::PeerScript unsatisfiable;
    unsatisfiable.status = 416;
    unsatisfiable.body = "";
    jvpeer::PeerScript notFound;
    notFound.status = 404;
    notFound.body = "<html><body>404 Not Found</body></html>";
    notFound.contentType = "text/html";
    jvpeer::PeerScript stallsAgain;
    stallsAgain.stallAfterBytes = 20000;
    const Case cases[] = {{"200 with the whole video", whole, true},
                          {"206 at another offset", shifted, false},
                          {"416", unsatisfiable, false},
                          {"404 with a page", notFound, false},
                          {"a stall that outlives the retry", stallsAgain, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScripts();
        const std::string key = "video/fault" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto url = serve(key, clip);
        jvpeer::PeerScript stall;
        stall.stallAfterBytes = 150000;
        stall.times = 1;
        peer.script(path, stall);

        auto player = IWPlayer::create({0, 0, 320, 240});
        std::vector<int64_t> states;
        int progressNotices = 0;
        auto& center = kit::NotificationCenter::defaultCenter();
        auto o1 = center.addObserver(IWPlayerStateChangedNotification, nullptr,
                                     [&](auto&) { states.push_back(player->state()); });
        auto o2 = center.addObserver(IWPlayerProgressChangedNotification, nullptr,
                                     [&](auto&) { ++progressNotices; });
        player->play(url);
        ASSERT_TRUE(runUntil(
            [&] { return player->avPlayerItem()->status() != kit::PlayerItem::Status::unknown; }));
        ASSERT_EQ(player->avPlayerItem()->status(), kit::PlayerItem::Status::readyToPlay);
        player->resume();
        auto task = player->resourceLoader()->loadingTask();
        ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= 150000; }));
        peer.script(path, c.retryAnswer);

        advance(IWResourceLoadingTask::kTimeout);  // plays up to what has come, then times out
        EXPECT_TRUE(task->retryPending());
        EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);  // a retried timeout is no end
        advance(IWResourceLoadingTask::kRetryDelay);
        EXPECT_TRUE(task->once());
        if (c.retryAnswer.stallAfterBytes) {
            ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= 170000; }));
            advance(IWResourceLoadingTask::kTimeout);
        }
        if (c.playsToTheEnd) {
            ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() == size; }));
            for (int i = 0; i < 100 && player->state() == IWPlayer::kStatePlaying; ++i)
                advance(100ms);
            EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
            EXPECT_DOUBLE_EQ(player->progress(), 1.0);
            EXPECT_EQ(player->avPlayerItem()->status(), kit::PlayerItem::Status::readyToPlay);
            EXPECT_EQ(readFile(task->tmpCacheFile()), movie);
            auto requests = peer.requestsTo(path);
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].range, "bytes=150000-" + std::to_string(size - 1));
        } else {
            ASSERT_TRUE(runUntil([&] { return player->state() == IWPlayer::kStateStopped; }));
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states.back(), IWPlayer::kStateStopped);
            EXPECT_GT(progressNotices, 0);
            EXPECT_EQ(player->avPlayerItem()->status(), kit::PlayerItem::Status::failed);
            EXPECT_TRUE(player->avPlayerItem()->error());
            EXPECT_TRUE(player->resourceLoader()->waitForLoadingAry().empty());
            // Stopped for good: more time moves nothing.
            advance(2s);
            EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
        }
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    }
}

// The loader of an earlier remote address stays while the view plays a local file; its
// download failing later is none of the local file's business.
TEST_F(PlayerStream, AnEarlierAddressFailingLeavesTheLocalFilePlaying) {
    auto clip = makeNoisyClip("earlier.mp4", 60);
    const std::string path = "media/public/video/earlier.mp4";
    auto url = serve("video/earlier.mp4", clip);
    jvpeer::PeerScript stall;
    stall.stallAfterBytes = 150000;
    stall.times = 1;
    peer.script(path, stall);
    auto player = IWPlayer::create({0, 0, 320, 240});
    player->play(url);
    auto loader = player->resourceLoader();
    ASSERT_TRUE(runUntil([&] { return loader->loadingTask()->downLoadingOffset() >= 150000; }));
    jvpeer::PeerScript notFound;
    notFound.status = 404;
    notFound.body = "gone";
    peer.script(path, notFound);

    player->play(kit::Url::fileUrl(makeClip("local.mp4", 160, 120, 300).string()));  // 30 s
    ASSERT_EQ(player->resourceLoader(), loader);
    ASSERT_TRUE(runUntil(
        [&] { return player->avPlayerItem()->status() == kit::PlayerItem::Status::readyToPlay; }));
    player->resume();
    advance(IWResourceLoadingTask::kTimeout);
    advance(IWResourceLoadingTask::kRetryDelay);
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(path).size() == 2; }));
    runUntil(
        [&] {
            return loader->waitForLoadingAry().empty() && !loader->loadingTask()->retryPending();
        },
        std::chrono::milliseconds(200));
    advance(1s);
    EXPECT_FALSE(player->hasFailed());
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);
}

}  // namespace
}  // namespace jvtest
