#include <gtest/gtest.h>

#include "StreamFixture.h"
#include "player/IWResourceLoader.h"
#include "player/IWResourceLoadingTask.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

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
        const std::string key = "video/fault" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto player = IWPlayer::create({0, 0, 320, 240});
        Watched watched(player);
        ASSERT_NO_FATAL_FAILURE(playStalled(*player, key, clip));
        auto url = mediaUrl(key);
        auto task = player->resourceLoader()->loadingTask();
        peer.script(path, c.retryAnswer);

        advance(IWResourceLoadingTask::kTimeout);  // plays up to what has come, then times out
        EXPECT_TRUE(task->retryPending());
        EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);  // a retried timeout is no end
        advance(IWResourceLoadingTask::kRetryDelay);
        EXPECT_TRUE(task->once());
        if (c.retryAnswer.stallAfterBytes) {
            ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= kStalledAt + 20000; }));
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
            EXPECT_EQ(requests[1].range,
                      "bytes=" + std::to_string(kStalledAt) + "-" + std::to_string(size - 1));
        } else {
            ASSERT_TRUE(runUntil([&] { return player->state() == IWPlayer::kStateStopped; }));
            ASSERT_FALSE(watched.states.empty());
            EXPECT_EQ(watched.states.back(), IWPlayer::kStateStopped);
            EXPECT_GT(watched.progressNotices, 0);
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

// A video answered without a length, ended by the server closing the connection. Bytes that stop
// short of what the movie's boxes span are never taken for the whole video: the rest is asked
// for again from where they stop, and when that answer is cut as well the view stops failed.
TEST_F(PlayerStream, AVideoWithoutALengthIsCachedOnlyWhenItCameWhole) {
    auto clip = makeNoisyClip("nolength.mp4", 60);  // 6 s
    const std::string movie = readFile(clip);
    const uint64_t cut = 200000;
    ASSERT_GT(movie.size(), 2 * cut + 100000);
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
        bool plays;
        bool cached;
        std::vector<std::string> ranges;  // of the requests, in order ("" for none)
    };
    jvpeer::PeerScript whole;
    whole.withoutLength = true;
    jvpeer::PeerScript cutOnce = whole;
    cutOnce.closeAfterBytes = cut;
    cutOnce.times = 1;
    jvpeer::PeerScript cutAlways = whole;
    cutAlways.closeAfterBytes = cut;
    const std::string rest = "bytes=" + std::to_string(cut) + "-";
    const Case cases[] = {
        {"whole", whole, true, true, {""}},
        {"cut once, the rest asked for again", cutOnce, true, false, {"", rest}},
        {"cut every time", cutAlways, false, false, {"", rest}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScripts();
        const std::string key = "video/nolength" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto url = serve(key, clip);
        peer.script(path, c.script);

        auto player = IWPlayer::create({0, 0, 320, 240});
        Watched watched(player);
        player->play(url);
        auto task = player->resourceLoader()->loadingTask();
        auto item = player->avPlayerItem();
        // The player learns the length only from the download: the first answer's end, or the
        // answer to the retry.
        ASSERT_TRUE(runUntil([&] {
            return item->status() != kit::PlayerItem::Status::unknown || task->retryPending();
        }));
        if (task->retryPending()) advance(IWResourceLoadingTask::kRetryDelay);
        ASSERT_TRUE(runUntil([&] {
            return item->status() != kit::PlayerItem::Status::unknown ||
                   player->state() == IWPlayer::kStateStopped;
        }));
        if (item->status() == kit::PlayerItem::Status::readyToPlay) {
            player->resume();
            driveToTheEnd(*player, watched.clockSteps);
        }
        EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
        ASSERT_FALSE(watched.states.empty());
        EXPECT_EQ(watched.states.back(), IWPlayer::kStateStopped);
        EXPECT_GT(watched.progressNotices, 0);
        EXPECT_EQ(player->hasFailed(), !c.plays);
        if (c.plays) {
            EXPECT_DOUBLE_EQ(player->progress(), 1.0);
            ASSERT_TRUE(runUntil([&] {
                return task->downLoadingOffset() == movie.size() ||
                       player->resourceLoader()->cachedFile();
            }));
        } else {
            EXPECT_TRUE(item->error());
            EXPECT_TRUE(player->resourceLoader()->waitForLoadingAry().empty());
            advance(std::chrono::seconds(2));
            EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
        }
        EXPECT_EQ(IWResourceCache::checkCacheURL(url), c.cached);
        if (c.cached) {
            EXPECT_TRUE(readFile(IWResourceCache::getCacheFile(url)) == movie);
        } else if (c.plays) {
            // The rest was appended where the cut bytes end.
            EXPECT_TRUE(readFile(task->tmpCacheFile()) == movie);
        }
        std::vector<std::string> ranges;
        for (const auto& r : peer.requestsTo(path))
            ranges.push_back(r.range.value_or(""));
        EXPECT_EQ(ranges, c.ranges);
    }
}

// A jump far ahead restarts the download there, and the server's 206 for it goes wrong as each
// case says. An answer that ends short of the range it announced gets the one retry for the
// missing bytes; when that is cut too, or the answer announces an absurd total, the view stops
// failed with its notices. It is never left playing at a frozen time.
TEST_F(PlayerStream, APartEndingShortOrAnnouncingAnAbsurdTotalNeverFreezesTheView) {
    auto clip = makeNoisyClip("parts.mp4", 100);  // 10 s
    const std::string movie = readFile(clip);
    const uint64_t size = movie.size();
    ASSERT_GT(size, 900000u);
    const uint64_t partCut = 100000;
    struct Case {
        const char* name;
        jvpeer::PeerScript restartAnswer;
        bool plays;
        bool retried;     // a third request asks for the bytes after the cut
        bool onTheClock;  // the failure waits for no clock: it comes with the answer
    };
    jvpeer::PeerScript fine;
    jvpeer::PeerScript shortOnce;
    shortOnce.partCutAfterBytes = partCut;
    shortOnce.times = 1;
    jvpeer::PeerScript shortAlways;
    shortAlways.partCutAfterBytes = partCut;
    jvpeer::PeerScript closedAlways;
    closedAlways.withoutLength = true;
    closedAlways.closeAfterBytes = partCut;
    jvpeer::PeerScript absurd;
    absurd.announcedTotal = 1ull << 40;
    const Case cases[] = {
        {"a whole part", fine, true, false, true},
        {"short once, with its own length", shortOnce, true, true, true},
        {"short every time, with its own length", shortAlways, false, true, true},
        {"closed early every time, without a length", closedAlways, false, true, true},
        {"an absurd total", absurd, false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "video/part" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto player = IWPlayer::create({0, 0, 320, 240});
        Watched watched(player);
        ASSERT_NO_FATAL_FAILURE(playStalled(*player, key, clip));
        auto url = mediaUrl(key);
        auto item = player->avPlayerItem();
        auto task = player->resourceLoader()->loadingTask();
        peer.script(path, c.restartAnswer);
        player->player()->seekTo(8.0);
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(path).size() >= 2; }));
        const uint64_t restart = task->offset();
        EXPECT_GT(restart, kStalledAt + IWResourceLoader::kLookAheadBytes);
        driveToTheEnd(*player, watched.clockSteps);

        EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
        ASSERT_FALSE(watched.states.empty());
        EXPECT_EQ(watched.states.back(), IWPlayer::kStateStopped);
        EXPECT_GT(watched.progressNotices, 0);
        EXPECT_EQ(player->hasFailed(), !c.plays);
        if (!c.onTheClock) {
            EXPECT_EQ(watched.clockSteps, 0);
        }
        if (c.plays) {
            EXPECT_DOUBLE_EQ(player->progress(), 1.0);
        } else {
            EXPECT_TRUE(item->error());
            EXPECT_TRUE(player->resourceLoader()->waitForLoadingAry().empty());
            advance(std::chrono::seconds(2));
            EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
        }
        // A view that played to its end goes back to the start, and reads ahead from there.
        auto requests = peer.requestsTo(path);
        if (c.plays) {
            ASSERT_GE(requests.size(), c.retried ? 3u : 2u);
        } else {
            ASSERT_EQ(requests.size(), c.retried ? 3u : 2u);
        }
        EXPECT_EQ(requests[1].range,
                  "bytes=" + std::to_string(restart) + "-" + std::to_string(size - 1));
        if (c.retried) {
            EXPECT_EQ(requests[2].range, "bytes=" + std::to_string(restart + partCut) + "-" +
                                             std::to_string(size - 1));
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
