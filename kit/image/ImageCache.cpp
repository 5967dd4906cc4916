/*
 * Caches images under string keys in memory and, optionally, as PNG files in one folder named by
 * the hex MD5 of the key. Images are written upright with their scale recorded as a pHYs density
 * chunk, and read back with that scale restored. diskMutex_ serialises all file work and is always
 * taken before memoryMutex_, so a disk read that fills memory cannot interleave with a store or
 * remove. One shared instance is created lazily and dropped on process reset.
 */
#include "kit/image/ImageCache.h"

#include <cmath>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "kit/base/Digest.h"
#include "kit/base/Files.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"
#include "kit/image/PngCodec.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

// A PNG records its scale as a pixel density: 72 pixels per inch is one pixel per point.
constexpr double kPixelsPerMetreAtScaleOne = 72.0 / 0.0254;
constexpr size_t kSignatureSize = 8;
constexpr size_t kChunkOverhead = 12;  // length, type, CRC
constexpr uint32_t kMaxChunkLength = 0x7fffffffu;

// Computes a bitwise CRC over the given bytes, the check value that every PNG chunk ends with.
uint32_t crc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xffffffffu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t readBigEndian(std::span<const uint8_t> bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

// Inserts a pHYs chunk right after IHDR, which the format requires to come first.
std::vector<uint8_t> withDensity(std::vector<uint8_t> png, double scale) {
    // The insertion point is the signature (8) plus IHDR's length, type and CRC (12) plus its 13
    // data bytes, giving offset 33. Data too short to hold that is returned unchanged.
    const size_t afterHeader = kSignatureSize + kChunkOverhead + 13;
    if (png.size() < afterHeader) return png;
    // Example: scale 2 gives 2 × 2834.65… ≈ 5669 pixels per metre, written for both axes.
    const auto perMetre = static_cast<uint32_t>(std::lround(scale * kPixelsPerMetreAtScaleOne));
    std::vector<uint8_t> chunk;
    putBigEndian(chunk, 9);
    for (char c : std::string_view("pHYs"))
        chunk.push_back(static_cast<uint8_t>(c));
    putBigEndian(chunk, perMetre);
    putBigEndian(chunk, perMetre);
    chunk.push_back(1);  // unit: metre
    // The CRC covers the type and data but not the length field, so the first four bytes are
    // skipped.
    putBigEndian(chunk, crc32(std::span(chunk).subspan(4)));
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(afterHeader), chunk.begin(), chunk.end());
    return png;
}

// The scale a pHYs chunk before the image data gives; 1 when there is none.
double scaleFromDensity(std::span<const uint8_t> png) {
    size_t at = kSignatureSize;
    while (at + kChunkOverhead <= png.size()) {
        const uint32_t length = readBigEndian(png, at);
        // The loop test keeps at + 12 within the data, so this subtraction cannot wrap. A length
        // that runs past the end stops the walk.
        if (length > kMaxChunkLength || length > png.size() - at - kChunkOverhead) break;
        const std::string_view type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        if (type == "IDAT") break;
        // Only a 9-byte chunk in metres counts, and only its x density is read. The unit byte sits
        // at offset 16: 8 header bytes plus two 4-byte densities.
        if (type == "pHYs" && length == 9 && png[at + 16] == 1) {
            // Example: 5669 per metre reads back as 1.99990…, which rounds to 2.
            const double scale = readBigEndian(png, at + 8) / kPixelsPerMetreAtScaleOne;
            // Densities are whole pixels per metre: round off what that costs.
            const double rounded = std::round(scale * 1000.0) / 1000.0;
            return rounded > 0 ? rounded : 1.0;
        }
        at += kChunkOverhead + length;
    }
    return 1.0;
}

// The picture as shown: a disk file has no place for an orientation.
Image upright(const Image& image) {
    if (image.orientation() == ImageOrientation::Up) return image;
    Image shown(image.shownPixelWidth(), image.shownPixelHeight(), image.format(), image.scale());
    const AffineTransform toStored =
        shownToStored(image.orientation(), image.pixelWidth(), image.pixelHeight());
    for (int y = 0; y < shown.pixelHeight(); ++y) {
        for (int x = 0; x < shown.pixelWidth(); ++x) {
            // Nearest-neighbour copy: each shown pixel centre is mapped to the stored pixel it
            // lies in.
            const Point stored = toStored.apply(Point{x + 0.5, y + 0.5});
            shown.setPixel(x, y,
                           image.pixel(static_cast<int>(std::floor(stored.x)),
                                       static_cast<int>(std::floor(stored.y))));
        }
    }
    return shown;
}

