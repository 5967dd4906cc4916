/*
 * Declares the callbacks an IWResourceLoadingTask uses to report to its loader: video bytes as
 * they arrive, a finished temporary file, or a failure.
 */
#pragma once
#include <filesystem>
#include <string>

#include "kit/base/Error.h"

class IWResourceLoadingTask;

// What the download task tells its loader.
class IWResourceLoadingTaskDelegate {
public:
    virtual ~IWResourceLoadingTaskDelegate() = default;
    virtual void resourceLoadingTaskDidReceiveVideoData(IWResourceLoadingTask& task,
                                                        const std::string& data) = 0;
    // The file stays the task's to delete unless the loader calls releaseTempFile on the task.
    virtual void resourceLoadingTaskDidFinishWithTempFile(IWResourceLoadingTask& task,
                                                          const std::filesystem::path& file) = 0;
    virtual void resourceLoadingTaskDidFailWithError(IWResourceLoadingTask& task,
                                                     const kit::Error& error) = 0;
};
