#include <gtest/gtest.h>

#include "LoaderFixture.h"
#include "kit/net/NetError.h"
#include "player/IWResourceLoader.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using Host = jvpeer::MediaLibrary::Host;

// The first answer's ways of ending short, each of which gets the one retry.
jvpeer::PeerScript stallsAfter(uint64_t bytes) {
    jvpeer::PeerScript stall;
    stall.stallAfterBytes = bytes;
    stall.stallSeconds = 5;
    stall.times = 1;
    return stall;
}

jvpeer::PeerScript closesWithoutALengthAfter(uint64_t bytes) {
    jvpeer::PeerScript cut;
    cut.withoutLength = true;
    cut.closeAfterBytes = bytes;
    cut.times = 1;
    return cut;
}

// The video is replaced on the server while a retry waits for its delay, by one of the same
// length or a longer one, and the retry's answer is of the new file: a 206 from a server that
// does not know If-Range, the whole new file from one that does, or from one that ignores
// ranges. Whatever the first answer said of the length, no byte of the new file reaches the
// player or the cache: the waiting request ends in an error after the old file's bytes it had,
// nothing is cached, the held bytes are dropped and nothing more is asked.
TEST_F(LoaderTest, ARetryAnsweredByAChangedFileIsNeverJoinedToTheOldBytes) {
    constexpr uint64_t kSize = 600000;
    constexpr uint64_t kCut = 200000;
    enum class Answer { PartIfRangeIgnored, WholeIfRangeHonoured, WholeRangesIgnored };
    struct Case {
        const char* name;
        Answer answer;
        uint64_t newSize;
        bool lengthFirst;
        bool onlyDates = false;  // the server sends Last-Modified and no ETag
    };
    const Case cases[] = {
        {"206, the same length, a length first", Answer::PartIfRangeIgnored, kSize, true},
        {"206, longer, a length first", Answer::PartIfRangeIgnored, 800000, true},
        {"206, the same length, no length first", Answer::PartIfRangeIgnored, kSize, false},
        {"206, longer, no length first", Answer::PartIfRangeIgnored, 800000, false},
        {"200 for If-Range, the same length, a length first", Answer::WholeIfRangeHonoured, kSize,
         true},
        {"200 for If-Range, longer, a length first", Answer::WholeIfRangeHonoured, 800000, true},
        {"200 for If-Range, the same length, no length first", Answer::WholeIfRangeHonoured, kSize,
         false},
        {"200 for If-Range, longer, no length first", Answer::WholeIfRangeHonoured, 800000, false},
        {"200 without ranges, the same length, a length first", Answer::WholeRangesIgnored, kSize,
         true},
        {"200 without ranges, longer, no length first", Answer::WholeRangesIgnored, 800000, false},
        {"206, only dates, a length first", Answer::PartIfRangeIgnored, kSize, true, true},
        {"200 for If-Range, only dates, no length first", Answer::WholeIfRangeHonoured, kSize,
         false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        peer.clearScripts();
        const std::string key = "video/changed" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        const auto before = randomBytes(kSize, 10 + n);
        const auto after = randomBytes(c.newSize, 100 + n);
        auto url = serveBytes(key, before);
        const auto first = *peer.media().body(Host::Primary, key);
        auto script = c.lengthFirst ? stallsAfter(kCut) : closesWithoutALengthAfter(kCut);
        script.withoutEtag = c.onlyDates;
        peer.script(path, script);
        auto loader = start(url);
        auto task = loader->loadingTask();
        auto waiting = ask(loader, 0, 400000, true);
        ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= kCut; }));
        if (c.lengthFirst) advance(IWResourceLoadingTask::kTimeout);
        ASSERT_TRUE(runUntil([&] { return task->retryPending(); }));
        ASSERT_EQ(events->failures.size(), 1u);

        serveBytes(key, after);
        jvpeer::PeerScript retryAnswer;
        retryAnswer.ignoreIfRange = c.answer == Answer::PartIfRangeIgnored;
        retryAnswer.ignoreRange = c.answer == Answer::WholeRangesIgnored;
        retryAnswer.withoutEtag = c.onlyDates;
        peer.script(path, retryAnswer);
        advance(IWResourceLoadingTask::kRetryDelay);
        ASSERT_TRUE(runUntil([&] { return waiting.done->has_value(); }));

        EXPECT_TRUE(waiting.done->value()) << "the request was answered as if whole";
        if (waiting.done->value()) {
            EXPECT_EQ(waiting.done->value()->code, kit::NetError::CannotDecodeContent);
        }
        EXPECT_TRUE(*waiting.bytes == text(before).substr(0, waiting.bytes->size()))
            << "bytes of the new file reached the player";
        EXPECT_EQ(events->finished, 0);
        EXPECT_EQ(events->failures.size(), 2u);
        EXPECT_FALSE(task->retryPending());
        EXPECT_EQ(task->downLoadingOffset(), 0u);
        EXPECT_EQ(std::filesystem::file_size(task->tmpCacheFile()), 0u);
        EXPECT_TRUE(loader->waitForLoadingAry().empty());
        advance(5s);
        runUntilIdle();
        auto requests = peer.requestsTo(path);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].range, "bytes=200000-" + std::string(c.lengthFirst ? "599999" : ""));
        EXPECT_EQ(requests[1].ifRange, c.onlyDates ? first.lastModified : first.etag);
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    }
}

