/*
 * Tests setImageWithUrl and the shared ImageLoader against a loopback HTTP server. A call shows
 * the placeholder at once, delivers the decoded picture later on the main loop, and keeps it in
 * the shared ImageCache under the address's full text. Failures become NetError codes and leave
 * the placeholder in place. An outcome is dropped when the view has moved on to another address or
 * has been destroyed. Pictures already cached need no request. Gate holds server answers back so
 * each test decides the order in which loads finish.
 */
#include "kit/remoteimage/ImageLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kit/image/ImageCache.h"
#include "kit/image/PngCodec.h"
#include "kit/net/NetError.h"
#include "kit/testing/AppTest.h"
#include "tests/kit/image/TestImages.h"
#include "tests/kit/net/LoopbackServer.h"

namespace kit {
namespace {

namespace fs = std::filesystem;
using jvtest::LoopbackServer;
using Reply = LoopbackServer::Reply;
using testing::imageFromRows;
using testing::rowsOf;

std::shared_ptr<const Image> picture(const std::vector<std::string>& rows) {
    return std::make_shared<Image>(imageFromRows(rows));
}

// Returns an empty string when encoding fails.
std::string pngOf(const std::vector<std::string>& rows) {
    auto bytes = PngCodec::encode(imageFromRows(rows));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Row strings for imageFromRows, one of each per picture. Since rowsOf reads rows back, comparing
// rows compares pixels.
const std::vector<std::string> kRed = {"AA", "AA"};
const std::vector<std::string> kGreen = {"BB", "BB"};
const std::vector<std::string> kBlue = {"CC", "CC"};
const std::vector<std::string> kPlaceholder = {"W"};

// What one load handed its completion, and how often.
struct Outcome {
    // calls is counted separately from image and error, so a test can tell a completion that never
    // ran from one that ran with nothing.
    int calls = 0;
    std::shared_ptr<const Image> image;
    std::optional<Error> error;
};

// Holds a server's answer back until the test opens it; always opened before the server goes,
// whose destructor waits for the answering thread.
struct Gate {
    std::promise<void> promise;
    // Shared so every waiting answering thread can wait on it at the same time.
    std::shared_future<void> opened = promise.get_future().share();
    std::once_flag once;
    void open() {
        // call_once lets both the test and OpenOnExit open the gate; setting a promise twice would
        // throw.
        std::call_once(once, [this] { promise.set_value(); });
    }
};
// Declared after the server, so it is destroyed first and opens the gate before the server's
// destructor waits for its answering thread.
struct OpenOnExit {
    std::shared_ptr<Gate> gate;
    ~OpenOnExit() { gate->open(); }
};

ImageLoader::Completion recordInto(const std::shared_ptr<Outcome>& out) {
    // The lambda holds the Outcome, so the record lives as long as the loader keeps the
    // completion. Only the last image and error are kept, and calls counts every run.
    return [out](std::shared_ptr<const Image> image, std::optional<Error> error) {
        ++out->calls;
        out->image = std::move(image);
        out->error = std::move(error);
    };
}

Url url(const std::string& text) {
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    // A bad address records a failure and falls back to a file URL so the test can go on.
    return parsed.value_or(Url::fileUrl("/"));
}

class ImageLoaderTest : public testing::AppTest {
protected:
    // Lets every outcome reach the main loop, then runs it.
    void settle() {
        // The loader finishes first so any outcome it posts is already queued when the main loop
        // runs; the other order could leave the last posts unrun.
        ImageLoader::shared().waitUntilIdle();
        runUntilIdle();
    }
    std::shared_ptr<ImageView> view = std::make_shared<ImageView>();
    std::shared_ptr<const Image> placeholder = picture(kPlaceholder);
};

TEST_F(ImageLoaderTest, ShowsThePlaceholderAtOnceThenThePictureAndKeepsIt) {
    LoopbackServer server([](const LoopbackServer::Request& r) {
        // Only this path gets a PNG; any other path gets 404.
        return r.path == "/covers/a.png" ? Reply::answer(200, pngOf(kRed), "image/png")
                                         : Reply::answer(404, "");
    });
    const std::string address = server.baseUrl() + "covers/a.png";
    view->setImage(picture(kBlue));  // what the reused cell showed before

    auto out = std::make_shared<Outcome>();
    setImageWithUrl(view, url(address), placeholder, recordInto(out));
    // Nothing is cached for this address, so the placeholder replaces the old picture at once and
    // the completion has not run yet.
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(out->calls, 0);

    ASSERT_TRUE(runUntil([&] { return out->calls > 0; }));
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->error, std::nullopt);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(rowsOf(*view->image()), kRed);
    EXPECT_EQ(out->image, view->image());
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");

    // Kept under the address's full text, in memory and on disk.
    auto cache = ImageCache::shared();
    EXPECT_EQ(cache->imageFromMemoryCacheForKey(address), view->image());
    EXPECT_TRUE(fs::exists(cache->diskPathForKey(address)));
}

TEST_F(ImageLoaderTest, FailuresKeepThePlaceholderAndSayWhy) {
    LoopbackServer server([](const LoopbackServer::Request& r) {
        if (r.path == "/missing.png") return Reply::answer(404, "no such picture", "text/plain");
        if (r.path == "/text.png") return Reply::answer(200, "not a picture", "image/png");
        // The first 40 bytes of a valid PNG, which cannot be decoded.
        if (r.path == "/cut.png") return Reply::answer(200, pngOf(kRed).substr(0, 40));
        return Reply::hangUp();
    });
    struct Case {
        const char* name;
        std::optional<std::string> address;
        int64_t code;
        size_t requests;  // how many reached the server
    };
    // The server's own plain-http loopback address loads, while plain http to another host is
    // refused before any request. An HTTP status is reported as its number, for example 404.
    const Case cases[] = {
        {"status", server.baseUrl() + "missing.png", 404, 1},
        {"not a picture", server.baseUrl() + "text.png", NetError::CannotDecodeContent, 1},
        {"truncated", server.baseUrl() + "cut.png", NetError::CannotDecodeContent, 1},
        {"hang-up", server.baseUrl() + "gone.png", NetError::ConnectionLost, 1},
        {"plain http elsewhere", "http://media.example.cn/a.png",
         NetError::InsecureConnectionRefused, 0},
        {"other scheme", "ftp://127.0.0.1/a.png", NetError::UnsupportedUrl, 0},
        {"no address", std::nullopt, NetError::BadUrl, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by every case, so requests are counted from this point on.
        const size_t before = server.requestCount();
        auto out = std::make_shared<Outcome>();
        setImageWithUrl(view, c.address ? std::optional(url(*c.address)) : std::nullopt,
                        placeholder, recordInto(out));
        // After the first call, settle gives any second call time to appear before calls is
        // checked.
        ASSERT_TRUE(runUntil([&] { return out->calls > 0; }));
        settle();
        EXPECT_EQ(out->calls, 1);
        EXPECT_EQ(out->image, nullptr);
        ASSERT_TRUE(out->error.has_value());
        EXPECT_EQ(out->error->domain, NetError::kDomain);
        EXPECT_EQ(out->error->code, c.code) << *out->error;
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_EQ(server.requestCount() - before, c.requests);
        if (c.address) {
            // A failed load leaves nothing on disk under its address.
            EXPECT_EQ(ImageCache::shared()->imageFromDiskCacheForKey(*c.address), nullptr);
        }
    }
}

TEST_F(ImageLoaderTest, AnOutcomeForAnEarlierAddressIsDropped) {
    auto gate = std::make_shared<Gate>();
    LoopbackServer server([gate](const LoopbackServer::Request& r) {
        if (r.path == "/first.png") {
            // This request only answers after the gate opens.
            gate->opened.wait();  // answers only after the second load has been shown
            return Reply::answer(200, pngOf(kRed), "image/png");
        }
        return Reply::answer(200, pngOf(kGreen), "image/png");
    });
    OpenOnExit openOnExit{gate};

    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    setImageWithUrl(view, url(server.baseUrl() + "first.png"), placeholder, recordInto(first));
    // A null placeholder clears the view at once.
    setImageWithUrl(view, url(server.baseUrl() + "second.png"), nullptr, recordInto(second));
    EXPECT_EQ(view->image(), nullptr) << "the second load's (absent) placeholder shows at once";

    ASSERT_TRUE(runUntil([&] { return second->calls > 0; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(rowsOf(*view->image()), kGreen);

    // Only now may the first load finish, after the second has already been shown.
    gate->open();
    settle();
    // The view now belongs to the second address, so the first load's completion never runs and
    // the green picture stays.
    EXPECT_EQ(first->calls, 0);
    EXPECT_EQ(rowsOf(*view->image()), kGreen);
    EXPECT_EQ(second->calls, 1);
    // The earlier picture still came down and is cached for whoever asks for it next.
    auto cached = ImageCache::shared()->imageFromMemoryCacheForKey(server.baseUrl() + "first.png");
    ASSERT_TRUE(cached);
    EXPECT_EQ(rowsOf(*cached), kRed);
}

TEST_F(ImageLoaderTest, AnOutcomeForAViewThatHasGoneIsDropped) {
    auto gate = std::make_shared<Gate>();
    LoopbackServer server([gate](const LoopbackServer::Request&) {
        gate->opened.wait();
        return Reply::answer(200, pngOf(kRed), "image/png");
    });
    OpenOnExit openOnExit{gate};
    auto out = std::make_shared<Outcome>();
    std::weak_ptr<ImageView> weak = view;
    setImageWithUrl(view, url(server.baseUrl() + "a.png"), placeholder, recordInto(out));
    // Waits until the download has reached the server, so the view goes while its load is in
    // flight.
    ASSERT_TRUE(server.waitForRequests(1, 10));
    view.reset();
    EXPECT_TRUE(weak.expired()) << "a load in flight does not keep its view alive";

    gate->open();
    settle();
    EXPECT_EQ(out->calls, 0);
}

TEST_F(ImageLoaderTest, ALoadWhoseViewWentBeforeItsDownloadStartedAsksTheNetworkForNothing) {
    auto gate = std::make_shared<Gate>();
    LoopbackServer server([gate](const LoopbackServer::Request& r) {
        // Every path starting with /busy blocks until the gate opens.
        if (r.path.rfind("/busy", 0) == 0) gate->opened.wait();
        return Reply::answer(200, pngOf(kRed), "image/png");
    });
    OpenOnExit openOnExit{gate};
    // Every download thread held by a picture that is still wanted.
    std::vector<std::shared_ptr<ImageView>> busy;
    // Fills each download thread with a load whose view is kept in busy, so later loads must
    // queue.
    for (size_t i = 0; i < ImageLoader::kDownloadThreads; ++i) {
        busy.push_back(std::make_shared<ImageView>());
        setImageWithUrl(busy.back(), url(server.baseUrl() + "busy" + std::to_string(i) + ".png"));
    }
    ASSERT_TRUE(server.waitForRequests(ImageLoader::kDownloadThreads, 10));

    auto gone = std::make_shared<Outcome>();
    auto kept = std::make_shared<Outcome>();
    auto other = std::make_shared<ImageView>();
    setImageWithUrl(view, url(server.baseUrl() + "gone.png"), placeholder, recordInto(gone));
    setImageWithUrl(other, url(server.baseUrl() + "kept.png"), placeholder, recordInto(kept));
    // The view goes while its load is still queued behind the busy ones.
    view.reset();

    gate->open();
    settle();
    EXPECT_EQ(gone->calls, 0);
    EXPECT_EQ(kept->calls, 1) << "a view still there gets its picture";
    // The busy requests plus kept's one: the gone load never reached the network and left nothing
    // in the cache.
    EXPECT_EQ(server.requestCount(), ImageLoader::kDownloadThreads + 1);
    EXPECT_EQ(ImageCache::shared()->imageFromMemoryCacheForKey(server.baseUrl() + "gone.png"),
              nullptr);
}

TEST_F(ImageLoaderTest, CachedPicturesNeedNoRequest) {
    // Answers blue, so any picture this server sent would be told apart from the cached red and
    // green.
    LoopbackServer server(
        [](const LoopbackServer::Request&) { return Reply::answer(200, pngOf(kBlue)); });
    auto cache = ImageCache::shared();
    const std::string inMemory = server.baseUrl() + "memory.png";
    const std::string onDisk = server.baseUrl() + "disk.png";
    // A false third argument stores in memory only, while true also writes the file.
    ASSERT_TRUE(cache->storeImage(picture(kRed), inMemory, false));
    ASSERT_TRUE(cache->storeImage(picture(kGreen), onDisk, true));
    cache->removeImageForKey(onDisk, false);  // only the file is left

    // From memory: shown, and the completion run, before the call returns.
    auto fromMemory = std::make_shared<Outcome>();
    setImageWithUrl(view, url(inMemory), placeholder, recordInto(fromMemory));
    // Found in memory, so the picture is shown and the completion has run before setImageWithUrl
    // returns.
    EXPECT_EQ(fromMemory->calls, 1);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(rowsOf(*view->image()), kRed);

    // From disk: the placeholder first, the picture on a later turn.
    auto other = std::make_shared<ImageView>();
    auto fromDisk = std::make_shared<Outcome>();
    setImageWithUrl(other, url(onDisk), placeholder, recordInto(fromDisk));
    // A disk hit is read on a later turn of the loop, so the placeholder shows until then.
    EXPECT_EQ(other->image(), placeholder);
    ASSERT_TRUE(runUntil([&] { return fromDisk->calls > 0; }));
    EXPECT_EQ(fromDisk->error, std::nullopt);
    ASSERT_TRUE(other->image());
    EXPECT_EQ(rowsOf(*other->image()), kGreen);
    EXPECT_TRUE(cache->imageFromMemoryCacheForKey(onDisk)) << "read back into memory";

    settle();
    // Neither load reached the server, and the first view still shows the picture taken from
    // memory.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(rowsOf(*view->image()), kRed);
}

}  // namespace
}  // namespace kit
