#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Url.h"
#include "kit/net/StreamingConnection.h"
#include "player/IWResourceLoadingTaskDelegate.h"

// One download of a video into one temporary file: a single HTTP transfer at a time, restartable
// at a byte offset. The temporary file holds exactly the bytes [offset, offset +
// downLoadingOffset) of the video. Main thread only.
//
// An answer is taken only when its bytes can be placed: 206 whose Content-Range starts at the
// requested byte, or 200 (the whole video, whatever range was asked), whose bytes before the
// requested one are skipped; anything else fails the task and nothing is written. So does an
// answer announcing a video longer than IWConfig::maxVideoBytes(). A transfer ends as a finish
// only when its bytes reach the end of the video (known from any answer) and the end its answer
// announced; one that leaves the video's length unsaid must hold a movie whose top-level boxes
// span it exactly.
// A transfer that times out or ends short gets the task's one retry, a request for the rest
// appended to the file; any other failure, and a second one, is final. The temporary file is
// deleted when the task goes, unless its loader moved it away.
class IWResourceLoadingTask : public kit::StreamingConnection::Delegate,
                              public std::enable_shared_from_this<IWResourceLoadingTask> {
public:
    static constexpr kit::Duration kTimeout = std::chrono::seconds(20);
    static constexpr kit::Duration kRetryDelay = std::chrono::seconds(1);

    static std::shared_ptr<IWResourceLoadingTask> create();  // init
    ~IWResourceLoadingTask() override;

    const std::optional<kit::Url>& url() const { return url_; }
    uint64_t offset() const { return offset_; }
    int64_t videoLength() const { return videoLength_; }  // 0 while unknown
    uint64_t downLoadingOffset() const { return downLoadingOffset_; }
    bool once() const { return once_; }
    bool isFinishLoad() const { return isFinishLoad_; }
    size_t taskCount() const { return taskArr_.size(); }  // connections that got a response
    const std::filesystem::path& tmpCacheFile() const { return tmpCacheFile_; }
    const std::shared_ptr<kit::StreamingConnection>& connection() const { return connection_; }
    // The content type of the answer being written, "" when it gave none.
    const std::string& contentType() const { return contentType_; }
    // The failure just reported will be retried (the one retry is scheduled).
    bool retryPending() const { return retryPending_; }

    void setDelegate(std::weak_ptr<IWResourceLoadingTaskDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Starts or restarts the download at an absolute byte position.
    void setUrl(const kit::Url& url, uint64_t offset);
    // The one retry: continues where the temporary file ends.
    void continueLoading();
    void cancel();
    void clearData();  // cancels and deletes the temporary file
    // The loader took the file into the video cache: it is no longer this task's to delete.
    void releaseTempFile();

    // Reads [start, start + count) of the video from the temporary file; empty on failure.
    std::optional<std::string> readBytes(uint64_t start, uint64_t count) const;

    // The Range header a request from `from` carries, if any: with a known length up to its
    // last byte, otherwise open-ended.
    static std::optional<std::string> rangeHeader(uint64_t from, int64_t videoLength);
    // The temporary name: ten-thousandths of a second since 1970, then ".av.cache".
    static std::string tmpFileName(double secondsSince1970);

    // kit::StreamingConnection::Delegate
    void connectionDidReceiveResponse(kit::StreamingConnection& connection,
                                      const kit::StreamingConnection::Response& response) override;
    void connectionDidReceiveData(kit::StreamingConnection& connection,
                                  const std::string& data) override;
    void connectionDidFinishLoading(kit::StreamingConnection& connection) override;
    void connectionDidFailWithError(kit::StreamingConnection& connection,
                                    const kit::Error& error) override;

private:
    IWResourceLoadingTask() = default;
    void makeTempFile();
    void emptyTempFile();
    void closeWriter();
    void startConnection(const kit::Url& url, uint64_t from);
    void fail(const kit::Error& error);
    // Tells the loader; a retryable failure gets the task's one retry while it has not been used.
    void reportFailure(const kit::Error& error, bool retryable);
    // The temporary file, from the video's first byte, is a movie its top-level boxes span.
    bool heldBytesAreWholeMovie() const;

    std::optional<kit::Url> url_;
    uint64_t offset_ = 0;
    int64_t videoLength_ = 0;
    std::shared_ptr<kit::StreamingConnection> connection_;
    std::vector<std::shared_ptr<kit::StreamingConnection>> taskArr_;
    uint64_t downLoadingOffset_ = 0;
    bool once_ = false;
    int fileHandle_ = -1;  // writing, appends
    int readHandle_ = -1;
    std::filesystem::path tmpCacheFile_;
    bool ownsTempFile_ = true;
    bool isFinishLoad_ = false;
    uint64_t requestStart_ = 0;  // the first byte the current connection asked for
    bool answerAccepted_ = false;
    uint64_t skipBytes_ = 0;  // of a whole-video answer, the bytes before the requested one
    std::optional<uint64_t> announcedEnd_;  // where the current answer said its bytes end
    std::string contentType_;
    bool retryPending_ = false;
    std::weak_ptr<IWResourceLoadingTaskDelegate> delegate_;
};
