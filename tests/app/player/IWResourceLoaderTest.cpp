/*
 * Tests drive IWResourceLoader against a scripted server through the LoaderTest fixture. A test
 * serves bytes under a key, starts a loader, asks for byte ranges, then runs the loop or advances
 * the clock. It then checks the bytes each request got, the loader's events, the requests the
 * server saw, and whether the video reached IWResourceCache. Scripts make the server stall, cut,
 * shift or refuse answers, so that timeouts, the single retry, restarts far ahead and what may
 * enter the cache are exercised. Looped cases take fresh events and a distinct key, so no request
 * log or cache entry carries from one case into the next.
 */
#include <gtest/gtest.h>

#include "LoaderFixture.h"
#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "player/IWResourceLoader.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// rangeHeader(offset, length) gives no header at offset 0, whatever the length. A length of 0
// means the length is unknown and gives an open range. Otherwise the end is length − 1, so
// (3000000, 9000000) gives bytes=3000000-8999999; the 5000000000 case checks offsets beyond 32
// bits.
TEST_F(LoaderTest, RangesAndTemporaryNames) {
    EXPECT_EQ(IWResourceLoadingTask::rangeHeader(0, 100), std::nullopt);
    EXPECT_EQ(IWResourceLoadingTask::rangeHeader(0, 0), std::nullopt);
    EXPECT_EQ(IWResourceLoadingTask::rangeHeader(5, 0), "bytes=5-");  // length unknown
    EXPECT_EQ(IWResourceLoadingTask::rangeHeader(3000000, 9000000), "bytes=3000000-8999999");
    EXPECT_EQ(IWResourceLoadingTask::rangeHeader(5000000000ull, 9000000000ll),
              "bytes=5000000000-8999999999");
    // The temporary name is the clock reading scaled by 10000 with .av.cache appended:
    // 1781503200.5 becomes 17815032005000.
    EXPECT_EQ(IWResourceLoadingTask::tmpFileName(1781503200.5), "17815032005000.av.cache");
    auto a = IWResourceLoadingTask::create();
    // Two tasks made within the same clock reading must still get distinct files. A task's file
    // exists while the task lives and is removed once its last reference is released.
    auto b = IWResourceLoadingTask::create();  // same clock reading
    EXPECT_NE(a->tmpCacheFile(), b->tmpCacheFile());
    auto path = a->tmpCacheFile();
    EXPECT_TRUE(std::filesystem::exists(path));
    a.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LoaderTest, RequestsGetExactlyTheirBytesAndACancelledOneLeavesTheOthers) {
    auto body = randomBytes(700000, 1);
    auto url = serveBytes("video/r.mp4", body);
    auto loader = start(url);
    // Only the request made with the last flag set has its contentInformationRequest checked
    // below, for length, range support and type.
    auto first = ask(loader, 0, 2, true);
    auto middle = ask(loader, 1000, 5000);
    auto cancelled = ask(loader, 2000, 100000);
    // Cancelled before the loop runs again: on loopback the whole body may otherwise arrive, and
    // answer it, within one turn of the loop.
    assetLoader.cancel(cancelled.request);
    runUntilIdle();
    ASSERT_TRUE(runUntil([&] { return first.done->has_value() && middle.done->has_value(); }));
    ASSERT_TRUE(finished(loader));
    EXPECT_EQ(*first.bytes, text(body).substr(0, 2));
    auto* info = first.request->contentInformationRequest();
    EXPECT_EQ(info->contentLength, 700000);
    EXPECT_TRUE(info->byteRangeAccessSupported);
    EXPECT_EQ(info->contentType, "video/mp4");
    EXPECT_EQ(*middle.bytes, text(body).substr(1000, 5000));
    // A cancelled request is never answered, with bytes or an error, and once the others are
    // served no request is left in the waiting array.
    EXPECT_FALSE(cancelled.done->has_value());
    EXPECT_TRUE(loader->waitForLoadingAry().empty());
}

