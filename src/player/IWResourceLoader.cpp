#include "player/IWResourceLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "storage/IWResourceCache.h"

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The box types a movie file (ISO base media or QuickTime) may begin with.
bool isLeadingMovieBox(std::string_view type) {
    static constexpr std::string_view kTypes[] = {"ftyp", "moov", "mdat", "free",
                                                  "skip", "wide", "pnot", "uuid"};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::string mimeTypeForSuffix(const std::string& suffix) {
    std::string s = suffix;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "mp4" || s == "m4v") return "video/mp4";
    if (s == "mov") return "video/quicktime";
    if (s == "m4a") return "audio/mp4";
    if (s == "mp3") return "audio/mpeg";
    if (s == "wav") return "audio/wav";
    return "application/octet-stream";
}

}  // namespace

std::shared_ptr<IWResourceLoader> IWResourceLoader::initWithURL(const kit::Url& url,
                                                                const std::string& mimeType) {
    auto loader = std::shared_ptr<IWResourceLoader>(new IWResourceLoader(url, mimeType));
    loader->loadingTask_ = IWResourceLoadingTask::create();
    loader->loadingTask_->setDelegate(loader->weak_from_this());
    loader->loadingTask_->setUrl(url, 0);
    return loader;
}

IWResourceLoader::~IWResourceLoader() {
    // Someone else may hold the task: nothing of it runs on for a loader that is gone.
    if (loadingTask_) loadingTask_->cancel();
}

std::shared_ptr<IWResourceLoader> IWResourceLoader::initWithURL(const kit::Url& url) {
    return initWithURL(url, mimeTypeForSuffix(url.pathExtension()));
}

kit::Url IWResourceLoader::getStreamingUrl() const {
    return videoURL_.withScheme(kStreamingScheme).value_or(videoURL_);
}

bool IWResourceLoader::shouldWaitForLoadingOfRequestedResource(
    kit::AssetResourceLoader&, const std::shared_ptr<kit::AssetResourceLoadingRequest>& request) {
    waitForLoadingAry_.push_back(request);
    dealWithLoadingRequest(request);
    return true;
}

void IWResourceLoader::didCancelLoadingRequest(
    kit::AssetResourceLoader&, const std::shared_ptr<kit::AssetResourceLoadingRequest>& request) {
    std::erase(waitForLoadingAry_, request);
}

std::pair<uint64_t, uint64_t> IWResourceLoader::available() const {
    if (cachedFile_) return {0, static_cast<uint64_t>(cachedLength_)};
    return {loadingTask_->offset(), loadingTask_->offset() + loadingTask_->downLoadingOffset()};
}

