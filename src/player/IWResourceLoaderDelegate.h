/*
 * Interface through which IWResourceLoader reports its download's outcome to an observer it holds
 * only weakly, so calls stop once the observer is gone.
 */
#pragma once
#include <memory>

#include "kit/base/Error.h"

class IWResourceLoader;
class IWResourceLoadingTask;

// What the caching stream loader tells the video view about its download.
class IWResourceLoaderDelegate {
public:
    virtual ~IWResourceLoaderDelegate() = default;
    // Called before the loader decides whether to cache the file, so the loader's cachedFile() is
    // not set yet.
    virtual void resourceLoaderURLConnectionDidFinishLoadingWithTask(
        IWResourceLoader& loader, IWResourceLoadingTask& task) = 0;
    // Called on every task failure, even one the task will retry; waiting requests have already
    // failed unless a retry is pending.
    virtual void resourceLoaderURLConnectionDidFailLoadingWithTask(IWResourceLoader& loader,
                                                                   IWResourceLoadingTask& task,
                                                                   const kit::Error& error) = 0;
};
