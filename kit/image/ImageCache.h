#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kit/image/Image.h"

namespace kit {

// The image download cache's store: images kept by a key (usually their address) in memory and
// as PNG files in one folder. A file is named by the MD5 of its key in hexadecimal plus ".png",
// so no key, however crafted, names a file elsewhere. Disk files hold the picture as shown (its
// orientation applied) and its scale, so an image read back from disk has the same size in
// points as the one stored.
//
// Any thread may call it. Disk work runs on the calling thread, one operation at a time, so a
// store followed by a remove of the same key never leaves the stored image behind.
class ImageCache {
public:
    // Caches/"com.jorvista.ImageCache". Replaced by a fresh instance over the current app home
    // after a process reset.
    static std::shared_ptr<ImageCache> shared();

    explicit ImageCache(std::filesystem::path folder);  // the folder is made on first store
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path diskPathForKey(const std::string& key) const;

    // Null when the key is not in memory.
    std::shared_ptr<const Image> imageFromMemoryCacheForKey(const std::string& key) const;
    // Memory first, then disk; an image read from disk is kept in memory too. Null when the
    // key is in neither or its file does not decode.
    std::shared_ptr<const Image> imageFromDiskCacheForKey(const std::string& key);
    // Keeps the image in memory and, when toDisk, writes its file (replacing any earlier one
    // atomically). False, storing nothing, for a null or empty image; false when the file
    // cannot be written (the image then stays in memory only).
    bool storeImage(std::shared_ptr<const Image> image, const std::string& key, bool toDisk = true);
    void removeImageForKey(const std::string& key, bool fromDisk = true);

    int64_t getSize() const;  // bytes of the files on disk
    void clearMemory();
    void clearDisk();  // removes every file; the folder stays

private:
    std::filesystem::path folder_;
    mutable std::mutex diskMutex_;  // taken before memoryMutex_ whenever both are needed
    mutable std::mutex memoryMutex_;
    std::map<std::string, std::shared_ptr<const Image>> memory_;
};

}  // namespace kit
