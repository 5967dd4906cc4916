/*
 * Decodes and encodes PNG with libpng's simplified png_image interface, after a chunk walk that
 * refuses truncated files. Decoding reads the header, checks the size against
 * Image::kMaxPixelCount, picks Grey8 or RGBA8 and lets libpng convert straight into the Image's
 * rows. Encoding asks libpng for the size first, then writes into a vector of that size.
 */
#include "kit/image/PngCodec.h"

#include <png.h>

#include <cstring>

#include "kit/base/Files.h"

namespace kit {

namespace {
png_image freshPngImage() {
    png_image img;
    // The simplified API expects a zeroed struct with only version set before the first call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    return img;
}

// libpng's one-call reader stops once it has the pixels and does not mind a missing end chunk,
// so a file cut off just before its end would pass. Walk the chunks to see that it is whole.
bool endsWithEndChunk(std::span<const uint8_t> data) {
    size_t pos = 8;
    // Starts after the 8-byte signature; each chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, so 12 + length bytes, and an empty IEND needs 12.
    while (data.size() - pos >= 12) {
        const size_t length = (size_t{data[pos]} << 24) | (size_t{data[pos + 1]} << 16) |
                              (size_t{data[pos + 2]} << 8) | size_t{data[pos + 3]};
        // Refuses a chunk that runs past the end, which also keeps pos within data so the
        // subtraction in the loop test cannot wrap.
        if (length > data.size() - pos - 12) return false;
        if (std::memcmp(&data[pos + 4], "IEND", 4) == 0) return true;
        pos += 12 + length;
    }
    return false;
}
}  // namespace

bool PngCodec::isPng(std::span<const uint8_t> data) {
    return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

std::shared_ptr<Image> PngCodec::decode(std::span<const uint8_t> data) {
    if (!isPng(data) || !endsWithEndChunk(data)) return nullptr;
    png_image img = freshPngImage();
    if (!png_image_begin_read_from_memory(&img, data.data(), data.size())) {
        png_image_free(&img);
        return nullptr;
    }
    const int64_t pixels = int64_t{img.width} * int64_t{img.height};
    if (img.width == 0 || img.height == 0 || pixels > Image::kMaxPixelCount) {
        png_image_free(&img);
        return nullptr;
    }
    // format from begin_read describes the file; assigning it afterwards tells finish_read what to
    // convert to.
    const bool grey = (img.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA)) == 0;
    img.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    auto out = std::make_shared<Image>(static_cast<int>(img.width), static_cast<int>(img.height),
                                       grey ? PixelFormat::Grey8 : PixelFormat::RGBA8);
    if (!png_image_finish_read(&img, nullptr, out->bytes().data(),
                               static_cast<png_int_32>(out->bytesPerRow()), nullptr)) {
        png_image_free(&img);
        return nullptr;
    }
    png_image_free(&img);
    return out;
}

std::optional<std::vector<uint8_t>> PngCodec::encode(const Image& image) {
    if (image.empty()) return std::nullopt;
    png_image img = freshPngImage();
    img.width = static_cast<png_uint_32>(image.pixelWidth());
    img.height = static_cast<png_uint_32>(image.pixelHeight());
    img.format = image.format() == PixelFormat::Grey8 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    const auto stride = static_cast<png_int_32>(image.bytesPerRow());
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only stores the needed byte count in size.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, image.bytes().data(), stride,
                                   nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, image.bytes().data(), stride,
                                   nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    png_image_free(&img);
    // The second call stores the bytes actually written, and the vector is trimmed to that count.
    out.resize(size);
    return out;
}

std::shared_ptr<Image> PngCodec::readFile(const std::filesystem::path& path) {
    auto data = readFileBytes(path);
    return data ? decode(*data) : nullptr;
}

bool PngCodec::writeFile(const Image& image, const std::filesystem::path& path) {
    auto data = encode(image);
    return data && writeFileAtomically(path, *data);
}

}  // namespace kit
