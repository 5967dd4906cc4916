#include "player/IWResourceLoadingTask.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "config/IWConfig.h"
#include "kit/base/Paths.h"
#include "kit/base/WhileAlive.h"
#include "kit/media/Mp4Reader.h"
#include "kit/net/NetError.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/RunLoop.h"

namespace {

// "bytes a-b/total" -> a, b and total (total -1 for "*").
struct ContentRange {
    int64_t first = -1;
    int64_t last = -1;
    int64_t total = -1;
};

std::optional<ContentRange> parseContentRange(const std::string& text) {
    long long first = 0, last = 0;
    char total[32] = {0};
    if (std::sscanf(text.c_str(), "bytes %lld-%lld/%31s", &first, &last, total) != 3)
        return std::nullopt;
    if (first < 0 || last < first) return std::nullopt;
    ContentRange range;
    range.first = first;
    range.last = last;
    if (std::string(total) != "*") {
        char* end = nullptr;
        long long t = std::strtoll(total, &end, 10);
        if (end && *end == '\0' && t > 0) range.total = t;
    }
    return range;
}

// The total of "bytes */total", as a 416 says it.
std::optional<int64_t> unsatisfiedTotal(const std::optional<std::string>& text) {
    long long total = 0;
    if (!text || std::sscanf(text->c_str(), "bytes */%lld", &total) != 1 || total <= 0)
        return std::nullopt;
    return total;
}

kit::Error fileChanged() {
    return kit::NetError::make(kit::NetError::CannotDecodeContent, "视频文件在服务器上已更换");
}

kit::Error tooLong() {
    return kit::NetError::make(kit::NetError::DataLengthExceedsMaximum, "视频的长度超出上限");
}

kit::Error endedShort() {
    return kit::NetError::make(kit::NetError::ConnectionLost, "视频数据不完整");
}

}  // namespace

std::shared_ptr<IWResourceLoadingTask> IWResourceLoadingTask::create() {
    auto task = std::shared_ptr<IWResourceLoadingTask>(new IWResourceLoadingTask());
    task->makeTempFile();
    return task;
}

IWResourceLoadingTask::~IWResourceLoadingTask() {
    cancelRetry();
    if (connection_) connection_->cancel();
    closeWriter();
    if (readHandle_ >= 0) ::close(readHandle_);
    std::error_code ec;
    if (ownsTempFile_) std::filesystem::remove(tmpCacheFile_, ec);
}

std::string IWResourceLoadingTask::tmpFileName(double secondsSince1970) {
    char name[64];
    std::snprintf(name, sizeof name, "%.0f.av.cache", secondsSince1970 * 10000);
    return name;
}

void IWResourceLoadingTask::makeTempFile() {
    auto dir = kit::Paths::tmp();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Names count ten-thousandths of a second; two tasks made in the same one take the next
    // free count, and the file is created exclusively so no two tasks share it.
    double stamp = std::floor(kit::clock().now().timeIntervalSince1970() * 10000);
    for (int attempt = 0; attempt < 10000; ++attempt, stamp += 1) {
        auto path = dir / tmpFileName(stamp / 10000);
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        ::close(fd);
        tmpCacheFile_ = path;
        readHandle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        return;
    }
}

void IWResourceLoadingTask::closeWriter() {
    if (fileHandle_ >= 0) ::close(fileHandle_);
    fileHandle_ = -1;
}

