#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Url.h"
#include "kit/media/AssetResourceLoadingRequest.h"
#include "player/IWResourceLoaderDelegate.h"
#include "player/IWResourceLoadingTask.h"

// The caching stream loader. The player is given the video's address under the scheme
// "streaming", so it asks this loader for every byte range; the loader answers from one download
// of its own into a temporary file (IWResourceLoadingTask), and when that download completes in
// one piece the file moves into the video file cache (IWResourceCache), from where later reads
// and later plays are served. Only a movie goes into the cache: not an answer typed as text or
// HTML, nor bytes that do not begin with a movie's box. A failure the task will not retry
// fails every waiting request (the player then fails its item); a later request starts the
// download again. A request far from the download restarts it there only where the task can
// prove the new answer to be of the same file; otherwise it waits. Main thread only; the
// download, and a retry it waits for, stop when the loader goes.
class IWResourceLoader : public kit::AssetResourceLoaderDelegate,
                         public IWResourceLoadingTaskDelegate,
                         public std::enable_shared_from_this<IWResourceLoader> {
public:
    static constexpr const char* kStreamingScheme = "streaming";
    // A request this far beyond the downloaded end waits for the running download.
    static constexpr uint64_t kLookAheadBytes = 307200;

    // Stores both and starts the download at once, before the player asks for anything.
    static std::shared_ptr<IWResourceLoader> initWithURL(const kit::Url& url,
                                                         const std::string& mimeType);
    // The content type from the address's suffix.
    static std::shared_ptr<IWResourceLoader> initWithURL(const kit::Url& url);
    ~IWResourceLoader() override;

    const kit::Url& videoURL() const { return videoURL_; }
    const std::string& mimeType() const { return mimeType_; }
    const std::vector<std::shared_ptr<kit::AssetResourceLoadingRequest>>& waitForLoadingAry()
        const {
        return waitForLoadingAry_;
    }
    const std::shared_ptr<IWResourceLoadingTask>& loadingTask() const { return loadingTask_; }
    std::shared_ptr<IWResourceLoaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWResourceLoaderDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The same address under the loader's own scheme.
    kit::Url getStreamingUrl() const;
    // The file the finished download was moved to, once it has been.
    const std::optional<std::filesystem::path>& cachedFile() const { return cachedFile_; }

    // kit::AssetResourceLoaderDelegate
    bool shouldWaitForLoadingOfRequestedResource(
        kit::AssetResourceLoader& loader,
        const std::shared_ptr<kit::AssetResourceLoadingRequest>& request) override;
    // Only the cancelled request leaves the list.
    void didCancelLoadingRequest(
        kit::AssetResourceLoader& loader,
        const std::shared_ptr<kit::AssetResourceLoadingRequest>& request) override;

    // IWResourceLoadingTaskDelegate
    void resourceLoadingTaskDidReceiveVideoData(IWResourceLoadingTask& task,
                                                const std::string& data) override;
    void resourceLoadingTaskDidFinishWithTempFile(IWResourceLoadingTask& task,
                                                  const std::filesystem::path& file) override;
    void resourceLoadingTaskDidFailWithError(IWResourceLoadingTask& task,
                                             const kit::Error& error) override;

private:
    IWResourceLoader(kit::Url url, std::string mimeType)
        : videoURL_(std::move(url)), mimeType_(std::move(mimeType)) {}
    void dealWithLoadingRequest(const std::shared_ptr<kit::AssetResourceLoadingRequest>& request);
    void processPendingRequests();
    bool respondWithDataForRequest(kit::AssetResourceLoadingRequest::DataRequest& dataRequest);
    void fillInContentInformation(
        kit::AssetResourceLoadingRequest::ContentInformationRequest& info);
    // What can be answered now: [first, end) of the video, in the temporary or the cache file.
    std::pair<uint64_t, uint64_t> available() const;
    std::optional<std::string> read(uint64_t start, uint64_t count) const;
    void failPendingRequests(const kit::Error& error);
    bool looksLikeMovie(const IWResourceLoadingTask& task, const std::filesystem::path& file) const;

    kit::Url videoURL_;
    std::string mimeType_;
    std::vector<std::shared_ptr<kit::AssetResourceLoadingRequest>> waitForLoadingAry_;
    std::shared_ptr<IWResourceLoadingTask> loadingTask_;
    std::weak_ptr<IWResourceLoaderDelegate> delegate_;
    std::optional<std::filesystem::path> cachedFile_;
    int64_t cachedLength_ = 0;
    bool downloadFailed_ = false;            // the task gave up and nothing is running
    std::optional<kit::Error> lastFailure_;  // why it gave up
};
