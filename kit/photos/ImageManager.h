#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "kit/photos/PhotoAsset.h"

namespace kit {

enum class ImageContentMode { aspectFit, aspectFill };

struct ImageRequestOptions {
    // opportunistic: a quick low-quality image first, then the final one; highQualityFormat: the
    // final one alone.
    enum class DeliveryMode { opportunistic, highQualityFormat };
    DeliveryMode deliveryMode = DeliveryMode::opportunistic;
};

// What comes with each delivered image.
struct ImageRequestInfo {
    bool degraded = false;  // a quick stand-in; the final image follows
    std::optional<Error> error;
};

using ImageRequestId = int64_t;

// Loads photos of the library as images, at a target size in pixels (a side of zero or less:
// the photo's own size), fitted into it or filling it, never larger than the photo. The JPEG is
// decoded on a queue of the manager's; the images reach the handler on the main loop, in order:
// with the default options a degraded image (a quarter of the final size) and then the final one.
// A photo that cannot be read delivers once, without an image, with the error. A cancelled
// request delivers nothing more.
class ImageManager {
public:
    using Handler = std::function<void(std::shared_ptr<const Image>, const ImageRequestInfo&)>;

    ImageManager();
    virtual ~ImageManager();
    static ImageManager& defaultManager();

    ImageRequestId requestImage(const AssetPtr& asset, Size targetSize, ImageContentMode mode,
                                std::optional<ImageRequestOptions> options, Handler handler);
    void cancelImageRequest(ImageRequestId id);

    // The size an image of the photo comes out at for that target.
    static Size deliveredSize(const Asset& asset, Size targetSize, ImageContentMode mode);

    struct Shared;

protected:
    explicit ImageManager(bool caching);
    // Shared with the requests in flight, so a manager may go while they run.
    std::shared_ptr<Shared> shared_;
};

// The same, keeping the final images it made in memory by photo and size, so a grid that asks
// again as it scrolls decodes each thumbnail once.
class CachingImageManager : public ImageManager {
public:
    CachingImageManager() : ImageManager(true) {}
    void stopCachingImagesForAllAssets();
    size_t cachedImageCount() const;
};

}  // namespace kit
