/*
 * Runs an ICY audio server on one thread, at a given IPv4 address or loopback, on a port the
 * kernel chooses. The thread polls the listener every 50 ms so that stop() can end it. It serves
 * one client to the end before accepting the next. A request's path is first offered to the
 * take-script callback, which can ask for a scripted misbehaviour. Otherwise the path is looked up
 * in the media library under the primary prefix, and the audio is sent with metadata blocks
 * between intervals when the client asks for them.
 */
#include "peer/IcyStation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace jvpeer {

namespace {

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE, and a zero or
        // failed send ends the whole write.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "Icy-MetaData: 1" in the request's header lines, the name in any letter case.
bool asksForMetadata(const std::string& request) {
    // Walks every CRLF-separated line, including the request line and anything after the blank
    // line; lines without a colon are skipped.
    size_t at = 0;
    while (at < request.size()) {
        size_t end = request.find("\r\n", at);
        if (end == std::string::npos) end = request.size();
        std::string line = request.substr(at, end - at);
        at = end + 2;
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // The value must start with '1' after leading blanks, so "1" matches, while "0" and an
        // empty value do not.
        if (name == "icy-metadata" && value.rfind('1', 0) == 0) return true;
    }
    return false;
}

}  // namespace

IcyStation::IcyStation(const MediaLibrary& media, TakeScript takeScript)
    : media_(media), takeScript_(std::move(takeScript)) {}

IcyStation::~IcyStation() {
    stop();
}

void IcyStation::start(const std::string& host) {
    // An empty or wildcard host is served on loopback, so baseUrl() gives an address a client can
    // reach.
    host_ = host == "0.0.0.0" || host.empty() ? "127.0.0.1" : host;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("peer: no socket for the ICY station");
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose; getsockname below reads the chosen port back.
    address.sin_port = 0;
    if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1)
        host_ = "127.0.0.1", ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        ::close(listener_);
        listener_ = -1;
        throw std::runtime_error("peer: the ICY station cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Cleared before the thread starts, so a station that was stopped can be started again.
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void IcyStation::stop() {
    // The thread sees the flag only at its next check, so the join can wait through a poll, a 5 s
    // read wait or a blocking send.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    // Closed after the join, so the thread never polls a closed descriptor.
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

std::string IcyStation::baseUrl() const {
    return "http://" + host_ + ":" + std::to_string(port_) + "/";
}

void IcyStation::run() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // Timeouts and interrupted polls just loop back to check the flag.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        serve(client);
        ::close(client);
    }
}

void IcyStation::serve(int client) {
    // The request: up to its empty line, at most 16 KiB, within a few seconds.
    std::string request;
    char buffer[2048];
    // Reading stops at the blank line, at 16384 bytes or on stop; a longer header is parsed as far
    // as it got.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 && !stopping_) {
        pollfd p{client, POLLIN, 0};
        // A client silent for 5 s, or one that closed, gets no answer at all.
        if (::poll(&p, 1, 5000) <= 0) return;
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    std::string path;
    // Only GET is understood. The leading '/' and any query are dropped, so "GET /a/b?x=1
    // HTTP/1.0" gives "a/b"; any other method leaves the path empty.
    if (request.rfind("GET /", 0) == 0) {
        auto end = request.find(' ', 5);
        path = request.substr(5, end == std::string::npos ? std::string::npos : end - 5);
        if (auto q = path.find('?'); q != std::string::npos) path.resize(q);
    }
    // The callback sees every path, even an empty one, before the media lookup.
    auto script = takeScript_ ? takeScript_(path) : std::nullopt;
    if (script && script->icyHeaderWithoutEnd) {
        // Header lines that never end, until the client gives up.
        std::string head = "ICY 200 OK\r\n";
        // At most 2048 numbered lines go out, in chunks of just over 4 KiB, and the blank line
        // that would end the header is never sent.
        for (int i = 0; i < 2048 && !stopping_; ++i) {
            head += "icy-notice" + std::to_string(i) + ": this header has no end\r\n";
            if (head.size() > 4096) {
                if (!sendAll(client, head.data(), head.size())) return;
                head.clear();
            }
        }
        sendAll(client, head.data(), head.size());
        return;
    }
    const std::string prefix = MediaLibrary::kPrimaryPath;
    std::optional<MediaLibrary::Body> body;
    // Only paths under the primary prefix are served, and the rest of the path names the body.
    if (path.rfind(prefix, 0) == 0)
        body = media_.body(MediaLibrary::Host::Primary, path.substr(prefix.size()));
    if (!body) {
        // This is also the answer to a non-GET request and to a GET outside the prefix.
        std::string answer = "ICY 404 Resource Not Found\r\n\r\n";
        sendAll(client, answer.data(), answer.size());
        return;
    }
    const bool metadata = asksForMetadata(request);
    std::string head =
        "ICY 200 OK\r\nicy-name: Jorvista\r\nicy-pub: 0\r\ncontent-type: " + body->contentType +
        "\r\n";
    // icy-metaint is announced only when asked for; without it the body goes out raw, in one
    // write.
    if (metadata) head += "icy-metaint: " + std::to_string(kMetadataInterval) + "\r\n";
    head += "\r\n";
    if (!sendAll(client, head.data(), head.size())) return;
    const auto* audio = reinterpret_cast<const char*>(body->bytes->data());
    const size_t size = body->bytes->size();
    if (!metadata) {
        sendAll(client, audio, size);
        return;
    }
    // A block after every interval of audio: the title now and then (the first block and every
    // third), empty blocks between, as a station sends them.
    size_t block = 0;
    // With interval N and a body of 2.5 N, the two full chunks are each followed by a block, and
    // the last half chunk goes out with none after it.
    for (size_t at = 0; at < size && !stopping_; at += kMetadataInterval) {
        const size_t n = std::min(kMetadataInterval, size - at);
        if (!sendAll(client, audio + at, n)) return;
        // A short last chunk ends the stream without a trailing block.
        if (n < kMetadataInterval) return;
        std::string text;
        // The count starts at 0, so blocks 0, 3, 6 and so on carry the title, and the others are
        // empty.
        if (block++ % 3 == 0) text = "StreamTitle='" + path + "';";
        // Pads with NULs to a multiple of 16: a 30-byte title becomes 32 bytes, and an empty text
        // stays empty.
        text.resize((text.size() + 15) / 16 * 16, '\0');
        // The length byte counts 16-byte units, so a 32-byte text sends 2, and an empty block is
        // the single byte 0.
        std::string metadataBlock(1, static_cast<char>(text.size() / 16));
        metadataBlock += text;
        if (!sendAll(client, metadataBlock.data(), metadataBlock.size())) return;
    }
}

}  // namespace jvpeer