// A download that runs from byte 0 to the end is moved out of its temporary file into the cache.
// Later reads are then served from that copy.
TEST_F(LoaderTest, AFinishedDownloadMovesIntoTheCacheAndLaterReadsComeFromThere) {
    auto body = randomBytes(900000, 2);
    auto url = serveBytes("video/c.mp4", body);
    auto loader = start(url);
    ASSERT_TRUE(finished(loader));
    EXPECT_EQ(events->finished, 1);
    ASSERT_TRUE(IWResourceCache::checkCacheURL(url));
    EXPECT_EQ(readFile(IWResourceCache::getCacheFile(url)), text(body));
    EXPECT_FALSE(std::filesystem::exists(loader->loadingTask()->tmpCacheFile()));
    // With the server stopped, the seek below can only succeed if its bytes come from the cache
    // file.
    peer.stop();  // nothing more may come from the network
    auto seek = ask(loader, 800000, 50000);
    ASSERT_TRUE(runUntil([&] { return seek.done->has_value(); }));
    EXPECT_FALSE(seek.done->value());
    EXPECT_EQ(*seek.bytes, text(body).substr(800000, 50000));
}

TEST_F(LoaderTest, AFarRequestRestartsTheDownloadThereAndIsNeverCached) {
    auto body = randomBytes(2000000, 3);
    auto url = serveBytes("video/far.mp4", body);
    // The first answer stalls once after 100000 bytes, so the download is still near the start
    // when the request at 1500000 arrives.
    const auto slow = stallsOnceAfter(100000);
    peer.script("media/public/video/far.mp4", slow);
    auto loader = start(url);
    ASSERT_TRUE(runUntil([&] { return loader->loadingTask()->downLoadingOffset() >= 100000; }));
    auto far = ask(loader, 1500000, 1000);
    ASSERT_TRUE(runUntil([&] { return far.done->has_value(); }));
    EXPECT_EQ(*far.bytes, text(body).substr(1500000, 1000));
    ASSERT_TRUE(finished(loader));
    EXPECT_EQ(loader->loadingTask()->offset(), 1500000u);
    auto requests = peer.requestsTo("media/public/video/far.mp4");
    ASSERT_EQ(requests.size(), 2u);
    // The restart asks from the far offset to size − 1: 2000000 − 1 = 1999999. The task's offset
    // has moved to 1500000.
    EXPECT_EQ(requests[1].range, "bytes=1500000-1999999");
    // A download that began at 1500000 holds only the video's tail, so it is never moved into the
    // cache. Its temporary file goes when the loader is released.
    EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    auto tmp = loader->loadingTask()->tmpCacheFile();
    loader.reset();
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

TEST_F(LoaderTest, AStalledTransferTimesOutAndIsRetriedOnceFromWhereItStopped) {
    auto body = randomBytes(600000, 4);
    auto url = serveBytes("video/stall.mp4", body);
    jvpeer::PeerScript stall;
    stall.stallAfterBytes = 250000;
    stall.times = 1;
    peer.script("media/public/video/stall.mp4", stall);
    auto loader = start(url);
    auto whole = ask(loader, 0, 600000);
    ASSERT_TRUE(runUntil([&] { return loader->loadingTask()->downLoadingOffset() >= 250000; }));
    // Advancing by kTimeout with no bytes flowing ends the transfer with one failure. The retry is
    // then pending but not yet sent: once() stays false until kRetryDelay has also passed.
    advance(IWResourceLoadingTask::kTimeout);
    ASSERT_EQ(events->failures.size(), 1u);
    EXPECT_EQ(events->failures[0].code, -1001);
    EXPECT_FALSE(loader->loadingTask()->once());
    advance(IWResourceLoadingTask::kRetryDelay);
    EXPECT_TRUE(loader->loadingTask()->once());
    ASSERT_TRUE(runUntil([&] { return events->finished > 0; }));
    ASSERT_TRUE(runUntil([&] { return whole.done->has_value(); }));
    EXPECT_EQ(*whole.bytes, text(body));
    auto requests = peer.requestsTo("media/public/video/stall.mp4");
    ASSERT_EQ(requests.size(), 2u);
    // The retry asks from where the bytes stopped, 250000, up to size − 1 = 599999. The task has
    // counted two transfers.
    EXPECT_EQ(requests[1].range, "bytes=250000-599999");
    EXPECT_EQ(loader->loadingTask()->taskCount(), 2u);
    EXPECT_FALSE(IWResourceCache::checkCacheURL(url));  // a retried download is not kept
}

// A close after 100000 bytes of a 500000-byte answer is reported once with code -1005. Five
// seconds later the server has still seen only one request, and nothing is finished or cached.
TEST_F(LoaderTest, AConnectionClosedEarlyIsReportedWithoutARetryAndNotCached) {
    auto url = serveBytes("video/cut.mp4", randomBytes(500000, 6));
    jvpeer::PeerScript cut;
    cut.closeAfterBytes = 100000;
    peer.script("media/public/video/cut.mp4", cut);
    auto loader = start(url);
    ASSERT_TRUE(runUntil([&] { return !events->failures.empty(); }));
    EXPECT_EQ(events->failures[0].code, -1005);
    advance(5s);
    runUntilIdle();
    EXPECT_EQ(peer.requestsTo("media/public/video/cut.mp4").size(), 1u);
    EXPECT_EQ(events->finished, 0);
    EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
}

// Two scripts answer a restart, a shifted 206 and a 416. The 404 page answers the first request.
// For restart cases the first answer stalls after 100000 bytes, so the request at 900000 forces a
// restart that meets the bad answer.
TEST_F(LoaderTest, AnswersThatDoNotFitTheRequestFailTheTaskAndItsWaitingRequests) {
    auto body = randomBytes(1000000, 5);
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
        bool onRestart;  // the script answers the restart, not the first request
    };
    jvpeer::PeerScript shifted;
    shifted.rangeShift = 1000;
    jvpeer::PeerScript unsatisfiable;
    unsatisfiable.status = 416;
    unsatisfiable.body = "";
    jvpeer::PeerScript notFound;
    notFound.status = 404;
    notFound.body = "<html><body>没有这个视频</body></html>";
    notFound.contentType = "text/html";
    const Case cases[] = {{"206 at another offset", shifted, true},
                          {"416", unsatisfiable, true},
                          {"404 with a page", notFound, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        std::string key = "video/bad" + std::to_string(n++) + ".mp4";
        auto url = serveBytes(key, body);
        const auto slow = stallsOnceAfter(100000);
        peer.script("media/public/" + key, c.onRestart ? slow : c.script);
        auto loader = start(url);
        std::optional<Asked> waiting;
        if (c.onRestart) {
            ASSERT_TRUE(runUntil([&] { return loader->loadingTask()->downLoadingOffset() > 0; }));
            peer.script("media/public/" + key, c.script);
            waiting = ask(loader, 900000, 10);
        } else {
            waiting = ask(loader, 0, 2, true);
        }
        // The waiting request is not left waiting for bytes that will never come. (A failure
        // that came before the request did leaves the download failed, and the request starts it
        // again: its answer is the second failure.)
        ASSERT_TRUE(
            runUntil([&] { return !events->failures.empty() && waiting->done->has_value(); }));
        runUntilIdle();
        if (c.onRestart) {
            // The restart has moved the task's offset to 900000, even though its answer was
            // rejected.
            EXPECT_EQ(loader->loadingTask()->offset(), 900000u);
        }
        // A rejected answer leaves the task empty. No retry is pending, the download offset is 0,
        // the temporary file is truncated to zero bytes, nothing is cached, the waiting request
        // got an error and none is left waiting.
        EXPECT_FALSE(loader->loadingTask()->retryPending());
        EXPECT_EQ(loader->loadingTask()->downLoadingOffset(), 0u);
        EXPECT_EQ(std::filesystem::file_size(loader->loadingTask()->tmpCacheFile()), 0u);
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
        EXPECT_TRUE(waiting->done->value());
        EXPECT_TRUE(loader->waitForLoadingAry().empty());
        // A later request starts the download again.
        peer.clearScripts();
        auto again = ask(loader, 500000, 1000);
        ASSERT_TRUE(runUntil([&] { return again.done->has_value(); }));
        EXPECT_FALSE(again.done->value());
        EXPECT_EQ(*again.bytes, text(body).substr(500000, 1000));
    }
}

// A length no video of ours has fails the download when the answer says it, without a retry
// and leaving nothing on disk: a part's total in Content-Range, or a whole answer's
// Content-Length, beyond the video size limit ("video.maxBytes", a few GiB unless set).
TEST_F(LoaderTest, AnAbsurdLengthFailsTheDownloadAtOnce) {
    auto body = randomBytes(600000, 8);
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
        std::optional<std::string> limit;
        bool onRestart;  // the script answers the restart, not the first request
        bool fails;
    };
    jvpeer::PeerScript none;
    jvpeer::PeerScript absurd;
    // A total of 2^40 bytes is announced in the part's Content-Range, beyond the default limit.
    absurd.announcedTotal = 1ull << 40;
    const Case cases[] = {
        {"a part's total of 1 TiB", absurd, std::nullopt, true, true},
        {"a whole answer beyond the limit set", none, "599999", false, true},
        {"a whole answer at the limit set", none, "600000", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        // Settings are cleared on each pass so that a limit set by the previous case does not
        // apply to this one.
        kit::Settings::shared().clear();
        if (c.limit) kit::Settings::shared().set("video.maxBytes", *c.limit);
        const std::string key = "video/absurd" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto url = serveBytes(key, body);
        const auto slow = stallsOnceAfter(100000);
        peer.script(path, c.onRestart ? slow : c.script);
        auto loader = start(url);
        if (c.onRestart) {
            ASSERT_TRUE(runUntil([&] { return loader->loadingTask()->downLoadingOffset() > 0; }));
            peer.script(path, c.script);
        }
        // The restart case asks at 500000 so that the restart meets the absurd answer. The others
        // ask from 0, with the flag set, against the first answer.
        auto waiting = ask(loader, c.onRestart ? 500000 : 0, 1000, !c.onRestart);
        ASSERT_TRUE(runUntil([&] { return waiting.done->has_value(); }));
        // A limit of 600000, equal to the body's size, lets the answer through, while 599999 fails
        // it: a length equal to the limit passes.
        if (!c.fails) {
            EXPECT_FALSE(waiting.done->value());
            EXPECT_EQ(*waiting.bytes, text(body).substr(0, 1000));
            continue;
        }
        // The waiting request and the event both carry -1103. No retry is pending. The temporary
        // file is removed here, not merely emptied as it is for a mismatched answer.
        ASSERT_TRUE(waiting.done->value());
        EXPECT_EQ(waiting.done->value()->code, -1103);
        ASSERT_EQ(events->failures.size(), 1u);
        EXPECT_EQ(events->failures[0].code, -1103);
        EXPECT_FALSE(loader->loadingTask()->retryPending());
        EXPECT_EQ(loader->loadingTask()->downLoadingOffset(), 0u);
        EXPECT_FALSE(std::filesystem::exists(loader->loadingTask()->tmpCacheFile()));
        advance(5s);
        runUntilIdle();
        // The restart case saw two requests, the first and the restart, and neither case saw a
        // retry.
        EXPECT_EQ(peer.requestsTo(path).size(), c.onRestart ? 2u : 1u);
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    }
}

// An answer whose transfer ends cleanly before the bytes it owes (a part shorter than its
// Content-Range, or a movie without a length whose boxes run past its end) is not a finish: the
// one retry asks for the rest, appended where the bytes stop, and a second cut fails the waiting
// request. Nothing of it is cached.
TEST_F(LoaderTest, ATransferEndingShortIsAskedForAgainFromWhereItStopped) {
    // makeNoisyClip gives a real movie. The size check guards the largest read below: a restart at
    // 400000 plus 150000 wanted bytes ends at 550000.
    const std::string movie = readFile(makeNoisyClip("short.mp4", 60));
    const uint64_t size = movie.size();
    ASSERT_GT(size, 560000u);
    // last is size − 1, the inclusive end each range request below should name.
    const std::string last = std::to_string(size - 1);
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
        bool onRestart;  // the script answers a restart at 400000, else the first request
        int64_t wanted;  // bytes the waiting request asks for: more than one cut answer holds
        std::optional<jvpeer::PeerScript> retryAnswer;  // none: as the script says
        bool succeeds;
        std::vector<std::string> ranges;
    };
    jvpeer::PeerScript partOnce;
    partOnce.partCutAfterBytes = 50000;
    // times 1 applies the cut to one answer only; times -1 applies it to every answer, so the
    // retry is cut too.
    partOnce.times = 1;
    jvpeer::PeerScript partAlways = partOnce;
    partAlways.times = -1;
    jvpeer::PeerScript noLengthOnce;
    noLengthOnce.withoutLength = true;
    noLengthOnce.closeAfterBytes = 100000;
    noLengthOnce.times = 1;
    jvpeer::PeerScript noLengthAlways = noLengthOnce;
    noLengthAlways.times = -1;
    // The rest comes whole, but its range ends where the bytes do, not where the video does:
    // only the movie's boxes tell the video's length.
    jvpeer::PeerScript restOfUnknownTotal;
    restOfUnknownTotal.totalUnknown = true;
    // Expected ranges for the part cases: the first request has no range, the restart asks from
    // 400000, and the retry asks from 450000, since the part was cut after 50000 bytes. The
    // no-length cases retry from 100000 with an open end.
    const Case cases[] = {
        {"a part short once",
         partOnce,
         true,
         150000,
         std::nullopt,
         true,
         {"", "bytes=400000-" + last, "bytes=450000-" + last}},
        {"a part short twice",
         partAlways,
         true,
         150000,
         std::nullopt,
         false,
         {"", "bytes=400000-" + last, "bytes=450000-" + last}},
        {"no length, cut once",
         noLengthOnce,
         false,
         250000,
         std::nullopt,
         true,
         {"", "bytes=100000-"}},
        {"no length, cut once, the rest of an unknown total",
         noLengthOnce,
         false,
         250000,
         restOfUnknownTotal,
         true,
         {"", "bytes=100000-"}},
        {"no length, cut twice",
         noLengthAlways,
         false,
         250000,
         std::nullopt,
         false,
         {"", "bytes=100000-"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        const std::string key = "video/short" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto url = serveBytes(key, std::vector<uint8_t>(movie.begin(), movie.end()));
        const auto slow = stallsOnceAfter(50000);
        peer.script(path, c.onRestart ? slow : c.script);
        auto loader = start(url);
        auto task = loader->loadingTask();
        if (c.onRestart) {
            ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() > 0; }));
            peer.script(path, c.script);
        }
        const uint64_t from = c.onRestart ? 400000 : 0;
        auto waiting = ask(loader, static_cast<int64_t>(from), c.wanted, !c.onRestart);
        // Whichever answer ends short, the retry is pending with one failure of -1005, while the
        // waiting request is still open and nothing has finished.
        ASSERT_TRUE(runUntil([&] { return task->retryPending(); }));
        ASSERT_EQ(events->failures.size(), 1u);
        EXPECT_EQ(events->failures[0].code, -1005);
        EXPECT_FALSE(waiting.done->has_value());  // a retried cut is no end
        EXPECT_EQ(events->finished, 0);
        // Only the unknown-total case swaps the retry's answer. The rest keep the script, which
        // cuts again only when its times is -1.
        if (c.retryAnswer) peer.script(path, *c.retryAnswer);
        advance(IWResourceLoadingTask::kRetryDelay);
        ASSERT_TRUE(runUntil([&] { return waiting.done->has_value(); }));
        // A case succeeds exactly when the waiting request is answered without an error.
        EXPECT_EQ(waiting.done->has_value() && !waiting.done->value(), c.succeeds);
        if (c.succeeds) {
            EXPECT_TRUE(*waiting.bytes == movie.substr(from, c.wanted));
            if (!c.onRestart) {
                EXPECT_EQ(waiting.request->contentInformationRequest()->contentLength,
                          static_cast<int64_t>(size));
            }
            ASSERT_TRUE(finished(loader));
            ASSERT_TRUE(runUntil([&] { return events->finished > 0; }));
            // The temporary file holds the movie from the first asked byte to its end: the retry's
            // bytes were appended where the cut left off.
            EXPECT_TRUE(readFile(task->tmpCacheFile()) == movie.substr(from));
            EXPECT_EQ(events->failures.size(), 1u);
        } else {
            // After a second cut the request fails with the same -1005. Two failures are recorded,
            // no retry is left pending, and no request is still waiting.
            ASSERT_TRUE(waiting.done->value());
            EXPECT_EQ(waiting.done->value()->code, -1005);
            EXPECT_EQ(events->failures.size(), 2u);
            EXPECT_FALSE(task->retryPending());
            EXPECT_TRUE(loader->waitForLoadingAry().empty());
            EXPECT_EQ(events->finished, 0);
        }
        std::vector<std::string> ranges;
        for (const auto& r : peer.requestsTo(path))
            ranges.push_back(r.range.value_or(""));
        EXPECT_EQ(ranges, c.ranges);
        // Nothing is cached in any case.
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    }
}

