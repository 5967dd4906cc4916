#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/net/HttpAnswer.h"
#include "kit/net/HttpCall.h"
#include "kit/net/HttpTask.h"

namespace kit {

// Request parameters: a JSON object of texts, numbers and flags (see FormEncoding).
using HttpParameters = nlohmann::json;

// An HTTP client speaking JSON: form-encoded POST or GET with a query, JSON answers.
//
// The app's shared session client is one bound to the API root that removes null values from
// answers; the user-centre calls make a fresh default client per request (no root, nulls kept).
// Asynchronous requests run on the HTTP worker thread and their completions are posted to the main
// run loop; the blocking ones run on the calling thread and never need the main loop to turn.
//
// Outcomes (see HttpAnswer): a transport failure is an error in domain "kit.net" (NetError), an
// HTTP status outside 200-299 an error whose code is that status, a body that is not JSON
// NetError::CannotDecodeContent, one past "net.maxBodyMB" or JSON of more values than
// "net.maxJsonValues" NetError::DataLengthExceedsMaximum, and an empty 2xx body is no answer and
// no error. Both roads give the same outcome for the same answer. TLS peer and
// host verification are always on; plain http is refused (NetError::InsecureConnectionRefused)
// unless the host is 127.0.0.1, ::1 or localhost. Time limits come from the settings named in
// HttpCall.h. Nothing here logs a request or an answer.
class HttpClient {
public:
    struct Options {
        std::string baseUrl;  // paths resolve against it; empty: every path is an absolute address
        bool removesNullValues = false;
    };

    HttpClient() = default;
    explicit HttpClient(Options options) : options_(std::move(options)) {}

    const std::string& baseUrl() const { return options_.baseUrl; }
    bool removesNullValues() const { return options_.removesNullValues; }

    // The address a path goes to, or why no request can be made to it.
    Result<std::string> urlFor(const std::string& path) const;

    std::shared_ptr<HttpTask> post(const std::string& path, const HttpParameters& parameters,
                                   HttpCompletion done) const;
    std::shared_ptr<HttpTask> get(const std::string& path, const HttpParameters& query,
                                  HttpCompletion done) const;

    // On the calling thread, bounded by "net.requestTimeout". A request that could not be built
    // gives an error for which NetError::isRequestBuildFailure() holds.
    Result<HttpAnswer> postBlocking(const std::string& path,
                                    const HttpParameters& parameters) const;
    Result<HttpAnswer> getBlocking(const std::string& path, const HttpParameters& query) const;

private:
    std::shared_ptr<HttpTask> startAsync(HttpCall::Method method, const std::string& path,
                                         const HttpParameters& parameters,
                                         HttpCompletion done) const;
    Result<HttpAnswer> runBlocking(HttpCall::Method method, const std::string& path,
                                   const HttpParameters& parameters) const;

    Options options_;
};

}  // namespace kit