// A jump far ahead restarts the download, and the file changed on the server meanwhile: the
// player holds the old file's start, so the new file's bytes go nowhere, whether the server
// answers the restart with a part of the new file or, for its If-Range, the whole of it.
TEST_F(LoaderTest, ARestartAnsweredByAChangedFileServesNothingOfIt) {
    constexpr uint64_t kSize = 1000000;
    for (bool ifRangeIgnored : {true, false}) {
        SCOPED_TRACE(ifRangeIgnored ? "206 of the new file" : "200 with the new file");
        events = std::make_shared<LoaderEvents>();
        peer.clearScripts();
        const std::string key =
            std::string("video/restart") + (ifRangeIgnored ? "a" : "b") + ".mp4";
        const std::string path = "media/public/" + key;
        const auto before = randomBytes(kSize, 70);
        auto url = serveBytes(key, before);
        peer.script(path, stallsAfter(100000));
        auto loader = start(url);
        auto task = loader->loadingTask();
        auto head = ask(loader, 0, 1000, true);
        ASSERT_TRUE(runUntil([&] { return head.done->has_value(); }));
        ASSERT_FALSE(head.done->value());
        serveBytes(key, randomBytes(kSize, 71));
        jvpeer::PeerScript restartAnswer;
        restartAnswer.ignoreIfRange = ifRangeIgnored;
        peer.script(path, restartAnswer);
        auto far = ask(loader, 800000, 1000);
        ASSERT_TRUE(runUntil([&] { return far.done->has_value(); }));
        EXPECT_TRUE(far.done->value()) << "the new file's bytes were served";
        EXPECT_TRUE(far.bytes->empty());
        EXPECT_EQ(events->finished, 0);
        EXPECT_EQ(task->downLoadingOffset(), 0u);
        auto requests = peer.requestsTo(path);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].range, "bytes=800000-999999");
        EXPECT_TRUE(requests[1].ifRange);
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    }
}

