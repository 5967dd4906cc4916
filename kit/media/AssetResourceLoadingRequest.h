#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Error.h"
#include "kit/base/Url.h"

namespace kit {

// One request for bytes of a movie that the player hands to a resource loader's delegate, as the
// platform does for an address under a custom scheme. The delegate answers with data (in order,
// from the current offset), fills in the content information when asked, and finishes it; or it
// finishes it with an error. Main thread only.
class AssetResourceLoadingRequest {
public:
    struct ContentInformationRequest {
        std::string contentType;
        int64_t contentLength = 0;  // 0 until the delegate knows it
        bool byteRangeAccessSupported = false;
    };

    class DataRequest {
    public:
        int64_t requestedOffset() const { return requestedOffset_; }
        int64_t requestedLength() const { return requestedLength_; }
        // Where the next byte handed over goes: requestedOffset plus what was handed so far.
        int64_t currentOffset() const { return currentOffset_; }
        // Bytes beyond the requested length are not taken.
        void respondWithData(std::string_view bytes);

    private:
        friend class AssetResourceLoadingRequest;
        AssetResourceLoadingRequest* owner_ = nullptr;
        int64_t requestedOffset_ = 0;
        int64_t requestedLength_ = 0;
        int64_t currentOffset_ = 0;
    };

    // How the player learns what happened: the bytes as they come and the end of the request.
    using Sink = std::function<void(int64_t offset, std::string_view bytes)>;
    using Finished = std::function<void(std::optional<Error> error)>;

    AssetResourceLoadingRequest(Url url, int64_t offset, int64_t length,
                                bool wantsContentInformation, Sink sink, Finished finished);

    const Url& url() const { return url_; }
    ContentInformationRequest* contentInformationRequest() {
        return contentInformation_ ? &*contentInformation_ : nullptr;
    }
    DataRequest& dataRequest() { return data_; }

    void finishLoading();
    void finishLoadingWithError(const Error& error);
    bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }

    // The player no longer wants it: later answers are ignored.
    void cancel();

private:
    Url url_;
    std::optional<ContentInformationRequest> contentInformation_;
    DataRequest data_;
    Sink sink_;
    Finished done_;
    bool finished_ = false;
    bool cancelled_ = false;
};

class AssetResourceLoader;

// What a resource loader asks of the application. Both calls run on the main loop.
class AssetResourceLoaderDelegate {
public:
    virtual ~AssetResourceLoaderDelegate() = default;
    // True when the delegate takes the request and will finish it; false fails it at once.
    virtual bool shouldWaitForLoadingOfRequestedResource(
        AssetResourceLoader& loader,
        const std::shared_ptr<AssetResourceLoadingRequest>& request) = 0;
    virtual void didCancelLoadingRequest(
        AssetResourceLoader& loader, const std::shared_ptr<AssetResourceLoadingRequest>& request) {
        (void)loader;
        (void)request;
    }
};

// The resource loader of one asset: where its requests for bytes go.
class AssetResourceLoader {
public:
    void setDelegate(std::weak_ptr<AssetResourceLoaderDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<AssetResourceLoaderDelegate> delegate() const { return delegate_.lock(); }

    // Hands the request to the delegate on the main loop; without a delegate, or when the
    // delegate declines it, the request fails.
    void issue(const std::shared_ptr<AssetResourceLoadingRequest>& request);
    // Cancels the request and tells the delegate.
    void cancel(const std::shared_ptr<AssetResourceLoadingRequest>& request);

private:
    std::weak_ptr<AssetResourceLoaderDelegate> delegate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kit
