#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jvtest {

// A tiny HTTP/1.1 server on 127.0.0.1 for the HTTP layer's own tests, written on plain sockets so
// that it can misbehave in ways a library server will not: never answer, or hang up without a
// byte. One request per connection.
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;                            // without the query
        std::string query;                           // after "?", as sent
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };
    struct Reply {
        // Unsized: an answer whose length is not declared; the body ends when the connection does.
        enum class Kind { Answer, Silent, HangUp, Unsized };
        Kind kind = Kind::Answer;
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;  // further fields of an Answer

        static Reply answer(int status, std::string body,
                            std::string contentType = "application/json") {
            return Reply{Kind::Answer, status, std::move(body), std::move(contentType), {}};
        }
        static Reply unsized(std::string body) {
            return Reply{Kind::Unsized, 200, std::move(body), "application/json", {}};
        }
        static Reply silent() { return Reply{Kind::Silent, 0, {}, {}, {}}; }
        static Reply hangUp() { return Reply{Kind::HangUp, 0, {}, {}, {}}; }
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::vector<Request> requests() const;
    size_t requestCount() const;
    // Waits (real time) until count requests have arrived; false on timeout.
    bool waitForRequests(size_t count, double seconds) const;

private:
    void acceptLoop();
    void serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace jvtest
