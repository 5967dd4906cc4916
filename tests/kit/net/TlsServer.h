#pragma once
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace jvtest {

// An https server on 127.0.0.1 with a freshly made self-signed certificate for one name (a DNS
// name or an IP address). It answers every request that gets through the handshake with
// {"ok":true}. certificateFile() is the certificate in PEM, for a client that chooses to trust it.
class TlsServer {
public:
    TlsServer(const std::string& certifiedName, const std::filesystem::path& folder);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int port() const { return port_; }
    const std::filesystem::path& certificateFile() const { return certificateFile_; }
    int completedHandshakes() const { return handshakes_.load(); }

private:
    void serve();

    void* context_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::filesystem::path certificateFile_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};

}  // namespace jvtest
