#pragma once
#include <curl/curl.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "kit/base/Error.h"
#include "kit/net/HttpResult.h"

namespace kit {

// One request made ready to go on the wire: the resolved address, the method and body, and the
// time limits read from the settings when the request was made. Shared by the asynchronous
// engine and the blocking road so that both apply the same safety rules.
//
// Settings (seconds): "net.connectTimeout" (default 10), "net.requestTimeout" (the whole of a
// blocking request, default 30), "net.stallTimeout" (an asynchronous request without progress,
// default 30). "net.caFile", when set, names a PEM file of the certificate authorities to trust
// instead of the system's (a peer with a certificate of its own); verification stays on.
class HttpCall {
public:
    enum class Method { Get, Post };
    enum class Mode { Blocking, Asynchronous };

    // Resolves path against base (a root address; a final "/" is added when missing; an empty
    // base means path is itself absolute). Refuses anything but http and https, and plain http
    // to any host but 127.0.0.1, ::1 and localhost.
    static std::variant<HttpCall, Error> make(Method method, const std::string& base,
                                              const std::string& path,
                                              const nlohmann::json& parameters, Mode mode,
                                              bool removesNullValues);

    // Resolution alone, with the same refusals.
    static std::variant<std::string, Error> resolve(const std::string& base,
                                                    const std::string& path);
    static bool isLoopbackHost(const std::string& host);

    const std::string& url() const { return url_; }
    Method method() const { return method_; }
    const std::string& body() const { return body_; }
    bool removesNullValues() const { return removesNullValues_; }

    // Applies everything but the receiving buffer to a fresh easy handle. headers receives the
    // list the handle points to; the caller frees it after the transfer.
    void configure(CURL* easy, curl_slist** headers) const;
    // The address, the safety rules (protocols, TLS checks, proxies) and the time limits alone,
    // for transfers that bring their own method, headers and body (uploads).
    void configureTransport(CURL* easy) const;

    static Error errorFor(CURLcode code);
    // Collects the body into a std::string given as CURLOPT_WRITEDATA, up to the setting
    // "net.maxBodyMB" (32 MiB): past it the transfer fails with DataLengthExceedsMaximum.
    static size_t collect(char* data, size_t size, size_t count, void* out);

    // Once per process, before the first transfer: libcurl's global set-up, and SIGPIPE ignored.
    static void initialiseTransport();

    // Runs the call on the calling thread until it finishes or its time limit passes.
    HttpResult perform() const;
    // Keeps the outcome as the last finished request (LastRequest.h).
    void recordAsLast(const HttpResult& result) const;

private:
    HttpCall() = default;

    Method method_ = Method::Post;
    std::string url_;
    std::string body_;
    std::string caFile_;
    long connectTimeoutMs_ = 10000;
    long totalTimeoutMs_ = 0;
    long stallSeconds_ = 0;
    bool removesNullValues_ = false;
};

}  // namespace kit
