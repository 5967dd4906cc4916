/*
 * Learns a movie's header from a local file in one parse or, for other schemes, through rounds of
 * range requests: each round stores its bytes by offset and reruns the box reader over all of them
 * until it gives a summary or an error. Both outcomes reach finishLoad, which runs the queued
 * callbacks. requestBytes then serves ranges to the player item.
 */
#include "kit/media/UrlAsset.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "kit/runtime/RunLoop.h"

namespace kit {

std::shared_ptr<UrlAsset> UrlAsset::create(Url url) {
    return std::shared_ptr<UrlAsset>(new UrlAsset(std::move(url)));
}

// Reads the angle from the transform's first column: a=0,b=1 gives pi/2, one quarter; a=0,b=-1
// gives -1, wrapped to 3; a=-1,b=0 gives 2.
int AssetTrack::quarterTurns() const {
    const auto& t = preferredTransform;
    const double quarters = std::atan2(t.b, t.a) / (std::numbers::pi / 2);
    return ((static_cast<int>(std::lround(quarters)) % 4) + 4) % 4;
}

MediaSeconds UrlAsset::duration() const {
    return summary_ ? summary_->duration : kUnknownTime;
}

std::vector<AssetTrack> UrlAsset::videoTracks() const {
    if (!summary_ || !summary_->hasVideoTrack) return {};
    return {AssetTrack{summary_->naturalSize, summary_->preferredTransform}};
}

void UrlAsset::load(std::function<void()> done) {
    // A done given while loaded or failed runs at once, along with any others still queued; while
    // loading, it waits for the result.
    if (done) waiting_.push_back(std::move(done));
    if (status_ == Status::loaded || status_ == Status::failed) {
        finishLoad();
        return;
    }
    if (status_ == Status::loading) return;
    status_ = Status::loading;
    // As the platform does, the reading starts on a later turn of the loop, never inside the
    // caller's own call.
    RunLoop::main().post([weak = weak_from_this()] {
        // The weak pointer lets an asset released before this turn skip loading.
        auto self = weak.lock();
        if (!self) return;
        if (self->isLocalFile())
            self->loadFromFile();
        else
            self->loadThroughLoader();
    });
}

void UrlAsset::loadFromFile() {
    std::error_code ec;
    auto size = std::filesystem::file_size(url_.path(), ec);
    if (ec) {
        fail(Error{"kit.media", -1100, "找不到视频文件：" + url_.path()});
        return;
    }
    contentLength_ = static_cast<int64_t>(size);
    auto summary = Mp4Reader::parseFile(url_.path());
    if (!summary) {
        fail(summary.error());
        return;
    }
    summary_ = *summary;
    status_ = Status::loaded;
    finishLoad();
}

void UrlAsset::loadThroughLoader() {
    // First a small range with the content information: how long the movie is and whether it
    // can be read by ranges.
    auto weak = weak_from_this();
    auto buffer = std::make_shared<std::string>();
    std::shared_ptr<AssetResourceLoadingRequest> request;
    request = std::make_shared<AssetResourceLoadingRequest>(
        url_, 0, kFirstRequestLength, true,
        [buffer](int64_t, std::string_view bytes) { buffer->append(bytes); },
        [weak, buffer](std::optional<Error> error) {
            auto self = weak.lock();
            if (!self) return;
            // The content information is taken before pending_ is reset, which drops this asset's
            // hold on the request that carries it.
            auto info = self->pending_ ? self->pending_->contentInformationRequest() : nullptr;
            int64_t length = info ? info->contentLength : 0;
            self->pending_.reset();
            // An error wins over the length; a length of zero or less fails the load.
            if (error) return self->fail(*error);
            if (length <= 0)
                return self->fail(Error{"kit.media", -11829, "无法读取视频：长度未知"});
            self->contentLength_ = length;
            self->headerBytes_[0] = *buffer;
            self->continueParse();
        });
    pending_ = request;
    loader_.issue(request);
}

void UrlAsset::continueParse() {
    auto read = [this](uint64_t offset, uint64_t length) -> std::optional<std::string_view> {
        // The pieces are kept in order; a range is there when one piece holds all of it.
        auto it = headerBytes_.upper_bound(static_cast<int64_t>(offset));
        if (it == headerBytes_.begin()) return std::nullopt;
        --it;
        uint64_t start = static_cast<uint64_t>(it->first);
        if (start + it->second.size() < offset + length) return std::nullopt;
        return std::string_view(it->second).substr(offset - start, length);
    };
    auto outcome = Mp4Reader::parse(static_cast<uint64_t>(contentLength_), read);
    if (auto* summary = std::get_if<Mp4Summary>(&outcome)) {
        summary_ = *summary;
        headerBytes_.clear();
        status_ = Status::loaded;
        finishLoad();
        return;
    }
    if (auto* error = std::get_if<Error>(&outcome)) return fail(*error);
    // Neither summary nor error: the reader names the one range it lacks, which is fetched next,
    // and parse runs again with it added.
    auto need = std::get<Mp4Reader::NeedBytes>(outcome);
    auto weak = weak_from_this();
    auto buffer = std::make_shared<std::string>();
    auto offset = static_cast<int64_t>(need.offset);
    auto length = static_cast<int64_t>(need.length);
    pending_ = std::make_shared<AssetResourceLoadingRequest>(
        url_, offset, length, false,
        [buffer](int64_t, std::string_view bytes) { buffer->append(bytes); },
        [weak, buffer, offset, length](std::optional<Error> error) {
            auto self = weak.lock();
            if (!self) return;
            self->pending_.reset();
            if (error) return self->fail(*error);
            // A short answer fails the load rather than asking again.
            if (static_cast<int64_t>(buffer->size()) != length)
                return self->fail(Error{"kit.media", -11829, "无法读取视频：数据不完整"});
            self->headerBytes_[offset] = std::move(*buffer);
            self->continueParse();
        });
    auto request = pending_;
    loader_.issue(request);
}

void UrlAsset::fail(Error error) {
    status_ = Status::failed;
    error_ = std::move(error);
    headerBytes_.clear();
    finishLoad();
}

void UrlAsset::finishLoad() {
    // The list is moved out first, so a done that calls load again queues into a fresh list, not
    // the one being run.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& done : waiting)
        done();
}

std::shared_ptr<AssetResourceLoadingRequest> UrlAsset::requestBytes(
    int64_t offset, int64_t length, AssetResourceLoadingRequest::Sink sink,
    AssetResourceLoadingRequest::Finished finished) {
    auto request = std::make_shared<AssetResourceLoadingRequest>(
        url_, offset, length, false, std::move(sink), std::move(finished));
    if (isLocalFile()) {
        // The whole file is at hand: the request ends on the next turn without a copy.
        RunLoop::main().post([request] {
            if (!request->isCancelled()) request->finishLoading();
        });
        return request;
    }
    loader_.issue(request);
    return request;
}

void UrlAsset::cancel(const std::shared_ptr<AssetResourceLoadingRequest>& request) {
    if (isLocalFile()) {
        if (request) request->cancel();
        return;
    }
    // Remote requests are cancelled through the loader that issued them.
    loader_.cancel(request);
}

}  // namespace kit
