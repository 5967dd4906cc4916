#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/image/JpegCodec.h"
#include "kit/photos/PhotoLibrary.h"

namespace jvtest {

// The first test photo's time; each later one is a day after the one before.
inline constexpr double kFirstPhoto = 1'780'000'000;

// Adds the i-th test photo to the kit's library: width x height, red i * 40 to tell them apart,
// taken at kFirstPhoto + i days at (30 + i/100, 120). The library's id, or none when refused.
inline std::optional<std::string> addTestPhoto(int i, int width, int height,
                                               kit::PhotoLibrary::NewAsset photo = {}) {
    kit::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, {static_cast<uint8_t>(i * 40), 90, 160, 255});
    photo.creationDate = kit::Date::fromTimeIntervalSince1970(kFirstPhoto + i * 86400);
    photo.location = kit::PhotoLocation{30 + i / 100.0, 120};
    auto id = kit::PhotoLibrary::shared().addAsset(*kit::JpegCodec::encode(image, 0.9), photo);
    if (!id.ok()) return std::nullopt;
    return id.value();
}

}  // namespace jvtest
