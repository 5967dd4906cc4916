#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "kit/media/AssetResourceLoadingRequest.h"
#include "player/IWResourceLoader.h"

namespace jvtest {

// Records what the loader tells its delegate.
struct LoaderEvents : IWResourceLoaderDelegate {
    int finished = 0;
    std::vector<kit::Error> failures;
    void resourceLoaderURLConnectionDidFinishLoadingWithTask(IWResourceLoader&,
                                                             IWResourceLoadingTask&) override {
        ++finished;
    }
    void resourceLoaderURLConnectionDidFailLoadingWithTask(IWResourceLoader&,
                                                           IWResourceLoadingTask&,
                                                           const kit::Error& error) override {
        failures.push_back(error);
    }
};

// A loading request as the player would make it, with what it received.
struct Asked {
    std::shared_ptr<kit::AssetResourceLoadingRequest> request;
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    std::shared_ptr<std::optional<std::optional<kit::Error>>> done =
        std::make_shared<std::optional<std::optional<kit::Error>>>();
};

// The caching loader driven as the player drives it, against the peer's media host.
class LoaderTest : public PlayerTest {
protected:
    // Noise that begins like a movie file (a "free" box of 8 bytes), so only the rule under
    // test decides whether it is cached.
    static std::vector<uint8_t> randomBytes(size_t size, unsigned seed);
    static std::string text(const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    // The first answer stalls after some bytes, long enough that the download is restarted
    // or retried before it would go on.
    static jvpeer::PeerScript stallsOnceAfter(size_t bytes);
    std::shared_ptr<IWResourceLoader> start(const kit::Url& url);
    Asked ask(const std::shared_ptr<IWResourceLoader>& loader, int64_t offset, int64_t length,
              bool info = false);
    bool finished(const std::shared_ptr<IWResourceLoader>& loader);

    std::shared_ptr<LoaderEvents> events = std::make_shared<LoaderEvents>();
    kit::AssetResourceLoader assetLoader;
};

}  // namespace jvtest
