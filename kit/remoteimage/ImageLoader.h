#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "kit/base/Error.h"
#include "kit/base/Url.h"
#include "kit/image/Image.h"
#include "kit/image/ImageCache.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/ImageView.h"

namespace kit {

// Fills image views from addresses through the image download cache (ImageCache::shared()):
// memory first, then the disk (on a serial I/O queue), then the network (on a small download
// pool). The picture is kept under the address's full text, in memory and on disk.
//
// Each load becomes the view's latest request (a value attached to the view). An outcome reaches
// the view, on the main loop, only while the view is alive and that load is still its latest:
// a cell reused for another address never shows the picture of the one before. A superseded
// load, or one whose view went while its download was under way, still fills the cache, but its
// completion does not run; a load whose view went before its download started does not download.
//
// Addresses follow the HTTP layer's rules (Transport::resolve): http or https only, plain http only
// to loopback. Failures keep the placeholder and hand the completion an error: NetError codes in
// domain "kit.net" (the HTTP status for an answer outside 200-299, CannotDecodeContent for a
// body that is not a PNG or JPEG, BadUrl for no address).
class ImageLoader {
public:
    // Main loop. image is null exactly when error is set.
    using Completion =
        std::function<void(std::shared_ptr<const Image> image, std::optional<Error> error)>;

    static ImageLoader& shared();
    ImageLoader();
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Main thread. Shows the placeholder (null clears the view) at once, then the picture of
    // the address. A picture the memory cache holds is shown, and done called, before this
    // returns; every other outcome arrives on a later turn of the main loop.
    void load(const std::shared_ptr<ImageView>& view, std::optional<Url> url,
              std::shared_ptr<const Image> placeholder, Completion done);

    // For tests: blocks until the I/O queue and the downloads are idle, so that every outcome
    // has been posted to the main loop.
    void waitUntilIdle();

    // Removes every picture the image cache keeps on disk, on the I/O queue (after the disk
    // work before it); completion, when given, then runs on the main loop.
    void clearDisk(std::function<void()> completion);

    static constexpr size_t kDownloadThreads = 4;

private:
    void fetch(std::weak_ptr<ImageView> view, uint64_t requestId, std::string address,
               std::shared_ptr<ImageCache> cache, Completion done);

    std::atomic<uint64_t> nextRequestId_{0};
    std::shared_ptr<DispatchQueue> io_;
    std::shared_ptr<DispatchQueue> downloads_;
};

// The view shows placeholder, then the picture at url (see ImageLoader::load). Main thread.
void setImageWithUrl(const std::shared_ptr<ImageView>& view, std::optional<Url> url,
                     std::shared_ptr<const Image> placeholder = nullptr,
                     ImageLoader::Completion done = nullptr);

}  // namespace kit
