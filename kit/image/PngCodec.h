#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kit/image/Image.h"

namespace kit {

// PNG through libpng. Decoding keeps grey pictures without alpha as Grey8 and turns every other
// kind (palette, grey with alpha, RGB, 16-bit) into straight-alpha RGBA8. Encoding writes the
// stored pixels; orientation and scale are not recorded.
class PngCodec {
public:
    static bool isPng(std::span<const uint8_t> data);  // the 8-byte signature
    // Null when the data is not one whole, intact PNG (bad CRC, truncated, oversized).
    static std::shared_ptr<Image> decode(std::span<const uint8_t> data);
    // None for an empty image.
    static std::optional<std::vector<uint8_t>> encode(const Image& image);

    static std::shared_ptr<Image> readFile(const std::filesystem::path& path);
    // Written to a temporary file beside the target and renamed over it, so a failure never
    // leaves half a file behind. False when the image is empty or the file cannot be written.
    static bool writeFile(const Image& image, const std::filesystem::path& path);
};

}  // namespace kit