TEST_F(LoaderTest, AWholeVideoAnsweringARangeIsUsedFromTheAskedByte) {
    auto body = randomBytes(1000000, 7);
    auto url = serveBytes("video/whole.mp4", body);
    const auto slow = stallsOnceAfter(100000);
    peer.script("media/public/video/whole.mp4", slow);
    auto loader = start(url);
    ASSERT_TRUE(runUntil([&] { return loader->loadingTask()->downLoadingOffset() > 0; }));
    jvpeer::PeerScript ignoreRange;
    // The restart at 900000 is answered with the whole 1000000-byte video, not a part.
    ignoreRange.ignoreRange = true;
    peer.script("media/public/video/whole.mp4", ignoreRange);
    auto far = ask(loader, 900000, 50000);
    ASSERT_TRUE(runUntil([&] { return far.done->has_value(); }));
    EXPECT_FALSE(far.done->value());
    EXPECT_EQ(*far.bytes, text(body).substr(900000, 50000));
    ASSERT_TRUE(finished(loader));
    EXPECT_TRUE(events->failures.empty());
    // The loader discards the bytes before 900000. The offset is 900000, and the download offset
    // counts only the 100000 kept bytes, 1000000 − 900000.
    EXPECT_EQ(loader->loadingTask()->offset(), 900000u);
    EXPECT_EQ(loader->loadingTask()->downLoadingOffset(), 100000u);
    EXPECT_EQ(readFile(loader->loadingTask()->tmpCacheFile()), text(body).substr(900000));
    auto requests = peer.requestsTo("media/public/video/whole.mp4");
    ASSERT_EQ(requests.size(), 2u);
    // The restart still asked for the range 900000 to 999999. The whole answer is used from the
    // asked byte rather than rejected, and no failure is recorded.
    EXPECT_EQ(requests[1].range, "bytes=900000-999999");
}

