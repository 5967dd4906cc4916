/*
 * Reads the image picker's source availability and media types from settings, under a key prefix
 * per source type.
 */
#include "kit/photos/ImagePickerSources.h"

#include <sstream>

#include "kit/base/Settings.h"

namespace kit {
namespace {
std::string prefix(ImagePickerSourceType type) {
    switch (type) {
        case ImagePickerSourceType::camera:
            return "device.camera.";
        case ImagePickerSourceType::savedPhotosAlbum:
            return "device.savedPhotosAlbum.";
        case ImagePickerSourceType::photoLibrary:
            break;
    }
    // photoLibrary, and any value outside the enum, use this prefix.
    return "device.photoLibrary.";
}
}  // namespace

bool isImagePickerSourceTypeAvailable(ImagePickerSourceType type) {
    // Only the exact text "1" counts as available.
    return Settings::shared().get(prefix(type) + "available", "1") == "1";
}

std::vector<std::string> availableMediaTypes(ImagePickerSourceType type) {
    if (!isImagePickerSourceTypeAvailable(type)) return {};
    std::string list = Settings::shared().get(prefix(type) + "mediaTypes",
                                              std::string(kMediaTypeImage) + "," + kMediaTypeMovie);
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    // Splits on commas and drops empty items, so "a,,b," gives ["a","b"]; the default gives
    // public.image and public.movie.
    while (std::getline(in, item, ',')) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

}  // namespace kit
