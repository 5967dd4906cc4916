#pragma once
#include <cstdint>

#include "kit/base/Completion.h"

// What the settings screen asks of the caches and the account: how much the caches hold,
// emptying them, whether somebody is signed in, and signing out. Main thread only.
class IWSettingsEngine {
public:
    // Bytes held by the image cache, the disk cache and the video cache together; waits for
    // the caches' own queues.
    int64_t cacheSize() const;
    // Empties the image cache's disk, then the disk cache, then the video cache, one after
    // another; reports on the main loop when the last is empty.
    void clearCaches(kit::Completion<void> done);
    bool isSignedIn() const;
    void logout();
};
