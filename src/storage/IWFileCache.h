#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>

#include "storage/IWFileCacheFolder.h"

// The operations a file cache offers on its type. A cache derives from IWFileCache<itself> and
// names its folder (kFolderName, under Caches) and the label of its work queues (kQueueLabel).
template <class Cache>
class IWFileCache {
public:
    static std::filesystem::path getCacheDirectory() { return folder().getCacheDirectory(); }
    static std::filesystem::path getCacheFile(const kit::Url& url) {
        return folder().getCacheFile(url);
    }
    static int64_t getCacheSize() { return folder().getCacheSize(); }
    static void clearCacheOnCompletion(const std::function<void()>& completion) {
        folder().clearCacheOnCompletion(completion);
    }
    static void clearCache() { folder().clearCacheOnCompletion(nullptr); }

protected:
    static IWFileCacheFolder folder() { return {Cache::kFolderName, Cache::kQueueLabel}; }
};
