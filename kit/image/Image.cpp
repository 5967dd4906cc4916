/*
 * Stores bitmaps as tightly packed bytes with bounds-checked pixel access, converts between the
 * two pixel formats, decodes PNG or JPEG data, and keeps a process-wide table of named images.
 * Lookups by name check in-memory registrations first, then a cache of files loaded from the
 * bundle. One mutex guards both tables, and the process-reset hook empties them.
 */
#include "kit/image/Image.h"

#include <cmath>
#include <map>
#include <mutex>
#include <ostream>

#include "kit/base/Files.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"
#include "kit/image/JpegCodec.h"
#include "kit/image/PngCodec.h"

namespace kit {

std::ostream& operator<<(std::ostream& os, const Rgba8& p) {
    return os << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a)
              << ")";
}

uint8_t lumaOf(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
}

Image::Image(int pixelWidth, int pixelHeight, PixelFormat format, double scale)
    : format_(format), scale_(scale > 0 ? scale : 1.0) {
    // A side of zero or less leaves the image empty with no bytes, and the scale still falls back
    // to 1 when it is not positive.
    if (pixelWidth <= 0 || pixelHeight <= 0) return;
    width_ = pixelWidth;
    height_ = pixelHeight;
    bytes_.assign(bytesPerRow() * static_cast<size_t>(height_), 0);
}

void Image::setScale(double scale) {
    if (scale > 0 && std::isfinite(scale)) scale_ = scale;
}

Size Image::size() const {
    return {shownPixelWidth() / scale_, shownPixelHeight() / scale_};
}

Rgba8 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // The offset is the row times the row stride plus the column times the pixel size. In a
    // 10-pixel-wide RGBA8 image, (3, 2) starts at byte 2·40 + 3·4 = 92.
    const uint8_t* p = bytes_.data() + static_cast<size_t>(y) * bytesPerRow() +
                       static_cast<size_t>(x) * bytesPerPixel();
    if (format_ == PixelFormat::Grey8) return {p[0], p[0], p[0], 255};
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Rgba8 v) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = bytes_.data() + static_cast<size_t>(y) * bytesPerRow() +
                 static_cast<size_t>(x) * bytesPerPixel();
    if (format_ == PixelFormat::Grey8) {
        p[0] = lumaOf(v.r, v.g, v.b);
        return;
    }
    p[0] = v.r;
    p[1] = v.g;
    p[2] = v.b;
    p[3] = v.a;
}

void Image::fill(Rgba8 v) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            setPixel(x, y, v);
}

bool Image::samePixels(const Image& other) const {
    return width_ == other.width_ && height_ == other.height_ && format_ == other.format_ &&
           bytes_ == other.bytes_;
}

Image Image::converted(PixelFormat format) const {
    Image out = *this;
    if (format == format_) return out;
    out.format_ = format;
    // The new storage is zeroed and sized for the new format. Pixels are then copied one by one
    // through pixel and setPixel, which convert between the formats.
    out.bytes_.assign(out.bytesPerRow() * static_cast<size_t>(height_), 0);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            Rgba8 p = pixel(x, y);
            if (format == PixelFormat::Grey8) {
                // Scaling luma by alpha lays the colour over black: white at alpha 128 becomes
                // grey 128.
                const uint8_t v =
                    static_cast<uint8_t>(std::lround(lumaOf(p.r, p.g, p.b) * p.a / 255.0));
                p = {v, v, v, 255};
            }
            out.setPixel(x, y, p);
        }
    }
    return out;
}

std::shared_ptr<Image> Image::decode(std::span<const uint8_t> data, double scale) {
    std::shared_ptr<Image> image;
    // PNG is tried first. The scale is set only after a successful decode, and setScale ignores
    // one that is not positive and finite.
    if (PngCodec::isPng(data)) {
        image = PngCodec::decode(data);
    } else if (JpegCodec::isJpeg(data)) {
        image = JpegCodec::decode(data);
    }
    if (image) image->setScale(scale);
    return image;
}

std::shared_ptr<Image> Image::readFile(const std::filesystem::path& path, double scale) {
    auto data = readFileBytes(path);
    if (!data) return nullptr;
    return decode(*data, scale);
}

// Named images -------------------------------------------------------------------------------

namespace {
struct NamedImages {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Image>> registered;
    std::map<std::filesystem::path, std::shared_ptr<const Image>> loaded;
};

NamedImages& namedImages() {
    // The table is allocated once and never deleted, so it stays valid for the reset hook
    // registered here and through process exit.
    static NamedImages* images = [] {
        auto* n = new NamedImages;
        registerProcessReset([n] {
            std::lock_guard lock(n->mutex);
            n->registered.clear();
            n->loaded.clear();
        });
        return n;
    }();
    return *images;
}

// Names are file names inside the images folder, never paths.
bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
}  // namespace

std::shared_ptr<const Image> Image::named(const std::string& name) {
    auto& n = namedImages();
    {
        std::lock_guard lock(n.mutex);
        // Registrations are checked before the name test, so test images may use any string as a
        // name.
        if (auto it = n.registered.find(name); it != n.registered.end()) return it->second;
    }
    if (!isPlainName(name)) return nullptr;
    std::string file = name;
    // "a" and "a.png" lead to the same path and so share one cached image, which keeps the name it
    // was first loaded under.
    if (std::filesystem::path(file).extension() != ".png") file += ".png";
    const std::filesystem::path path = Paths::bundle() / "images" / file;
    {
        std::lock_guard lock(n.mutex);
        if (auto it = n.loaded.find(path); it != n.loaded.end()) return it->second;
    }
    // The bundle's images are drawn at two pixels per point, like the phone's @2x assets.
    std::shared_ptr<Image> image = readFile(path, 2);
    // Failures are not cached, so a missing file is looked up again on the next call.
    if (!image) return nullptr;
    image->setName(name);
    std::lock_guard lock(n.mutex);
    // The file was read outside the lock, so two threads may both load it. emplace keeps whichever
    // entry went in first, and both threads get that same pointer.
    auto [it, inserted] = n.loaded.emplace(path, std::move(image));
    return it->second;
}

void Image::setNamedImageForTesting(const std::string& name, std::shared_ptr<const Image> image) {
    auto& n = namedImages();
    std::lock_guard lock(n.mutex);
    if (image) {
        // An unnamed image is copied so the copy can take the name, leaving the caller's object
        // untouched.
        if (image->name().empty()) {
            auto copy = std::make_shared<Image>(*image);
            copy->setName(name);
            image = std::move(copy);
        }
        n.registered[name] = std::move(image);
    } else {
        n.registered.erase(name);
    }
}

}  // namespace kit
