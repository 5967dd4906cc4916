#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kit/image/Image.h"

namespace kit {

// JPEG through libjpeg. Grey JPEGs decode to Grey8, colour (YCbCr, RGB, CMYK) to RGBA8 with
// alpha 255. Encoding writes the stored pixels (Grey8 as a grey JPEG); JPEG has no alpha, so
// RGBA pixels are laid over black, as the platform does. Orientation and scale are not recorded.
class JpegCodec {
public:
    static bool isJpeg(std::span<const uint8_t> data);  // starts FF D8 FF
    // Null when the data is not a whole JPEG: a stream that ends before its last marker is
    // refused rather than padded with grey.
    static std::shared_ptr<Image> decode(std::span<const uint8_t> data);
    // quality 0..1 (clamped), as the platform's compression quality; 1 is the best.
    static std::optional<std::vector<uint8_t>> encode(const Image& image, double quality);

    static std::shared_ptr<Image> readFile(const std::filesystem::path& path);
    // Atomic like PngCodec::writeFile.
    static bool writeFile(const Image& image, const std::filesystem::path& path, double quality);
};

}  // namespace kit
