/*
 * Runs a small https server for tests. The constructor makes a P-256 key and a self-signed
 * certificate for one name, writes the certificate as PEM into the given folder, builds a server
 * TLS context from the certificate and key, binds a loopback listening socket on a port the system
 * picks, and starts one thread running serve(). serve() handles one connection at a time: it
 * completes the handshake, counts it, reads up to the end of the request head and writes a fixed
 * JSON reply. The destructor raises stopping_ and joins the thread before it closes the listener
 * and frees the context the thread uses.
 */
#include "TlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace jvtest {
namespace {

// Only IPv4 text parses here; anything else, including IPv6 text, is treated as a DNS name.
bool isIpAddress(const std::string& name) {
    in_addr a;
    return inet_pton(AF_INET, name.c_str(), &a) == 1;
}

}  // namespace

TlsServer::TlsServer(const std::string& certifiedName, const std::filesystem::path& folder) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity runs from an hour before now to an hour after, so a small clock difference doesn't
    // make the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(certifiedName.c_str()), -1,
                               -1, 0);
    // Issuer and subject are the same name, and the certificate is signed below with its own key,
    // which makes it self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    std::string san = (isIpAddress(certifiedName) ? "IP:" : "DNS:") + certifiedName;
    // CA:TRUE lets the written file serve as the authority a client trusts, not only as the leaf
    // it checks.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, san.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        X509_add_ext(cert, ext, -1);
        // X509_add_ext keeps its own copy, so the extension made in this pass is freed each time.
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());

    certificateFile_ = folder / "server.pem";
    FILE* f = std::fopen(certificateFile_.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    context_ = ctx;
    // The context holds its own references to the certificate and key, so the local ones are
    // released here.
    X509_free(cert);
    EVP_PKEY_free(key);

    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so bind takes a free one; getsockname below reads which port it
    // was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts only after port_, context_ and listenFd_ are set, since serve() reads
    // them.
    thread_ = std::thread([this] { serve(); });
}

TlsServer::~TlsServer() {
    stopping_ = true;
    // The loop checks stopping_ at least every 50 ms, so the join returns soon; the socket and
    // context are released only after it, while serve() can no longer use them.
    thread_.join();
    ::close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void TlsServer::serve() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms poll timeout keeps the loop rechecking stopping_ while no client connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // The two-second receive timeout keeps a client that never completes its request from
        // holding the only thread, and so the destructor, indefinitely.
        timeval timeout{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
        SSL_set_fd(ssl, fd);
        // A failed handshake, such as a client rejecting the certificate, is not counted; the
        // connection is just freed and closed.
        if (SSL_accept(ssl) == 1) {
            ++handshakes_;
            std::string request;
            char buffer[2048];
            // Reading stops at the blank line that ends the head; a request body is not read,
            // since the reply never depends on the request.
            while (request.find("\r\n\r\n") == std::string::npos) {
                int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string body = R"({"ok":true})";
            std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
    }
}

}  // namespace jvtest
