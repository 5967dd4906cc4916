#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

// A URL connection that hands its answer over as it arrives: the response (status and headers),
// then the body in pieces, then the end or a failure, all on the main loop. Addresses follow
// the HTTP client's rules. The idle timeout is measured on the kit clock: a connection that
// receives nothing for that long fails with the timed-out error (-1001). cancel() stops it and
// nothing more is delivered; so does dropping the connection.
class StreamingConnection : public std::enable_shared_from_this<StreamingConnection> {
public:
    struct Response {
        long statusCode = 0;
        std::map<std::string, std::string> headers;  // names in lower case
        int64_t expectedContentLength = -1;          // -1 when the answer does not say
        std::optional<std::string> header(const std::string& name) const;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void connectionDidReceiveResponse(StreamingConnection& connection,
                                                  const Response& response) = 0;
        virtual void connectionDidReceiveData(StreamingConnection& connection,
                                              const std::string& data) = 0;
        virtual void connectionDidFinishLoading(StreamingConnection& connection) = 0;
        virtual void connectionDidFailWithError(StreamingConnection& connection,
                                                const Error& error) = 0;
    };

    struct Request {
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        Duration idleTimeout = std::chrono::seconds(60);  // on the kit clock
    };

    static std::shared_ptr<StreamingConnection> create(Request request,
                                                       std::weak_ptr<Delegate> delegate);
    ~StreamingConnection();

    void start();  // main thread
    // For the transfer: hands received bytes to the delegate (main loop).
    void deliverData(const std::string& bytes);
    void cancel();  // main thread; nothing more reaches the delegate
    bool isCancelled() const { return cancelled_->load(); }
    // Transfer threads started and not yet joined. kit::endProcessServices() cancels every
    // transfer and joins its thread, before the services made earlier stop.
    static size_t transferThreadCount();
    const Request& request() const { return request_; }

private:
    StreamingConnection(Request request, std::weak_ptr<Delegate> delegate);
    void armIdleTimer();
    void deliver(std::function<void(Delegate&, StreamingConnection&)> call, bool ends);

    Request request_;
    std::weak_ptr<Delegate> delegate_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    uint64_t transfer_ = 0;
    TimerId idleTimer_ = 0;
    bool ended_ = false;
};

}  // namespace kit
