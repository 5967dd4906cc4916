#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/base/Url.h"

// One folder under Caches holding a downloaded file per address, named "<md5>.<suffix>". The
// digest is of the address's path alone when the address is on the secondary media host (its
// signed addresses change their query with every signature yet name the same object), and of
// the whole address otherwise. The video and audio caches are two such folders.
class IWFileCacheFolder {
public:
    IWFileCacheFolder(std::string folderName, std::string queueLabel);

    // Caches/<folder name>, created with any missing parents when absent.
    std::filesystem::path getCacheDirectory() const;
    // Where the file of the address goes, whether or not it is there yet.
    std::filesystem::path getCacheFile(const kit::Url& url) const;
    bool checkCacheURL(const kit::Url& url) const;
    // Bytes of every item under the folder at any depth, sub-folders counted as items of their
    // own; symbolic links count as themselves and are not followed. The work runs on a fresh
    // queue carrying the cache's label while the caller waits.
    int64_t getCacheSize() const;
    // Removes everything in the folder (failures are skipped), keeps the folder, then calls the
    // completion once on the calling thread before returning.
    void clearCacheOnCompletion(const std::function<void()>& completion) const;

    // The file name of the address inside the folder. It is always a digest, a dot and a suffix
    // of ASCII letters and digits (possibly none), so no address names a file elsewhere.
    static std::string cacheFileName(const kit::Url& url);
    // The extension of the last component of the decoded path, kept only when it is 1 to 16
    // ASCII letters or digits; "" otherwise.
    static std::string fileSuffix(const kit::Url& url);

    static constexpr size_t kMaxSuffixLength = 16;

private:
    std::string folderName_;
    std::string queueLabel_;
};
