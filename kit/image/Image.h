#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/image/ImageOrientation.h"

namespace kit {

// RGBA8: four bytes per pixel, red, green, blue, alpha, with straight (not premultiplied)
// alpha, the form PNG stores. Grey8: one byte per pixel, no alpha (fully opaque).
enum class PixelFormat { RGBA8, Grey8 };

struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Rgba8&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba8& p);

// The grey a colour turns into (Rec. 601 luma weights).
uint8_t lumaOf(uint8_t r, uint8_t g, uint8_t b);

// A bitmap with the platform image's metadata: a scale (pixels per point), an orientation that
// says how the stored pixels are shown, and the name it was loaded under. Rows are stored top
// first, tightly packed. Images handed around as shared pointers are treated as immutable
// once published (named images are shared by everyone who asks for the name).
class Image {
public:
    Image() = default;  // empty: no pixels
    // All bytes zero: transparent black (RGBA8) or black (Grey8). A side <= 0 gives an empty
    // image.
    Image(int pixelWidth, int pixelHeight, PixelFormat format = PixelFormat::RGBA8,
          double scale = 1.0);

    // "<bundle>/images/<name>.png" at scale 2 (".png" is not added twice), cached per name; an
    // image registered with setNamedImageForTesting wins. Null when there is no such image, when it
    // does not decode, or when the name would leave the images folder.
    static std::shared_ptr<const Image> named(const std::string& name);
    // Registers (or, with null, forgets) an in-memory image under a name. Cleared, with the
    // cache, on process reset.
    static void setNamedImageForTesting(const std::string& name,
                                        std::shared_ptr<const Image> image);

    // PNG or JPEG, told apart by their signatures; null for anything else, truncated or bad.
    static std::shared_ptr<Image> decode(std::span<const uint8_t> data, double scale = 1.0);
    static std::shared_ptr<Image> readFile(const std::filesystem::path& path, double scale = 1.0);

    bool empty() const { return width_ == 0 || height_ == 0; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    PixelFormat format() const { return format_; }
    int bytesPerPixel() const { return format_ == PixelFormat::RGBA8 ? 4 : 1; }
    size_t bytesPerRow() const { return static_cast<size_t>(width_) * bytesPerPixel(); }

    double scale() const { return scale_; }
    void setScale(double scale);  // ignored unless > 0
    ImageOrientation orientation() const { return orientation_; }
    void setOrientation(ImageOrientation o) { orientation_ = o; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // As shown: the orientation applied, in points (pixels / scale).
    Size size() const;
    int shownPixelWidth() const { return swapsWidthAndHeight(orientation_) ? height_ : width_; }
    int shownPixelHeight() const { return swapsWidthAndHeight(orientation_) ? width_ : height_; }

    // Stored pixels (orientation not applied). Grey reads as (v, v, v, 255); writing RGBA into
    // grey stores its luma, alpha dropped. Reads outside the bitmap give {0, 0, 0, 0}; writes
    // outside it are ignored.
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 p);
    void fill(Rgba8 p);
    std::span<uint8_t> bytes() { return bytes_; }
    std::span<const uint8_t> bytes() const { return bytes_; }

    // Same size, format and bytes; scale, orientation and name are not compared.
    bool samePixels(const Image& other) const;
    // The same picture in another pixel format: grey gains alpha 255; RGBA turns into the
    // luma of its colour laid over black.
    Image converted(PixelFormat format) const;

    // Decoders refuse bitmaps larger than this rather than allocate what a hostile header asks.
    static constexpr int64_t kMaxPixelCount = int64_t{1} << 26;

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::RGBA8;
    double scale_ = 1.0;
    ImageOrientation orientation_ = ImageOrientation::Up;
    std::string name_;
    std::vector<uint8_t> bytes_;
};

}  // namespace kit
