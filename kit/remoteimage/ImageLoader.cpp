#include "kit/remoteimage/ImageLoader.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "kit/base/ProcessExit.h"
#include "kit/base/ProcessReset.h"
#include "kit/net/HttpBytes.h"
#include "kit/net/NetError.h"
#include "kit/net/Transport.h"

namespace kit {

namespace {

constexpr const char* kLatestRequestKey = "kit.image.latestRequest";

// What a view was last asked to show.
struct LatestRequest {
    uint64_t id = 0;
    std::string address;  // "" for a load without an address
};

bool isLatest(const ImageView& view, uint64_t requestId) {
    const auto* latest = view.attachedAs<LatestRequest>(kLatestRequestKey);
    return latest && latest->id == requestId;
}

// Hands an outcome to the view on the main loop, unless the view has gone or moved on.
void deliver(std::weak_ptr<ImageView> view, uint64_t requestId, std::shared_ptr<const Image> image,
             std::optional<Error> error, ImageLoader::Completion done) {
    dispatchMain([view = std::move(view), requestId, image = std::move(image),
                  error = std::move(error), done = std::move(done)] {
        auto target = view.lock();
        if (!target || !isLatest(*target, requestId)) return;
        if (image) target->setImage(image);
        if (done) done(image, error);
    });
}

}  // namespace

ImageLoader& ImageLoader::shared() {
    static ImageLoader loader;
    static const bool registered = [] {
        // Work of one test must not land in the next one's home or run loop.
        registerProcessReset([] { shared().waitUntilIdle(); });
        // Cover downloads finish while the caches and the network they write to still exist.
        registerProcessExit([] { shared().waitUntilIdle(); });
        return true;
    }();
    (void)registered;
    return loader;
}

ImageLoader::ImageLoader() {
    // The TLS library frees each thread's state when the thread ends, unless its own exit-time
    // clean-up has already run; setting it up first makes that clean-up run after our threads
    // have been joined.
    Transport::initialise();
    io_ = DispatchQueue::serial("kit.image.io");
    downloads_ = DispatchQueue::concurrent("kit.image.download", kDownloadThreads);
}

ImageLoader::~ImageLoader() {
    // The I/O queue hands disk misses to the downloads: it must drain while they still run.
    io_.reset();
    downloads_.reset();
}

void ImageLoader::clearDisk(std::function<void()> completion) {
    io_->async([cache = ImageCache::shared(), completion = std::move(completion)] {
        if (cache) cache->clearDisk();
        if (completion) dispatchMain(completion);
    });
}

void ImageLoader::waitUntilIdle() {
    // A disk miss hands on to the downloads, so the I/O queue goes first.
    io_->waitUntilIdle();
    downloads_->waitUntilIdle();
}

void ImageLoader::load(const std::shared_ptr<ImageView>& view, std::optional<Url> url,
                       std::shared_ptr<const Image> placeholder, Completion done) {
    if (!view) return;
    const uint64_t requestId = ++nextRequestId_;
    const std::string address = url ? url->absoluteString() : std::string();
    view->setAttached(kLatestRequestKey, LatestRequest{requestId, address});
    view->setImage(std::move(placeholder));

    std::weak_ptr<ImageView> weakView = view;
    if (!url) {
        deliver(std::move(weakView), requestId, nullptr,
                NetError::make(NetError::BadUrl, "图片地址为空"), std::move(done));
        return;
    }
    // Refused before anything is read: an address the network would refuse must not be
    // answered from an earlier cache entry either.
    if (auto resolved = Transport::resolve("", address); !resolved) {
        deliver(std::move(weakView), requestId, nullptr, resolved.error(), std::move(done));
        return;
    }

    auto cache = ImageCache::shared();
    if (auto image = cache->imageFromMemoryCacheForKey(address)) {
        view->setImage(image);
        if (done) done(image, std::nullopt);
        return;
    }
    io_->async([this, weakView = std::move(weakView), requestId, address, cache,
                done = std::move(done)]() mutable {
        if (auto image = cache->imageFromDiskCacheForKey(address)) {
            deliver(std::move(weakView), requestId, std::move(image), std::nullopt,
                    std::move(done));
            return;
        }
        fetch(std::move(weakView), requestId, std::move(address), std::move(cache),
              std::move(done));
    });
}

void ImageLoader::fetch(std::weak_ptr<ImageView> view, uint64_t requestId, std::string address,
                        std::shared_ptr<ImageCache> cache, Completion done) {
    downloads_->async([view = std::move(view), requestId, address = std::move(address),
                       cache = std::move(cache), done = std::move(done)]() mutable {
        // Nobody can see a picture whose view went while it waited for a download thread
        // (a map zoomed on past its pins, a list scrolled on): asking the network for it would
        // only hold up the pictures still wanted.
        if (view.expired()) return;
        auto body = fetchBytes(address, "image/png,image/jpeg,image/*");
        if (!body) {
            deliver(std::move(view), requestId, nullptr, body.error(), std::move(done));
            return;
        }
        const std::string& bytes = *body;
        std::shared_ptr<const Image> image = Image::decode(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (!image || image->empty()) {
            deliver(std::move(view), requestId, nullptr,
                    NetError::make(NetError::CannotDecodeContent, "图片数据无法识别"),
                    std::move(done));
            return;
        }
        cache->storeImage(image, address, true);
        deliver(std::move(view), requestId, std::move(image), std::nullopt, std::move(done));
    });
}

void setImageWithUrl(const std::shared_ptr<ImageView>& view, std::optional<Url> url,
                     std::shared_ptr<const Image> placeholder, ImageLoader::Completion done) {
    ImageLoader::shared().load(view, std::move(url), std::move(placeholder), std::move(done));
}

}  // namespace kit
