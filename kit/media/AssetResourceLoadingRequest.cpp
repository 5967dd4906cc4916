/*
 * Carries out a loading request's answers and the loader's hand-off to its delegate. The
 * constructor links the data request back to its request and starts it at the requested offset.
 * respondWithData clips bytes to what is left of the range and passes them to the sink. The two
 * finish calls end the request once through the Finished callback, and cancel silences it. The
 * loader posts each issued request to the main loop, where it fails if no delegate takes it.
 */
#include "kit/media/AssetResourceLoadingRequest.h"

#include <algorithm>

#include "kit/runtime/RunLoop.h"

namespace kit {

AssetResourceLoadingRequest::AssetResourceLoadingRequest(Url url, int64_t offset, int64_t length,
                                                         bool wantsContentInformation, Sink sink,
                                                         Finished finished)
    : url_(std::move(url)), sink_(std::move(sink)), done_(std::move(finished)) {
    if (wantsContentInformation) contentInformation_.emplace(ContentInformationRequest{});
    // respondWithData reaches this request's flags and sink through this pointer.
    data_.owner_ = this;
    data_.requestedOffset_ = offset;
    data_.requestedLength_ = length;
    data_.currentOffset_ = offset;
}

void AssetResourceLoadingRequest::DataRequest::respondWithData(std::string_view bytes) {
    if (owner_->finished_ || owner_->cancelled_) return;
    // For example, offset 100, length 50 and current offset 130 leave 20 bytes of room; a 30-byte
    // answer sends bytes 130..149 to the sink, and later answers are dropped.
    int64_t room = requestedOffset_ + requestedLength_ - currentOffset_;
    if (room <= 0 || bytes.empty()) return;
    auto take = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(bytes.size())));
    int64_t at = currentOffset_;
    currentOffset_ += static_cast<int64_t>(take);
    if (owner_->sink_) owner_->sink_(at, bytes.substr(0, take));
}

void AssetResourceLoadingRequest::finishLoading() {
    if (finished_ || cancelled_) return;
    finished_ = true;
    // Moving the callback out empties done_ before it runs, so it runs at most once.
    if (auto done = std::move(done_)) done(std::nullopt);
}

void AssetResourceLoadingRequest::finishLoadingWithError(const Error& error) {
    if (finished_ || cancelled_) return;
    finished_ = true;
    if (auto done = std::move(done_)) done(error);
}

void AssetResourceLoadingRequest::cancel() {
    // finished_ is left unchanged; clearing both callbacks stops anything more from reaching the
    // player.
    cancelled_ = true;
    sink_ = nullptr;
    done_ = nullptr;
}

void AssetResourceLoader::issue(const std::shared_ptr<AssetResourceLoadingRequest>& request) {
    // As the platform does, the delegate hears of a request on a later turn of the main loop,
    // never inside the call that made it (which may itself be a delegate's answer).
    RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_), request] {
        // An expired alive_ means the loader is gone, so `this` is not touched; a request closed
        // in the meantime is skipped.
        if (alive.expired() || request->isCancelled() || request->isFinished()) return;
        auto delegate = delegate_.lock();
        bool taken = delegate && delegate->shouldWaitForLoadingOfRequestedResource(*this, request);
        if (!taken) {
            request->finishLoadingWithError(
                Error{"kit.media", -11800, "无法读取视频：没有资源加载器接手请求"});
        }
    });
}

void AssetResourceLoader::cancel(const std::shared_ptr<AssetResourceLoadingRequest>& request) {
    // Only an open request is cancelled, so the delegate hears didCancelLoadingRequest at most
    // once for each request.
    if (!request || request->isFinished() || request->isCancelled()) return;
    request->cancel();
    if (auto delegate = delegate_.lock()) delegate->didCancelLoadingRequest(*this, request);
}

}  // namespace kit
