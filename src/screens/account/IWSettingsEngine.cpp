/*
 * Sums the three caches' sizes and empties them in a fixed chain: image cache disk first, then the
 * disk cache, then the video cache. Each step starts on the main loop once the previous one
 * reports. The caller's completion is held until the last step reports.
 */
#include "screens/account/IWSettingsEngine.h"

#include "account/IWUC.h"
#include "app/IWHeldCompletion.h"
#include "kit/image/ImageCache.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/runtime/DispatchQueue.h"
#include "storage/IWCache.h"
#include "storage/IWResourceCache.h"

int64_t IWSettingsEngine::cacheSize() const {
    return kit::ImageCache::shared()->getSize() + IWCache::globalCache()->getCacheSize() +
           IWResourceCache::getCacheSize();
}

void IWSettingsEngine::clearCaches(kit::Completion<void> done) {
    // Each cache reports on a thread of its own choosing; every next step and the report wait
    // for the main loop.
    auto finished = [held = IW::holdCompletion(std::move(done))] { (*held)(kit::Result<void>()); };
    // The chain is built backwards, with each lambda capturing the next: disk starts resources,
    // and resources starts finished.
    auto resources = [finished] {
        IWResourceCache::clearCacheOnCompletion([finished] { kit::dispatchMain(finished); });
    };
    auto disk = [resources] {
        IWCache::globalCache()->clearCacheOnCompletion(
            [resources] { kit::dispatchMain(resources); });
    };
    kit::ImageLoader::shared().clearDisk(disk);
}

bool IWSettingsEngine::isSignedIn() const {
    return IWUC::sharedInstance().user() != nullptr;
}

void IWSettingsEngine::logout() {
    IWUC::sharedInstance().logout();
}