// Only a movie may become the cached copy of a video: an error page, even one of the length
// the player expects, would otherwise be played from the cache every time after.
TEST_F(LoaderTest, OnlyAMovieIsMovedIntoTheCache) {
    // The page is padded with spaces to the movie's exact length. notAMovie overwrites the four
    // bytes at offset 4, which in an MP4 hold the first box's type.
    auto movie = readFile(makeClip("cached.mp4", 160, 120, 10));
    std::string page = "<html><body>服务器繁忙</body></html>";
    page.resize(movie.size(), ' ');  // of the very length of the movie
    std::string notAMovie = movie;
    notAMovie.replace(4, 4, "abcd");
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> contentType;  // sent as a scripted answer; else the host's
        bool cached;
    };
    const Case cases[] = {
        {"a movie", movie, std::nullopt, true},
        {"an HTML page of the movie's length", page, "text/html; charset=utf-8", false},
        {"the movie sent as text", movie, "text/plain", false},
        {"bytes that do not begin with a movie box", notAMovie, std::nullopt, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        std::string key = "video/only" + std::to_string(n++) + ".mp4";
        auto url = serveBytes(key, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        if (c.contentType) {
            jvpeer::PeerScript answer;
            answer.body = c.bytes;
            answer.contentType = c.contentType;
            peer.script("media/public/" + key, answer);
        }
        auto loader = start(url);
        ASSERT_TRUE(finished(loader));
        // Every case finishes its download exactly once. Whether the result enters the cache
        // depends only on its content type and its first box.
        EXPECT_EQ(events->finished, 1);
        EXPECT_EQ(IWResourceCache::checkCacheURL(url), c.cached);
        if (c.cached) {
            EXPECT_EQ(readFile(IWResourceCache::getCacheFile(url)), c.bytes);
        }
    }
}

}  // namespace
}  // namespace jvtest
