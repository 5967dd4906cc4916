/*
 * Reads an image's name and size for views, with fallbacks for a null image or an empty name.
 */
#include "kit/ui/ImageInfo.h"

#include "kit/image/Image.h"

namespace kit {

std::string imageNameOf(const Image* image) {
    if (!image) return {};
    return image->name().empty() ? std::string("(unnamed)") : image->name();
}

Size imageSizeOf(const Image* image) {
    return image ? image->size() : Size{0, 0};
}

}  // namespace kit
