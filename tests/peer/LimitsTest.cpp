/*
 * Checks the peer's request-size limits over raw loopback sockets. Each oversized case must get
 * its refusal status line, the peer must keep answering an ordinary post after each one, and
 * resident memory must grow by less than 32 MiB across all of them. `exchange` sends a head and
 * then calls an optional callback repeatedly until it returns false, then reads a single buffer of
 * the answer. `streaming` builds such callbacks.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "PeerFixture.h"

namespace {

using jvpeer::Peer;
using jvtest::PeerTest;

// Resident memory of this process (the peer runs in it), in KiB.
long residentKiB() {
    // Reads `/proc/self/status`, which is Linux-only. For a line like "VmRSS:   123456 kB", `stol`
    // skips the blanks and stops at the space, giving 123456. The function returns -1 when no such
    // line exists.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// One request over a raw connection: the head, then whatever more the sender streams until the
// peer stops reading. Returns the status line of the answer ("" when none came).
std::string exchange(int port, const std::string& head,
                     const std::function<bool(int fd)>& more = nullptr) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // A failed connect gives the same empty result as an answer that never came.
        return "";
    }
    // The 5-second receive timeout makes `recv` give up instead of blocking forever, which leaves
    // the answer empty.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    if (more) {
        while (more(fd)) {
        }
    }
    std::string answer;
    char buffer[512];
    // A single read of up to 512 bytes, enough for the status line.
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
    ::close(fd);
    // When no CRLF arrives, `find` returns npos and the whole received text is kept.
    return answer.substr(0, answer.find("\r\n"));
}

// Streams up to total bytes of the given chunk; stops when the peer no longer takes them.
std::function<bool(int)> streaming(std::string chunk, size_t total) {
    // The lambda is not mutable, so it cannot change a captured counter. The shared pointer lets
    // the byte count grow across calls, even through copies of the function.
    auto sent = std::make_shared<size_t>(0);
    return [chunk = std::move(chunk), total, sent](int fd) {
        if (*sent >= total) return false;
        ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        // A send error or zero-byte send ends the stream, which is taken as the peer no longer
        // reading.
        if (n <= 0) return false;
        *sent += static_cast<size_t>(n);
        return true;
    };
}

class LimitsTest : public PeerTest {};

TEST_F(LimitsTest, OversizedRequestsAreRefusedAndThePeerAnswersTheNext) {
    const std::string head = "POST /uc/user/user/check_phone HTTP/1.1\r\nHost: peer\r\n";
    // 64 << 10 is 65536 bytes. `%zx` writes that size in hex as "10000", framing the chunk in
    // chunked encoding.
    const std::string chunk(64 << 10, 'x');
    std::string chunked;
    chunked += [&] {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        return std::string(size);
    }();
    chunked += chunk + "\r\n";
    std::string manyHeaders;
    // The bound is inclusive, so this adds kMaxHeaderCount + 1 extra fields, one more than the
    // limit even without Host.
    for (size_t i = 0; i <= Peer::kMaxHeaderCount; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": y\r\n";
    struct Case {
        const char* name;
        std::string head;
        std::function<bool(int)> more;
        const char* status;
    };
    // 64 << 20 declares 64 MiB. Together with the second case, about 128 MiB are offered in total.
    const Case cases[] = {
        {"a declared body past the limit",
         head + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(64 << 20) + "\r\n\r\n",
         streaming(chunk, 64 << 20), "HTTP/1.1 413 Payload Too Large"},
        {"a chunked body of any size",
         head + "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n",
         streaming(chunked, 64 << 20), "HTTP/1.1 411 Length Required"},
        {"a request line past 8 KiB", "GET /" + std::string(10000, 'a') + " HTTP/1.1\r\n\r\n",
         nullptr, "HTTP/1.1 414 URI Too Long"},
        {"too many header fields", "GET / HTTP/1.1\r\nHost: peer\r\n" + manyHeaders + "\r\n",
         nullptr, "HTTP/1.1 431 Request Header Fields Too Large"},
        {"header fields too large together",
         "GET / HTTP/1.1\r\nHost: peer\r\n" +
             std::string("X-A: " + std::string(8000, 'a') + "\r\n") +
             "X-B: " + std::string(8000, 'b') + "\r\nX-C: " + std::string(8000, 'c') + "\r\nX-D: " +
             std::string(8000, 'd') + "\r\nX-E: " + std::string(8000, 'e') + "\r\n\r\n",
         nullptr, "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    const long before = residentKiB();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(peer.port(), c.head, c.more), c.status);
        // The peer goes on answering.
        auto answer = post("uc/user/user/check_phone", {{"phone", "13800138000"}});
        EXPECT_EQ(answer["server_status"], 200);
    }
    // Well over a hundred MiB were offered; none of it was kept.
    EXPECT_LT(residentKiB() - before, 32 << 10);

    // A form within the limit is read as ever.
    const std::string form = "phone=13800138000";
    // A correctly declared Content-Length with a short form must still be read and answered 200.
    EXPECT_EQ(exchange(peer.port(), head +
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: " +
                                        std::to_string(form.size()) + "\r\n\r\n" + form),
              "HTTP/1.1 200 OK");
}

}  // namespace
