#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/base/Error.h"
#include "kit/net/HttpResponse.h"

namespace kit {

// A pull-style HTTP GET: the transfer runs on a thread of its own and fills a bounded buffer;
// the reader takes bytes when it is told they are there, and the transfer waits while the
// buffer is full. Addresses follow the HTTP client's rules (http or https, plain http only to
// loopback, certificates always verified, redirects only to https).
//
// An answer whose status line starts "ICY" (a streaming radio server) is not an HTTP header for
// this stream, as for the platform's read streams: responseHeader() stays empty and the ICY
// status line and header lines reach the reader as the first bytes of the body.
class HttpReadStream {
public:
    enum class Event { openCompleted, hasBytesAvailable, errorOccurred, endEncountered };
    using EventHandler = std::function<void(Event)>;  // called on the transfer's thread

    struct ResponseHeader {
        long statusCode = 0;
        std::string statusLine;
        std::vector<std::pair<std::string, std::string>> fields;  // in order, as sent
    };

    static constexpr size_t kBufferLimit = 256 * 1024;

    HttpReadStream(std::string url, std::vector<std::pair<std::string, std::string>> headers);
    ~HttpReadStream();  // closes
    HttpReadStream(const HttpReadStream&) = delete;
    HttpReadStream& operator=(const HttpReadStream&) = delete;

    // Before open().
    void setEventHandler(EventHandler handler);
    // Starts the transfer; false (and error()) when the address is refused.
    bool open();
    void close();  // stops the transfer; no event follows

    bool hasBytesAvailable() const;
    // Up to size bytes: the count, 0 at the end of the body, -1 after a failure. Never blocks.
    long read(uint8_t* buffer, size_t size);
    // The answer's HTTP header once it has arrived; nullopt before, and for an ICY answer.
    std::optional<ResponseHeader> responseHeader() const;
    std::optional<Error> error() const;
    const std::string& url() const { return url_; }

private:
    void run();
    void headArrived(const HttpResponse& head);
    size_t append(const char* data, size_t length);
    void signal(Event event);

    std::string url_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    EventHandler handler_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<uint8_t> buffer_;
    std::optional<ResponseHeader> header_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    bool ended_ = false;
    bool closed_ = false;
    std::optional<Error> error_;
    std::thread thread_;
};

}  // namespace kit
