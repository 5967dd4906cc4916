#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace jvtest {
namespace {

// Goes through unsigned char so bytes above 127 never reach tolower as negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Sends until all of data is out; on an error or a closed peer it returns quietly, leaving the
// rest unsent, and MSG_NOSIGNAL keeps a send to a closed connection from raising SIGPIPE.
void writeAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// Reason phrase for the status line; statuses not listed get the word Status.
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    if (::pipe(wakePipe_) != 0) throw std::runtime_error("pipe");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 64) != 0) {
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, after port_ and the sockets are set, since acceptLoop uses them.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock and then notified, so silent replies waiting on changed_ and readers
        // polling in serve both see it.
        stopping_ = true;
    }
    changed_.notify_all();
    char byte = 1;
    (void)!::write(wakePipe_[1], &byte, 1);
    // Joined first so connections_ can no longer grow while it is swapped out.
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and joined without it, since the connection threads take
        // mutex_ themselves.
        connections.swap(connections_);
    }
    for (auto& t : connections)
        t.join();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void LoopbackServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // poll waits with no timeout; a failed poll, for instance one interrupted by a signal, is
        // simply retried.
        if (::poll(fds, 2, -1) < 0) continue;
        // Any event on the wake pipe ends the loop, even with a connection waiting.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // Kept in connections_ so the destructor can join every connection thread.
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

// Reads until the blank line ending the head, parses the request line and headers, then reads
// Content-Length bytes of body before handing the request to the handler.
void LoopbackServer::serve(int fd) {
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    // Reads with a short poll so that stopping the server never waits on a quiet client.
    auto readMore = [&]() -> bool {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return false;
            }
            pollfd p{fd, POLLIN, 0};
            // Polls 50 ms at a time, so stopping_ is checked again at least that often.
            int ready = ::poll(&p, 1, 50);
            if (ready == 0) continue;
            if (ready < 0) return false;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // recv gives 0 when the peer has closed, which abandons the request.
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
            return true;
        }
    };
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore()) {
            ::close(fd);
            return;
        }
    }
    Request request;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // For "POST /root/x?a=1 HTTP/1.1" this gives method POST, path /root/x and query a=1; without
    // "?" the query stays empty.
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = requestLine.find(' ', sp1 + 1);
    request.method = requestLine.substr(0, sp1);
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = target.find('?');
    request.path = target.substr(0, q);
    if (q != std::string::npos) request.query = target.substr(q + 1);
    // Header lines start after the request line's CRLF; with no CRLF there are none.
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            // Leading spaces of the value are dropped; names are stored lower-cased, and a
            // repeated header keeps its last value.
            value.erase(0, value.find_first_not_of(' '));
            request.headers[lower(line.substr(0, colon))] = value;
        }
        pos = end + 2;
    }
    size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
        length = std::stoul(it->second);
    // Part or all of the body may already have come in with the head; only the missing bytes are
    // read.
    while (data.size() - (headerEnd + 4) < length) {
        if (!readMore()) {
            ::close(fd);
            return;
        }
    }
    // Bytes past Content-Length are ignored.
    request.body = data.substr(headerEnd + 4, length);
    {
        std::lock_guard lock(mutex_);
        // Recorded and signalled before the handler runs, so waitForRequests counts a request
        // whose reply the handler is still holding back.
        requests_.push_back(request);
    }
    changed_.notify_all();

    Reply reply = handler_(request);
    // Silent keeps the connection open with no reply until the server stops.
    if (reply.kind == Reply::Kind::Silent) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_; });
    } else if (reply.kind == Reply::Kind::Answer) {
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                          "\r\nContent-Type: " + reply.contentType +
                          "\r\nContent-Length: " + std::to_string(reply.body.size());
        for (const auto& [name, value] : reply.headers)
            out += "\r\n" + name + ": " + value;
        // Connection: close matches the one request served per connection.
        out += "\r\nConnection: close\r\n\r\n" + reply.body;
        writeAll(fd, out);
    } else if (reply.kind == Reply::Kind::Unsized) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType +
                         "\r\nConnection: close\r\n\r\n");
        writeAll(fd, reply.body);  // stops early when the client has gone
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// A copy taken under the lock, so callers can read it while connection threads keep appending.
std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// With a predicate, wait_for returns true at once if count is already reached and otherwise gives
// the predicate's value when it ends.
bool LoopbackServer::waitForRequests(size_t count, double seconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return requests_.size() >= count; });
}

}  // namespace jvtest