std::optional<std::vector<uint8_t>> encodeForDisk(const Image& image) {
    auto png = PngCodec::encode(upright(image));
    if (!png) return std::nullopt;
    return withDensity(std::move(*png), image.scale());
}

std::shared_ptr<Image> decodeFromDisk(std::span<const uint8_t> data) {
    // Only PNG is accepted, matching what encodeForDisk writes.
    if (!PngCodec::isPng(data)) return nullptr;
    return Image::decode(data, scaleFromDensity(data));
}

struct SharedSlot {
    std::mutex mutex;
    std::shared_ptr<ImageCache> cache;
};

SharedSlot& sharedSlot() {
    static SharedSlot* slot = [] {
        auto* s = new SharedSlot;
        registerProcessReset([s] {
            std::lock_guard lock(s->mutex);
            s->cache.reset();
        });
        return s;
    }();
    return *slot;
}

}  // namespace

std::shared_ptr<ImageCache> ImageCache::shared() {
    auto& slot = sharedSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.cache)
        slot.cache = std::make_shared<ImageCache>(Paths::caches() / "com.jorvista.ImageCache");
    return slot.cache;
}

ImageCache::ImageCache(fs::path folder) : folder_(std::move(folder)) {}

fs::path ImageCache::diskPathForKey(const std::string& key) const {
    return folder_ / (toHex(md5(key)) + ".png");
}

std::shared_ptr<const Image> ImageCache::imageFromMemoryCacheForKey(const std::string& key) const {
    std::lock_guard lock(memoryMutex_);
    auto it = memory_.find(key);
    return it == memory_.end() ? nullptr : it->second;
}

std::shared_ptr<const Image> ImageCache::imageFromDiskCacheForKey(const std::string& key) {
    // Memory is checked once without waiting on the disk lock, then again after taking it, since
    // another reader may have loaded the key in the meantime.
    if (auto image = imageFromMemoryCacheForKey(key)) return image;
    // Held until the image is in memory, so a remove in between cannot be undone by this read.
    std::lock_guard disk(diskMutex_);
    if (auto image = imageFromMemoryCacheForKey(key)) return image;
    auto data = readFileBytes(diskPathForKey(key));
    if (!data) return nullptr;
    std::shared_ptr<const Image> image = decodeFromDisk(*data);
    // Unreadable or undecodable files give null and leave memory untouched.
    if (!image) return nullptr;
    std::lock_guard lock(memoryMutex_);
    memory_[key] = image;
    return image;
}

bool ImageCache::storeImage(std::shared_ptr<const Image> image, const std::string& key,
                            bool toDisk) {
    if (!image || image->empty()) return false;
    std::optional<std::vector<uint8_t>> file;
    if (toDisk) file = encodeForDisk(*image);  // outside the lock: encoding is the slow part

    std::lock_guard disk(diskMutex_);
    {
        std::lock_guard lock(memoryMutex_);
        // Memory is updated even when encoding failed; in that case the false return reports only
        // that no file was written.
        memory_[key] = std::move(image);
    }
    if (!toDisk) return true;
    if (!file) return false;
    std::error_code ec;
    // Folder-creation errors are ignored, and a failure shows up in the write's result.
    fs::create_directories(folder_, ec);
    return writeFileAtomically(diskPathForKey(key), *file);
}

void ImageCache::removeImageForKey(const std::string& key, bool fromDisk) {
    std::lock_guard disk(diskMutex_);
    {
        std::lock_guard lock(memoryMutex_);
        memory_.erase(key);
    }
    if (!fromDisk) return;
    std::error_code ec;
    // A missing file is not treated as an error.
    fs::remove(diskPathForKey(key), ec);
}

int64_t ImageCache::getSize() const {
    std::lock_guard disk(diskMutex_);
    int64_t total = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code sizeEc;
        // Only regular files count. Symlinks are not followed, and entries whose size cannot be
        // read are skipped.
        if (it->symlink_status(sizeEc).type() != fs::file_type::regular) continue;
        const auto size = it->file_size(sizeEc);
        if (!sizeEc) total += static_cast<int64_t>(size);
    }
    return total;
}

void ImageCache::clearMemory() {
    std::lock_guard lock(memoryMutex_);
    memory_.clear();
}

void ImageCache::clearDisk() {
    std::lock_guard disk(diskMutex_);
    std::vector<fs::path> items;
    std::error_code ec;
    // Entries are collected first and removed afterwards, so the directory does not change while
    // it is being iterated. The folder itself is recreated at the end.
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        items.push_back(it->path());
    }
    for (const auto& item : items) {
        std::error_code removeEc;
        fs::remove_all(item, removeEc);
    }
    fs::create_directories(folder_, ec);
}

}  // namespace kit
