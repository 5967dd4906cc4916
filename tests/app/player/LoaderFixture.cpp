/*
 * Test helpers for the caching loader: noise data and a one-time stall script for the peer, a
 * loader wired to both the recorded events and the asset loader, range requests that collect what
 * they receive, and a wait for the loader to end. Call start before ask, because start makes the
 * loader the asset loader's delegate.
 */
#include "LoaderFixture.h"

#include <algorithm>
#include <random>

namespace jvtest {

std::vector<uint8_t> LoaderTest::randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out)
        b = static_cast<uint8_t>(random());
    const uint8_t box[8] = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
    // Only min(8, size) bytes are overwritten, so a 3-byte buffer keeps just 0, 0, 0 and nothing
    // is written past its end.
    std::copy(box, box + std::min<size_t>(8, size), out.begin());
    return out;
}

jvpeer::PeerScript LoaderTest::stallsOnceAfter(size_t bytes) {
    jvpeer::PeerScript slow;
    slow.stallAfterBytes = bytes;
    slow.stallSeconds = 5;
    slow.times = 1;
    return slow;
}

std::shared_ptr<IWResourceLoader> LoaderTest::start(const kit::Url& url) {
    auto loader = IWResourceLoader::initWithURL(url, "video/mp4");
    loader->setDelegate(events);
    assetLoader.setDelegate(loader);
    return loader;
}

Asked LoaderTest::ask(const std::shared_ptr<IWResourceLoader>& loader, int64_t offset,
                      int64_t length, bool info) {
    Asked a;
    // The callbacks hold copies of these shared pointers, so the Asked returned by value still
    // sees what arrives. The outer optional of done stays empty until completion, and the inner
    // one holds any error.
    auto bytes = a.bytes;
    auto done = a.done;
    a.request = std::make_shared<kit::AssetResourceLoadingRequest>(
        loader->getStreamingUrl(), offset, length, info,
        [bytes](int64_t, std::string_view b) { bytes->append(b); },
        [done](std::optional<kit::Error> e) { *done = e; });
    assetLoader.issue(a.request);
    return a;
}

bool LoaderTest::finished(const std::shared_ptr<IWResourceLoader>& loader) {
    // This is true only when runUntil sees a finish or a failure in time and the loader is not
    // null.
    return runUntil([&] { return events->finished > 0 || !events->failures.empty(); }) && loader;
}

}  // namespace jvtest
