#pragma once
#include "storage/IWFileCache.h"

// The audio file cache: background music written by the caching audio source and played from
// here on later plays. Nothing bounds it; clearing is offered for completeness.
class IWSTKCache : public IWFileCache<IWSTKCache> {
public:
    static constexpr const char* kFolderName = "IWAudio";
    static constexpr const char* kQueueLabel = "cn.jorvista.IWSTKCache";
};