// The same file answered again is joined as before, asked for with If-Range naming its strong
// ETag, else its date. A server that sends no validator cannot prove a later answer to be of the
// same file: its cut transfer is not continued, and a request far ahead of the download waits
// for it rather than restart it elsewhere.
TEST_F(LoaderTest, OnlyAFileItsValidatorsProveTheSameIsContinued) {
    constexpr uint64_t kSize = 600000;
    struct Case {
        const char* name;
        bool etag, date;
    };
    const Case cases[] = {
        {"an ETag and a date", true, true},
        {"a date alone", false, true},
        {"an ETag alone", true, false},
        {"no validator", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        peer.clearScripts();
        const std::string key = "video/same" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        const auto body = randomBytes(kSize, 30 + n);
        auto url = serveBytes(key, body);
        const auto served = *peer.media().body(Host::Primary, key);
        jvpeer::PeerScript validators;
        validators.withoutEtag = !c.etag;
        validators.withoutLastModified = !c.date;
        auto script = stallsAfter(100000);
        script.withoutEtag = validators.withoutEtag;
        script.withoutLastModified = validators.withoutLastModified;
        peer.script(path, script);
        auto loader = start(url);
        auto task = loader->loadingTask();
        auto whole = ask(loader, 0, kSize, true);
        ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= 100000; }));
        peer.script(path, validators);
        if (c.etag || c.date) {
            advance(IWResourceLoadingTask::kTimeout);
            ASSERT_TRUE(task->retryPending());
            advance(IWResourceLoadingTask::kRetryDelay);
            ASSERT_TRUE(runUntil([&] { return whole.done->has_value(); }));
            EXPECT_FALSE(whole.done->value());
            EXPECT_TRUE(*whole.bytes == text(body));
            auto requests = peer.requestsTo(path);
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].range, "bytes=100000-599999");
            EXPECT_EQ(requests[1].ifRange, c.etag ? served.etag : served.lastModified);
            continue;
        }
        auto far = ask(loader, 500000, 1000);
        runUntilIdle();
        EXPECT_EQ(task->offset(), 0u);
        EXPECT_EQ(peer.requestsTo(path).size(), 1u);
        advance(IWResourceLoadingTask::kTimeout);
        ASSERT_TRUE(runUntil([&] { return whole.done->has_value() && far.done->has_value(); }));
        ASSERT_TRUE(far.done->value());
        EXPECT_EQ(far.done->value()->code, kit::NetError::TimedOut);
        ASSERT_TRUE(whole.done->value());
        EXPECT_FALSE(task->retryPending());
        advance(5s);
        runUntilIdle();
        EXPECT_EQ(peer.requestsTo(path).size(), 1u);
        // Asked again after that failure: nothing could prove a new answer to be of the same
        // file, so the request fails with the failure that ended the download, not as a changed
        // file, and the server is not asked again.
        auto again = ask(loader, 300000, 1000);
        ASSERT_TRUE(runUntil([&] { return again.done->has_value(); }));
        ASSERT_TRUE(again.done->value());
        EXPECT_EQ(again.done->value()->code, kit::NetError::TimedOut);
        runUntilIdle();
        EXPECT_EQ(peer.requestsTo(path).size(), 1u);
    }
}

// A transfer stalls and its one retry waits for its delay; before it fires, something takes its
// place. The retry then never goes out: no request for what the restart already brings, or for
// a range that starts at the video's end, nor one for a loader that is gone.
TEST_F(LoaderTest, ARetryNeverOutlivesWhatSupersedesIt) {
    constexpr uint64_t kSize = 600000;
    enum class Superseded { ByAFarRequest, ByTheLoaderGoing, ByACancel, ByClearingTheData };
    struct Case {
        const char* name;
        Superseded by;
    };
    const Case cases[] = {
        {"a request far ahead restarts the download, which brings every byte",
         Superseded::ByAFarRequest},
        {"the loader goes", Superseded::ByTheLoaderGoing},
        {"the task is cancelled", Superseded::ByACancel},
        {"the task's data is cleared", Superseded::ByClearingTheData},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        peer.clearScripts();
        const std::string key = "video/superseded" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        const auto body = randomBytes(kSize, 50 + n);
        auto url = serveBytes(key, body);
        peer.script(path, stallsAfter(100000));
        auto loader = start(url);
        auto task = loader->loadingTask();
        ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= 100000; }));
        advance(IWResourceLoadingTask::kTimeout);
        ASSERT_TRUE(task->retryPending());
        std::optional<Asked> far;
        switch (c.by) {
            case Superseded::ByAFarRequest:
                far = ask(loader, 500000, 100000);
                ASSERT_TRUE(runUntil([&] { return far->done->has_value(); }));
                EXPECT_FALSE(far->done->value());
                EXPECT_EQ(*far->bytes, text(body).substr(500000));
                ASSERT_TRUE(runUntil([&] { return events->finished > 0; }));
                break;
            case Superseded::ByTheLoaderGoing:
                loader.reset();
                break;
            case Superseded::ByACancel:
                task->cancel();
                break;
            case Superseded::ByClearingTheData:
                task->clearData();
                break;
        }
        EXPECT_FALSE(task->retryPending());
        advance(IWResourceLoadingTask::kRetryDelay * 3);
        runUntilIdle();
        EXPECT_FALSE(task->once()) << "the retry went out";
        EXPECT_EQ(events->failures.size(), 1u);
        auto requests = peer.requestsTo(path);
        ASSERT_EQ(requests.size(), c.by == Superseded::ByAFarRequest ? 2u : 1u);
        for (const auto& r : requests) {
            EXPECT_NE(r.range, "bytes=600000-599999");
        }
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
    }
}

}  // namespace
}  // namespace jvtest
