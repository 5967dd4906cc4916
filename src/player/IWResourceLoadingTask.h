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
#include "kit/runtime/RunLoop.h"
#include "player/IWResourceLoadingTaskDelegate.h"

// One download of a video into one temporary file: a single HTTP transfer at a time, restartable
// at a byte offset. The temporary file holds exactly the bytes [offset, offset +
// downLoadingOffset) of the video. Main thread only.
//
// An answer is taken only when its bytes can be placed: 206 whose Content-Range starts at the
// requested byte, or 200 (the whole video, whatever range was asked), whose bytes before the
// requested one are skipped; anything else fails the task and nothing is written. A video longer
// than IWConfig::maxVideoBytes(), announced or found as a body without a length runs past it,
// fails the task too, and the temporary file goes with it. A transfer ends as a finish only
// when its bytes reach the end of the video (known from any answer) and the end its answer
// announced; one that leaves the video's length unsaid must hold a movie whose own boxes prove
// its end (kit::Mp4Reader::spansWholeMovie).
//
// Every answer after the first must be of the same file, because the player already holds bytes
// of it: each later request names the first answer's strong ETag, else its Last-Modified, in
// If-Range, and each later answer must carry the first answer's validators and, where both say
// it, its length. One that does not (a changed file, or a server that names its file with no
// validator at all, so that nothing can prove it) fails the task: the bytes held are dropped and
// the waiting requests fail, so that no byte of two files is ever joined. Where nothing can
// prove a later answer, none is asked for (no retry; the loader restarts nowhere else).
//
// A transfer that times out or ends short gets the task's one retry, a request for the rest
// appended to the file, a second later; a restart, a cancel or the task's end drops a retry
// still waiting. A 416 to that continuation says the file ends where the bytes held do, unless
// it contradicts what is known of the length: the bytes are then finished, and taken for the
// whole video only when the 416's total equals them or the movie's boxes prove it. Any other
// failure, and a second one, is final. No request starts at or past a known length. The
// temporary file is deleted when the task goes, unless its loader moved it away.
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
    // What If-Range names: the first answer's strong ETag, else its Last-Modified; none before
    // an answer came, or when it named its file with neither.
    std::optional<std::string> ifRangeValidator() const;
    // A later answer can be proven to be of the file whose bytes were handed out: none has come
    // yet, or the first one named its file.
    bool canContinue() const;

    void setDelegate(std::weak_ptr<IWResourceLoadingTaskDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Starts or restarts the download at an absolute byte position.
    void setUrl(const kit::Url& url, uint64_t offset);
    // The one retry: continues where the temporary file ends.
    void continueLoading();
    void cancel();     // the transfer and a retry still waiting
    void clearData();  // cancels and deletes the temporary file (a restart makes a new one)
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
    // What named the file of the first answer.
    struct FileValidators {
        std::string etag;
        std::string lastModified;
    };

    IWResourceLoadingTask() = default;
    void makeTempFile();
    void emptyTempFile();
    void removeTempFile();
    void closeWriter();
    // continuing: it asks for the rest of the bytes held (the retry).
    void startConnection(const kit::Url& url, uint64_t from, bool continuing);
    void cancelRetry();
    void fail(const kit::Error& error);
    // The answer is of another file than the first: nothing held of the first stays.
    void failChanged();
    // The video is longer than the limit: nothing of it stays on disk.
    void failTooLong();
    bool isSameFile(const kit::StreamingConnection::Response& response,
                    int64_t announcedLength) const;
    // A 416 to the continuation from where the bytes held end.
    void endAtUnsatisfiableContinuation(const kit::StreamingConnection::Response& response);
    // The bytes held are the video's up to its end; `endProven` when something beyond the end
    // of a connection says so.
    void finishTransfer(bool endProven);
    // Tells the loader; a retryable failure gets the task's one retry while it has not been used.
    void reportFailure(const kit::Error& error, bool retryable);
    // The temporary file, from the video's first byte, is a movie whose boxes prove its end.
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
    kit::TimerId retryTimer_ = 0;
    bool continuing_ = false;  // the current connection asks for the rest of the bytes held
    std::optional<FileValidators> firstAnswer_;
    std::weak_ptr<IWResourceLoadingTaskDelegate> delegate_;
};
