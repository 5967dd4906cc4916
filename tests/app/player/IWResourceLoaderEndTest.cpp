#include <gtest/gtest.h>

#include "LoaderFixture.h"
#include "MovieBytes.h"
#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "kit/net/NetError.h"
#include "player/IWResourceLoader.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// Sent without a length, the movie's end cannot be told from HTTP nor from its boxes, so the
// transfer's end gets the one retry, from where the bytes stop; the server answers it 416. Where
// that agrees with what is known of the file, the file ends there: the bytes are served whole,
// and go into the cache only when the 416 proves the end with the file's total. A 416 that
// contradicts it (a total other than the bytes held, or none after a length that said there is
// more) is no end: the download fails, and nothing is cached.
TEST_F(LoaderTest, AnUnsatisfiableContinuationEndsTheFileWhereTheBytesStop) {
    const std::string movie = withMediaDataToTheEnd(readFile(makeNoisyClip("toend.mp4", 30)));
    const auto size = static_cast<int64_t>(movie.size());
    struct Case {
        const char* name;
        bool lengthFirst;  // the first answer has a length and stalls; else none, and it is whole
        std::optional<std::string> contentRange;  // of a scripted 416; none: the host's own
        bool served;
        bool cached;
    };
    const Case cases[] = {
        {"416 with the total", false, std::nullopt, true, true},
        {"416 without a total", false, "", true, false},
        {"416 with a total beyond the bytes", false, "bytes */" + std::to_string(size + 1000),
         false, false},
        {"416 with a total short of the bytes", false, "bytes */" + std::to_string(size - 1000),
         false, false},
        {"416 without a total after a length", true, "", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        peer.clearScripts();
        IWResourceCache::clearCache();
        const std::string key = "video/toend" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto url = serveBytes(key, std::vector<uint8_t>(movie.begin(), movie.end()));
        jvpeer::PeerScript first;
        if (c.lengthFirst) {
            first.stallAfterBytes = 100000;
            first.stallSeconds = 5;
        } else {
            first.withoutLength = true;
        }
        first.times = 1;
        peer.script(path, first);
        auto loader = start(url);
        auto task = loader->loadingTask();
        auto whole = ask(loader, 0, size, true);
        if (c.lengthFirst) {
            ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= 100000; }));
            advance(IWResourceLoadingTask::kTimeout);
        }
        ASSERT_TRUE(runUntil([&] { return task->retryPending(); }));
        EXPECT_FALSE(whole.done->has_value());
        const uint64_t held = task->downLoadingOffset();
        if (c.contentRange) {
            jvpeer::PeerScript unsatisfiable;
            unsatisfiable.status = 416;
            unsatisfiable.body = "";
            if (!c.contentRange->empty())
                unsatisfiable.headers = {{"Content-Range", *c.contentRange}};
            peer.script(path, unsatisfiable);
        }
        advance(IWResourceLoadingTask::kRetryDelay);
        ASSERT_TRUE(runUntil([&] { return whole.done->has_value(); }));
        std::vector<std::string> ranges;
        for (const auto& r : peer.requestsTo(path))
            ranges.push_back(r.range.value_or(""));
        EXPECT_EQ(ranges, (std::vector<std::string>{
                              "", "bytes=" + std::to_string(held) + "-" +
                                      (c.lengthFirst ? std::to_string(size - 1) : "")}));
        EXPECT_EQ(IWResourceCache::checkCacheURL(url), c.cached);
        if (!c.served) {
            EXPECT_TRUE(whole.done->value());
            EXPECT_EQ(events->finished, 0);
            EXPECT_EQ(events->failures.size(), 2u);
            continue;
        }
        EXPECT_FALSE(whole.done->value()) << whole.done->value()->description;
        EXPECT_TRUE(*whole.bytes == movie);
        EXPECT_EQ(whole.request->contentInformationRequest()->contentLength, size);
        EXPECT_EQ(task->videoLength(), size);
        ASSERT_TRUE(runUntil([&] { return events->finished > 0; }));
        EXPECT_EQ(events->failures.size(), 1u);  // the cut that was retried
        if (c.cached) {
            EXPECT_TRUE(readFile(IWResourceCache::getCacheFile(url)) == movie);
        }
        // Later reads are answered, from the cache or the held bytes.
        auto again = ask(loader, size - 1000, 1000);
        ASSERT_TRUE(runUntil([&] { return again.done->has_value(); }));
        EXPECT_FALSE(again.done->value());
        EXPECT_TRUE(*again.bytes == movie.substr(movie.size() - 1000));
    }
}

