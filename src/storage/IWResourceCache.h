#pragma once
#include "storage/IWFileCache.h"

// The video file cache: each downloaded video kept under a name derived from its address, so a
// video crosses the network once. The caching stream loader fills it, signed video addresses
// are answered from it, and the settings screen sizes and clears it.
class IWResourceCache : public IWFileCache<IWResourceCache> {
public:
    static constexpr const char* kFolderName = "IWPlayer";
    static constexpr const char* kQueueLabel = "cn.jorvista.IWResourceCache";

    // True when the file of the address is in the cache.
    static bool checkCacheURL(const kit::Url& url) { return folder().checkCacheURL(url); }
};
