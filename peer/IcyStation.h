#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "peer/MediaLibrary.h"
#include "peer/PeerScript.h"

namespace jvpeer {

// A streaming radio server as old music hosts were: it answers GET <root>media/public/<key> with
// the status line "ICY 200 OK", a few "icy-" header lines, an empty line and the file's bytes,
// and "ICY 404 Resource Not Found" for an unknown key. It has a port of its own, because its
// answers are not HTTP. Loopback only; one connection at a time. A request with
// "Icy-MetaData: 1" (the name in any letter case) gets "icy-metaint: <kMetadataInterval>" and a
// metadata block after every interval of the file's bytes, as a station sends its titles.
class IcyStation {
public:
    using TakeScript = std::function<std::optional<PeerScript>(const std::string& path)>;
    static constexpr size_t kMetadataInterval = 8192;

    IcyStation(const MediaLibrary& media, TakeScript takeScript);
    ~IcyStation();
    IcyStation(const IcyStation&) = delete;
    IcyStation& operator=(const IcyStation&) = delete;

    void start(const std::string& host);  // throws when it cannot listen
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>/"

private:
    void run();
    void serve(int client);

    const MediaLibrary& media_;
    TakeScript takeScript_;
    int listener_ = -1;
    int port_ = 0;
    std::string host_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace jvpeer
