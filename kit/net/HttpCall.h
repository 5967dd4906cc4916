#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/net/HttpAnswer.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/HttpResponse.h"
#include "kit/net/TransferOptions.h"

namespace kit {

// One JSON request of the HTTP clients made ready for the transport: the resolved address, the
// method and form body, the JSON headers, and the time limits read from the settings when the
// request was made. Shared by the asynchronous and the blocking road so that both apply the
// same rules; the answer's bytes come back through read().
//
// Settings (seconds): "net.connectTimeout" (default 10), "net.requestTimeout" (the whole of a
// blocking request, default 30), "net.stallTimeout" (an asynchronous request without progress,
// default 30). "net.caFile", when set, names a PEM file of the certificate authorities to trust
// instead of the system's (a peer with a certificate of its own); verification stays on.
// "net.maxBodyMB" (32) bounds an answer held in memory.
class HttpCall {
public:
    enum class Method { Get, Post };
    enum class Mode { Blocking, Asynchronous };

    // Resolves path against base with the transport's rules (Transport::resolve).
    static Result<HttpCall> make(Method method, const std::string& base, const std::string& path,
                                 const nlohmann::json& parameters, Mode mode,
                                 bool removesNullValues);

    const std::string& url() const { return url_; }
    Method method() const { return method_; }
    const std::string& body() const { return body_; }
    bool removesNullValues() const { return removesNullValues_; }

    HttpRequest request() const;
    const TransferOptions& options() const { return options_; }

    // Runs the call on the calling thread until it finishes or its time limit passes.
    Result<HttpAnswer> perform() const;
    // The transport's outcome as a JSON answer, kept as the last finished request
    // (LastRequest.h).
    Result<HttpAnswer> read(const Result<HttpResponse>& outcome) const;

private:
    HttpCall() = default;

    Method method_ = Method::Post;
    std::string url_;
    std::string body_;
    TransferOptions options_;
    bool removesNullValues_ = false;
};

}  // namespace kit
