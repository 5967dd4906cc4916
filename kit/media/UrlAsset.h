#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "kit/base/Url.h"
#include "kit/media/AssetResourceLoadingRequest.h"
#include "kit/media/MediaTime.h"
#include "kit/media/Mp4Reader.h"

namespace kit {

// A video track as the asset describes it.
struct AssetTrack {
    Size naturalSize;
    AffineTransform preferredTransform;
    // The clockwise turn the transform asks for, in whole quarters (0 to 3).
    int quarterTurns() const;
};

// A movie behind an address. A file address is read from the file; an address under any other
// scheme is read through the resource loader's delegate, as the platform does for custom
// schemes: first a small range with the content information, then the ranges the box reader
// needs, then (for the player item) ranges ahead of the play position. Main thread only.
class UrlAsset : public std::enable_shared_from_this<UrlAsset> {
public:
    enum class Status { unknown, loading, loaded, failed };
    static constexpr int64_t kFirstRequestLength = 2;

    static std::shared_ptr<UrlAsset> create(Url url);

    const Url& url() const { return url_; }
    AssetResourceLoader& resourceLoader() { return loader_; }

    // Starts reading the movie's header once; done runs on the main loop when it is known or
    // has failed (at once when that is already so).
    void load(std::function<void()> done);
    Status status() const { return status_; }
    const std::optional<Error>& error() const { return error_; }
    MediaSeconds duration() const;  // NaN until loaded
    // What the box reader learnt of the movie, once loaded.
    const std::optional<Mp4Summary>& summary() const { return summary_; }
    std::vector<AssetTrack> videoTracks() const;              // empty until loaded
    int64_t contentLength() const { return contentLength_; }  // 0 until known
    bool isLocalFile() const { return url_.isFileUrl(); }

    // For the player item: asks for the bytes [offset, offset + length); sink sees them as they
    // come. A file asset answers at once. Returns the request so it can be cancelled.
    std::shared_ptr<AssetResourceLoadingRequest> requestBytes(
        int64_t offset, int64_t length, AssetResourceLoadingRequest::Sink sink,
        AssetResourceLoadingRequest::Finished finished);
    void cancel(const std::shared_ptr<AssetResourceLoadingRequest>& request);

private:
    explicit UrlAsset(Url url) : url_(std::move(url)) {}
    void loadFromFile();
    void loadThroughLoader();
    void continueParse();
    void fail(Error error);
    void finishLoad();

    Url url_;
    AssetResourceLoader loader_;
    Status status_ = Status::unknown;
    std::optional<Error> error_;
    std::optional<Mp4Summary> summary_;
    int64_t contentLength_ = 0;
    std::map<int64_t, std::string> headerBytes_;  // what the box reader was given, by offset
    std::shared_ptr<AssetResourceLoadingRequest> pending_;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace kit
