#include "kit/ui/ImageInfo.h"

#if __has_include("kit/image/Image.h")
#include "kit/image/Image.h"
#define JV_HAS_IMAGE 1
#endif

namespace kit {

std::string imageNameOf(const Image* image) {
#ifdef JV_HAS_IMAGE
    if (image) return image->name().empty() ? std::string("(unnamed)") : image->name();
#else
    (void)image;
#endif
    return {};
}

Size imageSizeOf(const Image* image) {
#ifdef JV_HAS_IMAGE
    if (image) return image->size();
#else
    (void)image;
#endif
    return {0, 0};
}

}  // namespace kit