std::optional<std::string> IWResourceLoader::read(uint64_t start, uint64_t count) const {
    if (!cachedFile_) return loadingTask_->readBytes(start, count);
    int fd = ::open(cachedFile_->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, out.data() + done, count - done, static_cast<off_t>(start + done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != count) return std::nullopt;
    return out;
}

void IWResourceLoader::dealWithLoadingRequest(
    const std::shared_ptr<kit::AssetResourceLoadingRequest>& request) {
    auto position =
        static_cast<uint64_t>(std::max<int64_t>(0, request->dataRequest().currentOffset()));
    processPendingRequests();
    if (cachedFile_) return;  // everything is in the cache file
    uint64_t start = loadingTask_->offset();
    uint64_t end = start + loadingTask_->downLoadingOffset();
    if (request->isFinished()) return;
    // Nothing lies at or past the video's end to be downloaded.
    const int64_t length = loadingTask_->videoLength();
    if (length > 0 && position >= static_cast<uint64_t>(length)) return;
    // A restart elsewhere joins another answer to the bytes already handed out, so it is made
    // only for a file that can be proven the same; otherwise the request waits for the download.
    const bool elsewhere = position > end + kLookAheadBytes || position < start;
    if (downloadFailed_ && !loadingTask_->canContinue()) {
        // After a failure, an answer nothing can prove to be of the same file would only fail
        // as a changed file: the request gets the failure that ended the download.
        std::erase(waitForLoadingAry_, request);
        request->finishLoadingWithError(*lastFailure_);
        return;
    }
    if (downloadFailed_ || (elsewhere && loadingTask_->canContinue())) {
        downloadFailed_ = false;
        loadingTask_->setUrl(videoURL_, position);
    }
}

void IWResourceLoader::processPendingRequests() {
    std::vector<std::shared_ptr<kit::AssetResourceLoadingRequest>> done;
    // A copy: finishing a request may make the player ask for the next range at once.
    auto pending = waitForLoadingAry_;
    // The player needs the length before anything else; an answer that does not say it tells it
    // only at its end, so a request for it waits until then.
    const bool lengthKnown = cachedFile_ || loadingTask_->videoLength() > 0;
    for (const auto& request : pending) {
        if (request->isCancelled()) {
            done.push_back(request);
            continue;
        }
        if (auto* info = request->contentInformationRequest()) {
            if (!lengthKnown) continue;
            fillInContentInformation(*info);
        }
        if (respondWithDataForRequest(request->dataRequest())) {
            done.push_back(request);
            request->finishLoading();
        }
    }
    for (const auto& request : done)
        std::erase(waitForLoadingAry_, request);
}

void IWResourceLoader::fillInContentInformation(
    kit::AssetResourceLoadingRequest::ContentInformationRequest& info) {
    info.byteRangeAccessSupported = true;
    info.contentType = mimeType_;
    int64_t length = cachedFile_ ? cachedLength_ : loadingTask_->videoLength();
    if (length > 0) info.contentLength = length;
}

bool IWResourceLoader::respondWithDataForRequest(
    kit::AssetResourceLoadingRequest::DataRequest& dataRequest) {
    auto [first, end] = available();
    int64_t start = dataRequest.currentOffset();
    int64_t wantedEnd = dataRequest.requestedOffset() + dataRequest.requestedLength();
    // A request running past the video's end is answered up to it.
    const int64_t length = cachedFile_ ? cachedLength_ : loadingTask_->videoLength();
    if (length > 0) wantedEnd = std::min(wantedEnd, length);
    if (start >= wantedEnd) return true;
    if (start < static_cast<int64_t>(first) || start > static_cast<int64_t>(end)) return false;
    // Exactly what was asked for, never more.
    int64_t count = std::min<int64_t>(wantedEnd - start, static_cast<int64_t>(end) - start);
    if (count > 0) {
        auto bytes = read(static_cast<uint64_t>(start), static_cast<uint64_t>(count));
        if (!bytes) return false;
        dataRequest.respondWithData(*bytes);
    }
    return static_cast<int64_t>(end) >= wantedEnd;
}

void IWResourceLoader::resourceLoadingTaskDidReceiveVideoData(IWResourceLoadingTask&,
                                                              const std::string&) {
    processPendingRequests();
}

void IWResourceLoader::resourceLoadingTaskDidFinishWithTempFile(IWResourceLoadingTask& task,
                                                                const std::filesystem::path& file) {
    // Keep this loader alive while its delegate is told.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->resourceLoaderURLConnectionDidFinishLoadingWithTask(*this, task);
    if (!task.isFinishLoad() || !task.url() || !looksLikeMovie(task, file)) {
        processPendingRequests();
        return;
    }
    auto target = IWResourceCache::getCacheFile(*task.url());
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
        processPendingRequests();
        return;  // the task deletes its file
    }
    std::filesystem::rename(file, target, ec);
    if (ec) {
        // Another file system: copy, then let the task delete its own.
        ec.clear();
        std::filesystem::copy_file(file, target, ec);
        if (ec) {
            std::filesystem::remove(target, ec);
            processPendingRequests();
            return;
        }
    } else {
        task.releaseTempFile();
    }
    cachedFile_ = target;
    cachedLength_ = task.videoLength();
    processPendingRequests();
}

bool IWResourceLoader::looksLikeMovie(const IWResourceLoadingTask& task,
                                      const std::filesystem::path& file) const {
    auto type = lowered(task.contentType());
    if (type.starts_with("text/") || type.find("html") != std::string::npos) return false;
    char head[8];
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    return n == sizeof head && isLeadingMovieBox(std::string_view(head + 4, 4));
}

void IWResourceLoader::failPendingRequests(const kit::Error& error) {
    auto pending = std::move(waitForLoadingAry_);
    waitForLoadingAry_.clear();
    for (const auto& request : pending)
        request->finishLoadingWithError(error);
}

void IWResourceLoader::resourceLoadingTaskDidFailWithError(IWResourceLoadingTask& task,
                                                           const kit::Error& error) {
    auto self = shared_from_this();
    if (!task.retryPending()) {
        // Nothing more will come for the waiting requests: they fail rather than wait for good.
        downloadFailed_ = true;
        lastFailure_ = error;
        failPendingRequests(error);
    }
    if (auto delegate = delegate_.lock())
        delegate->resourceLoaderURLConnectionDidFailLoadingWithTask(*this, task, error);
}