// A body without a length is not the server's to make as long as it likes: past the video size
// limit ("video.maxBytes") the transfer is cancelled, the download fails with the limit's text,
// and nothing of it stays on disk. A movie of exactly the limit is taken.
TEST_F(LoaderTest, ABodyWithoutALengthStopsAtTheLimit) {
    const std::string movie = readFile(makeNoisyClip("limit.mp4", 30));
    const uint64_t size = movie.size();
    struct Case {
        const char* name;
        uint64_t limit;
        bool fails;
    };
    const Case cases[] = {
        {"four times the limit", size / 4, true},
        {"a byte past the limit", size - 1, true},
        {"at the limit", size, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = std::make_shared<LoaderEvents>();
        peer.clearScripts();
        kit::Settings::shared().set("video.maxBytes", std::to_string(c.limit));
        const std::string key = "video/limit" + std::to_string(n++) + ".mp4";
        const std::string path = "media/public/" + key;
        auto url = serveBytes(key, std::vector<uint8_t>(movie.begin(), movie.end()));
        jvpeer::PeerScript noLength;
        noLength.withoutLength = true;
        peer.script(path, noLength);
        auto loader = start(url);
        auto task = loader->loadingTask();
        auto whole = ask(loader, 0, static_cast<int64_t>(size), true);
        ASSERT_TRUE(runUntil([&] { return whole.done->has_value(); }));
        if (!c.fails) {
            EXPECT_FALSE(whole.done->value());
            EXPECT_TRUE(*whole.bytes == movie);
            continue;
        }
        EXPECT_TRUE(whole.done->value()) << "the request was answered as if whole";
        if (whole.done->value()) {
            EXPECT_EQ(whole.done->value()->code, kit::NetError::DataLengthExceedsMaximum);
            EXPECT_EQ(whole.done->value()->description, "视频的长度超出上限");
        }
        EXPECT_EQ(events->failures.size(), 1u);
        for (const auto& failure : events->failures) {
            EXPECT_EQ(failure.code, kit::NetError::DataLengthExceedsMaximum);
        }
        EXPECT_FALSE(task->retryPending());
        EXPECT_EQ(task->downLoadingOffset(), 0u);
        EXPECT_FALSE(std::filesystem::exists(task->tmpCacheFile()));
        for (const auto& entry : std::filesystem::directory_iterator(kit::Paths::tmp())) {
            EXPECT_FALSE(entry.path().string().ends_with(".av.cache")) << entry.path();
        }
        advance(5s);
        runUntilIdle();
        EXPECT_EQ(peer.requestsTo(path).size(), 1u);
        EXPECT_FALSE(IWResourceCache::checkCacheURL(url));
        // A later request starts the download again, into a file of its own, and fails the same.
        auto again = ask(loader, 0, static_cast<int64_t>(size), true);
        ASSERT_TRUE(runUntil([&] { return again.done->has_value(); }));
        EXPECT_TRUE(again.done->value());
        if (again.done->value()) {
            EXPECT_EQ(again.done->value()->code, kit::NetError::DataLengthExceedsMaximum);
        }
        EXPECT_FALSE(std::filesystem::exists(task->tmpCacheFile()));
    }
}

}  // namespace
}  // namespace jvtest
