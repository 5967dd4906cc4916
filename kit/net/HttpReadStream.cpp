/*
 * Streams an HTTP response body to a reader through a bounded byte buffer, with a worker thread
 * running one blocking transfer. The worker fills the buffer from the transfer's callbacks and
 * signals events, while the reader pulls bytes with read() from its own thread. All shared state
 * is guarded by mutex_. append blocks while the buffer is full, so a slow reader slows the
 * download. open must come before reading, and close, which the destructor also runs, stops the
 * transfer and joins the worker.
 */
#include "kit/net/HttpReadStream.h"

#include <algorithm>
#include <cctype>

#include "kit/net/NetError.h"
#include "kit/net/Transport.h"

namespace kit {

HttpReadStream::HttpReadStream(std::string url,
                               std::vector<std::pair<std::string, std::string>> headers)
    : url_(std::move(url)), requestHeaders_(std::move(headers)) {}

HttpReadStream::~HttpReadStream() {
    close();
}

void HttpReadStream::setEventHandler(EventHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

bool HttpReadStream::open() {
    // Resolved with no base, so url_ must be an absolute address. A refused address is kept in
    // error_, and no thread starts.
    auto resolved = Transport::resolve("", url_);
    if (!resolved) {
        std::lock_guard lock(mutex_);
        error_ = resolved.error();
        return false;
    }
    url_ = std::move(*resolved);
    thread_ = std::thread([this] { run(); });
    return true;
}

void HttpReadStream::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Clearing the handler first means no event reaches the owner once close has begun.
        handler_ = nullptr;
    }
    // stop_ is the transfer's cancel flag, and notifying room_ releases an append blocked on a
    // full buffer. Together they let the join below return.
    stop_->store(true);
    room_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool HttpReadStream::hasBytesAvailable() const {
    std::lock_guard lock(mutex_);
    return !buffer_.empty();
}

long HttpReadStream::read(uint8_t* buffer, size_t size) {
    std::unique_lock lock(mutex_);
    if (buffer_.empty()) {
        // An empty buffer reads as -1 only after a recorded failure. Otherwise it reads as 0,
        // whether more bytes are coming or the stream has ended.
        if (error_) return -1;
        return 0;
    }
    size_t n = std::min(size, buffer_.size());
    std::copy_n(buffer_.begin(), n, buffer);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    // Notified after unlocking, to wake an append that was waiting for room.
    room_.notify_all();
    return static_cast<long>(n);
}

std::optional<HttpReadStream::ResponseHeader> HttpReadStream::responseHeader() const {
    std::lock_guard lock(mutex_);
    return header_;
}

std::optional<Error> HttpReadStream::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void HttpReadStream::signal(Event event) {
    EventHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        handler = handler_;
    }
    // Called outside the lock, so the handler can call read or other members without deadlocking
    // on mutex_.
    if (handler) handler(event);
}

void HttpReadStream::headArrived(const HttpResponse& head) {
    {
        std::lock_guard lock(mutex_);
        header_ = ResponseHeader{head.status, head.statusLine, head.headers};
    }
    signal(Event::hasBytesAvailable);
}

size_t HttpReadStream::append(const char* data, size_t length) {
    std::unique_lock lock(mutex_);
    // Blocks the transfer while the buffer holds kBufferLimit bytes or more. The check happens
    // before inserting, so the buffer can exceed the limit by up to one chunk.
    room_.wait(lock, [&] { return closed_ || buffer_.size() < kBufferLimit; });
    if (closed_) return 0;
    buffer_.insert(buffer_.end(), data, data + length);
    return length;
}

void HttpReadStream::run() {
    HttpRequest request;
    request.url = url_;
    request.headers = requestHeaders_;
    auto options = TransferOptions::fromSettings(TransferOptions::Deadline::Connect);
    options.countsAsActivity = false;
    options.cancelled = stop_;
    // A streaming radio server answers with an "ICY" status line that is not HTTP: the whole
    // answer then reaches the reader as body, and the header stays unknown.
    options.acceptsBareAnswers = true;
    options.onHead = [this](const HttpResponse& head) {
        headArrived(head);
        return true;
    };
    options.onBody = [this](std::string_view bytes) {
        // append returns 0 for a non-empty chunk only after close. Returning false here then stops
        // the transfer.
        if (append(bytes.data(), bytes.size()) == 0 && !bytes.empty()) return false;
        signal(Event::hasBytesAvailable);
        return true;
    };
    signal(Event::openCompleted);
    auto outcome = Transport::perform(std::move(request), options);
    bool closed;
    {
        std::lock_guard lock(mutex_);
        closed = closed_;
        ended_ = true;
        // A failure caused by close is not recorded, and no final event is sent.
        if (!outcome && !closed) error_ = outcome.error();
    }
    if (closed) return;
    signal(outcome ? Event::endEncountered : Event::errorOccurred);
}

}  // namespace kit
