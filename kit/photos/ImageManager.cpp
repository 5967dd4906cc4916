/*
 * Loads photo files as images off the main thread and hands them to the caller on the main loop.
 * requestImage sizes each request with deliveredSize, then decodes and scales on a shared queue
 * through Shared::finalImage. Each result goes out through deliver, which drops it once the id is
 * cancelled. Shared, held by every running request, keeps the id counter, the cancelled ids and
 * the cache.
 */
#include "kit/photos/ImageManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

#include "kit/image/BitmapContext.h"
#include "kit/runtime/DispatchQueue.h"

namespace kit {

namespace {

std::shared_ptr<DispatchQueue> decodeQueue() {
    static std::shared_ptr<DispatchQueue> queue = DispatchQueue::concurrent("kit.photos.images", 2);
    return queue;
}

std::shared_ptr<const Image> scaled(const Image& image, Size size) {
    // Never enlarges: a target at least as large on both sides returns an unscaled copy. Otherwise
    // the image is stretched to size, whose aspect ratio the callers keep.
    if (size.width >= image.pixelWidth() && size.height >= image.pixelHeight())
        return std::make_shared<const Image>(image);
    BitmapContext context(size, 1.0);
    context.drawImage(image, Rect{{0, 0}, size});
    return context.makeImage();
}

}  // namespace

struct ImageManager::Shared {
    std::mutex mutex;
    std::set<ImageRequestId> cancelled;
    std::atomic<ImageRequestId> next{1};
    bool caching = false;
    std::map<std::string, std::shared_ptr<const Image>> cache;

    std::shared_ptr<const Image> finalImage(const Asset& asset, Size size) {
        const std::string key = asset.localIdentifier + "@" + std::to_string(size.width) + "x" +
                                std::to_string(size.height);
        // caching is fixed at construction, so it is read without the lock; decoding runs outside
        // the lock.
        if (caching) {
            std::lock_guard lock(mutex);
            if (auto it = cache.find(key); it != cache.end()) return it->second;
        }
        auto image = Image::readFile(asset.file);
        if (!image || image->empty()) return nullptr;
        auto out = scaled(*image, size);
        if (caching) {
            std::lock_guard lock(mutex);
            cache[key] = out;
        }
        return out;
    }
};

ImageManager::ImageManager() : shared_(std::make_shared<Shared>()) {}
ImageManager::ImageManager(bool caching) : shared_(std::make_shared<Shared>()) {
    shared_->caching = caching;
}
ImageManager::~ImageManager() = default;

ImageManager& ImageManager::defaultManager() {
    static ImageManager manager;
    return manager;
}

Size ImageManager::deliveredSize(const Asset& asset, Size target, ImageContentMode mode) {
    const double w = std::max(1, asset.pixelWidth);
    const double h = std::max(1, asset.pixelHeight);
    // A side of zero, a negative side or a NaN side gives the photo's own size.
    if (!(target.width > 0 && target.height > 0)) return {w, h};
    const double fit = std::min(target.width / w, target.height / h);
    const double fill = std::max(target.width / w, target.height / h);
    // 4000x3000 into 300x300: fit gives 0.075, so 300x225; fill gives 0.1, so 400x300. k is capped
    // at 1, so the image is never larger than the photo.
    const double k = std::min(1.0, mode == ImageContentMode::aspectFit ? fit : fill);
    return {std::max(1.0, std::round(w * k)), std::max(1.0, std::round(h * k))};
}

ImageRequestId ImageManager::requestImage(const AssetPtr& asset, Size targetSize,
                                          ImageContentMode mode,
                                          std::optional<ImageRequestOptions> options,
                                          Handler handler) {
    const ImageRequestId id = shared_->next++;
    const bool quickFirst = options.value_or(ImageRequestOptions{}).deliveryMode ==
                            ImageRequestOptions::DeliveryMode::opportunistic;
    auto shared = shared_;
    auto deliver = [shared, id, handler](std::shared_ptr<const Image> image,
                                         ImageRequestInfo info) {
        dispatchMain([shared, id, handler, image, info] {
            {
                std::lock_guard lock(shared->mutex);
                // Checked on the main loop at delivery, so a cancel made before a posted result
                // runs drops that result.
                if (shared->cancelled.count(id)) return;
            }
            if (handler) handler(image, info);
        });
    };
    if (!asset) {
        deliver(nullptr, {false, Error{"kit.photos", 5, "没有这张照片"}});
        return id;
    }
    decodeQueue()->async([shared, asset, targetSize, mode, quickFirst, deliver] {
        const Size size = deliveredSize(*asset, targetSize, mode);
        auto image = shared->finalImage(*asset, size);
        if (!image) {
            deliver(nullptr, {false, Error{"kit.photos", 6, "照片无法读取"}});
            return;
        }
        if (quickFirst) {
            // The quick image is a quarter of the final size, at least 1: 300x225 gives 75x56,
            // delivered as degraded before the final image.
            const Size quick{std::max(1.0, std::floor(size.width / 4)),
                             std::max(1.0, std::floor(size.height / 4))};
            deliver(scaled(*image, quick), {true, std::nullopt});
        }
        deliver(image, {false, std::nullopt});
    });
    return id;
}

void ImageManager::cancelImageRequest(ImageRequestId id) {
    std::lock_guard lock(shared_->mutex);
    // Only marks the id: a decode in flight still runs, and ids stay in the set.
    shared_->cancelled.insert(id);
}

void CachingImageManager::stopCachingImagesForAllAssets() {
    std::lock_guard lock(shared_->mutex);
    // Caching stays on, so later requests refill the cache.
    shared_->cache.clear();
}

size_t CachingImageManager::cachedImageCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->cache.size();
}

}  // namespace kit