void IWResourceLoadingTask::emptyTempFile() {
    closeWriter();
    if (readHandle_ < 0 && ownsTempFile_) {
        // Removed: a file of a new name, as no other task may have taken the old one since.
        makeTempFile();
    } else if (!tmpCacheFile_.empty()) {
        int fd = ::open(tmpCacheFile_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    downLoadingOffset_ = 0;
}

void IWResourceLoadingTask::removeTempFile() {
    closeWriter();
    if (readHandle_ >= 0) ::close(readHandle_);
    readHandle_ = -1;
    std::error_code ec;
    if (ownsTempFile_ && !tmpCacheFile_.empty()) std::filesystem::remove(tmpCacheFile_, ec);
    downLoadingOffset_ = 0;
}

std::optional<std::string> IWResourceLoadingTask::rangeHeader(uint64_t from, int64_t videoLength) {
    char value[80];
    if (videoLength > 0) {
        if (from == 0) return std::nullopt;
        std::snprintf(value, sizeof value, "bytes=%" PRIu64 "-%" PRId64, from, videoLength - 1);
        return std::string(value);
    }
    if (from == 0) return std::nullopt;
    std::snprintf(value, sizeof value, "bytes=%" PRIu64 "-", from);
    return std::string(value);
}

void IWResourceLoadingTask::setUrl(const kit::Url& url, uint64_t offset) {
    url_ = url;
    offset_ = offset;
    // A restart keeps nothing of an earlier transfer: the file holds only this one's bytes.
    emptyTempFile();
    startConnection(url, offset, false);
}

void IWResourceLoadingTask::continueLoading() {
    retryTimer_ = 0;
    retryPending_ = false;
    if (!url_) return;
    once_ = true;
    const uint64_t from = offset_ + downLoadingOffset_;
    if (videoLength_ > 0 && from >= static_cast<uint64_t>(videoLength_)) {
        // Every byte to the known end is held: there is nothing left to ask for.
        finishTransfer(true);
        return;
    }
    startConnection(*url_, from, true);
}

std::optional<std::string> IWResourceLoadingTask::ifRangeValidator() const {
    if (!firstAnswer_) return std::nullopt;
    // If-Range takes a strong entity tag or a date; a weak tag cannot vouch for a byte range.
    if (!firstAnswer_->etag.empty() && !firstAnswer_->etag.starts_with("W/"))
        return firstAnswer_->etag;
    if (!firstAnswer_->lastModified.empty()) return firstAnswer_->lastModified;
    return std::nullopt;
}

bool IWResourceLoadingTask::canContinue() const {
    return !firstAnswer_ || ifRangeValidator().has_value();
}

void IWResourceLoadingTask::cancelRetry() {
    if (retryTimer_ != 0) kit::RunLoop::main().cancel(retryTimer_);
    retryTimer_ = 0;
    retryPending_ = false;
}

void IWResourceLoadingTask::startConnection(const kit::Url& url, uint64_t from, bool continuing) {
    if (connection_) connection_->cancel();
    closeWriter();
    // Whatever this request is, it takes the place of a retry still waiting.
    cancelRetry();
    requestStart_ = from;
    answerAccepted_ = false;
    continuing_ = continuing;
    skipBytes_ = 0;
    announcedEnd_.reset();
    kit::StreamingConnection::Request request;
    request.url = url.absoluteString();
    request.idleTimeout = kTimeout;
    if (auto range = rangeHeader(from, videoLength_)) {
        request.headers.push_back({"Range", *range});
        if (auto validator = ifRangeValidator())
            request.headers.push_back({"If-Range", *validator});
    }
    // Reload from the origin; nothing on the way may answer from its own copy.
    request.headers.push_back({"Cache-Control", "no-cache"});
    connection_ = kit::StreamingConnection::create(request, weak_from_this());
    connection_->start();
}

void IWResourceLoadingTask::cancel() {
    cancelRetry();
    if (connection_) connection_->cancel();
}

void IWResourceLoadingTask::clearData() {
    cancel();
    removeTempFile();
}

void IWResourceLoadingTask::releaseTempFile() {
    ownsTempFile_ = false;
    closeWriter();
}

std::optional<std::string> IWResourceLoadingTask::readBytes(uint64_t start, uint64_t count) const {
    if (start < offset_ || start + count > offset_ + downLoadingOffset_ || readHandle_ < 0)
        return std::nullopt;
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(readHandle_, out.data() + done, count - done,
                            static_cast<off_t>(start - offset_ + done));
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return out;
}

void IWResourceLoadingTask::fail(const kit::Error& error) {
    if (connection_) connection_->cancel();
    closeWriter();
    if (auto delegate = delegate_.lock())
        delegate->resourceLoadingTaskDidFailWithError(*this, error);
}

void IWResourceLoadingTask::failChanged() {
    // The bytes held are of a file the server no longer has: none of them is served any more.
    emptyTempFile();
    fail(fileChanged());
}

void IWResourceLoadingTask::failTooLong() {
    if (connection_) connection_->cancel();
    removeTempFile();
    fail(tooLong());
}

bool IWResourceLoadingTask::isSameFile(const kit::StreamingConnection::Response& response,
                                       int64_t announcedLength) const {
    // Without a validator to compare, nothing proves the file unchanged.
    if (!ifRangeValidator()) return false;
    if (!firstAnswer_->etag.empty() && response.header("ETag") != firstAnswer_->etag) return false;
    if (!firstAnswer_->lastModified.empty() &&
        response.header("Last-Modified") != firstAnswer_->lastModified)
        return false;
    return videoLength_ <= 0 || announcedLength <= 0 || announcedLength == videoLength_;
}

void IWResourceLoadingTask::connectionDidReceiveResponse(
    kit::StreamingConnection& connection, const kit::StreamingConnection::Response& response) {
    if (&connection != connection_.get()) return;
    isFinishLoad_ = false;
    if (response.statusCode == 416 && continuing_) {
        endAtUnsatisfiableContinuation(response);
        return;
    }
    auto contentRange = response.header("Content-Range");
    auto range = contentRange ? parseContentRange(*contentRange) : std::nullopt;
    const bool success = response.statusCode == 200 || response.statusCode == 206;
    // A length no video has is a broken answer: taken, it would have the player ask for bytes
    // that never come.
    const int64_t announcedLength = range && range->total > 0    ? range->total
                                    : response.statusCode == 200 ? response.expectedContentLength
                                                                 : -1;
    if (success && announcedLength > 0 &&
        static_cast<uint64_t>(announcedLength) > IWConfig::maxVideoBytes()) {
        failTooLong();
        return;
    }
    if (success && firstAnswer_ && !isSameFile(response, announcedLength)) {
        failChanged();
        return;
    }
    // A server that ignores Range sends the whole video: its bytes are right, only earlier than
    // asked, so they are skipped up to the requested one.
    bool fits = response.statusCode == 200 || (response.statusCode == 206 && range &&
                                               range->first == static_cast<int64_t>(requestStart_));
    if (response.statusCode == 200 && response.expectedContentLength >= 0 &&
        static_cast<uint64_t>(response.expectedContentLength) < requestStart_)
        fits = false;  // a whole video shorter than the place asked for: not this video
    if (!fits) {
        // Bytes from another place than asked for would corrupt the file's positions.
        long status = response.statusCode;
        fail(status >= 200 && status < 300
                 ? kit::NetError::make(kit::NetError::CannotDecodeContent, "视频数据的范围不符")
                 : kit::NetError::httpStatus(status));
        return;
    }
    if (!firstAnswer_)
        firstAnswer_ = FileValidators{response.header("ETag").value_or(""),
                                      response.header("Last-Modified").value_or("")};
    answerAccepted_ = true;
    skipBytes_ = response.statusCode == 200 ? requestStart_ : 0;
    contentType_ = response.header("Content-Type").value_or("");
    if (range && range->total > 0)
        videoLength_ = range->total;
    else if (response.statusCode == 200 && response.expectedContentLength > 0)
        videoLength_ = response.expectedContentLength;
    // Where this answer said its bytes end. A part's end is its range's; a whole video's is its
    // length; an answer without a length says nothing, and its end is judged when it comes.
    if (range)
        announcedEnd_ = static_cast<uint64_t>(range->last) + 1;
    else if (response.statusCode == 200 && response.expectedContentLength >= 0)
        announcedEnd_ = static_cast<uint64_t>(response.expectedContentLength);
    taskArr_.push_back(connection_);
    closeWriter();
    fileHandle_ = ::open(tmpCacheFile_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fileHandle_ < 0) fail(kit::Error{"cn.jorvista", 500, "无法写入视频缓存"});
}

void IWResourceLoadingTask::connectionDidReceiveData(kit::StreamingConnection& connection,
                                                     const std::string& data) {
    if (&connection != connection_.get() || !answerAccepted_ || fileHandle_ < 0) return;
    size_t done = 0;
    if (skipBytes_ > 0) {
        done = static_cast<size_t>(std::min<uint64_t>(skipBytes_, data.size()));
        skipBytes_ -= done;
        if (done == data.size()) return;
    }
    const size_t first = done;
    // A body without a length is bounded here: the server does not decide how much is written.
    if (offset_ + downLoadingOffset_ + (data.size() - first) > IWConfig::maxVideoBytes()) {
        failTooLong();
        return;
    }
    while (done < data.size()) {
        ssize_t n = ::write(fileHandle_, data.data() + done, data.size() - done);
        if (n <= 0) {
            fail(kit::Error{"cn.jorvista", 500, "无法写入视频缓存"});
            return;
        }
        done += static_cast<size_t>(n);
    }
    downLoadingOffset_ += data.size() - first;
    if (auto delegate = delegate_.lock())
        delegate->resourceLoadingTaskDidReceiveVideoData(*this,
                                                         first == 0 ? data : data.substr(first));
}

bool IWResourceLoadingTask::heldBytesAreWholeMovie() const {
    std::string buffer;
    return kit::Mp4Reader::spansWholeMovie(
        downLoadingOffset_, [&](uint64_t at, uint64_t length) -> std::optional<std::string_view> {
            auto bytes = readBytes(at, length);
            if (!bytes) return std::nullopt;
            buffer = std::move(*bytes);
            return std::string_view(buffer);
        });
}

void IWResourceLoadingTask::connectionDidFinishLoading(kit::StreamingConnection& connection) {
    if (&connection != connection_.get() || !answerAccepted_) return;
    closeWriter();
    if (skipBytes_ > 0) {
        // The whole video ended before the requested byte.
        fail(kit::NetError::make(kit::NetError::CannotDecodeContent, "视频数据的范围不符"));
        return;
    }
    // Every request asks for the rest of the video, so an end before the video's end, or
    // before where the answer itself said it ends, is a cut the waiting requests would wait on
    // for good.
    const uint64_t heldEnd = offset_ + downLoadingOffset_;
    uint64_t owed = announcedEnd_.value_or(0);
    if (videoLength_ > 0) owed = std::max(owed, static_cast<uint64_t>(videoLength_));
    if (heldEnd < owed) {
        reportFailure(endedShort(), true);
        return;
    }
    if (videoLength_ <= 0 && offset_ == 0) {
        // Nothing said how long the video is (a range of an unknown total ends where its bytes
        // do, not where the video does), so the end of the connection may as well be a cut:
        // only a movie whose boxes span the bytes exactly is taken for the whole video.
        if (!heldBytesAreWholeMovie()) {
            reportFailure(endedShort(), true);
            return;
        }
        videoLength_ = static_cast<int64_t>(downLoadingOffset_);
    }
    finishTransfer(true);
}

void IWResourceLoadingTask::finishTransfer(bool endProven) {
    cancelRetry();
    // Only one uninterrupted transfer of the whole video, from its first byte, may go into the
    // cache, and only when its end is known to be the video's.
    isFinishLoad_ = endProven && taskArr_.size() <= 1 && offset_ == 0 && videoLength_ > 0 &&
                    downLoadingOffset_ == static_cast<uint64_t>(videoLength_);
    if (auto delegate = delegate_.lock())
        delegate->resourceLoadingTaskDidFinishWithTempFile(*this, tmpCacheFile_);
}

void IWResourceLoadingTask::endAtUnsatisfiableContinuation(
    const kit::StreamingConnection::Response& response) {
    if (connection_) connection_->cancel();  // its body is a page about the error
    const uint64_t heldEnd = offset_ + downLoadingOffset_;
    const auto total = unsatisfiedTotal(response.header("Content-Range"));
    // A 416 may leave the validators out; one it gives must still be the file's.
    auto differs = [&](const char* name, const std::string& first) {
        auto value = response.header(name);
        return value && !first.empty() && *value != first;
    };
    if (firstAnswer_ && (differs("ETag", firstAnswer_->etag) ||
                         differs("Last-Modified", firstAnswer_->lastModified) ||
                         (total && static_cast<uint64_t>(*total) < heldEnd))) {
        failChanged();
        return;
    }
    // A total beyond the bytes, or a length known to be longer, says there is more: the range
    // was refused for another reason, and the bytes that are missing do not come.
    if ((total && static_cast<uint64_t>(*total) != heldEnd) ||
        (videoLength_ > 0 && heldEnd < static_cast<uint64_t>(videoLength_))) {
        fail(kit::NetError::httpStatus(response.statusCode));
        return;
    }
    // The file ends where the bytes held do.
    videoLength_ = static_cast<int64_t>(heldEnd);
    finishTransfer(total.has_value() || (offset_ == 0 && heldBytesAreWholeMovie()));
}

void IWResourceLoadingTask::connectionDidFailWithError(kit::StreamingConnection& connection,
                                                       const kit::Error& error) {
    if (&connection != connection_.get()) return;
    closeWriter();
    reportFailure(error, kit::NetError::isNetError(error) && error.code == kit::NetError::TimedOut);
}

void IWResourceLoadingTask::reportFailure(const kit::Error& error, bool retryable) {
    // The rest of the bytes is asked for only where the answer can be proven to be of the same
    // file.
    if (retryable && !once_ && canContinue()) {
        cancelRetry();
        retryPending_ = true;
        retryTimer_ = kit::RunLoop::main().postDelayed(
            kRetryDelay, kit::whileAlive(this, &IWResourceLoadingTask::continueLoading));
    }
    if (auto delegate = delegate_.lock())
        delegate->resourceLoadingTaskDidFailWithError(*this, error);
}
