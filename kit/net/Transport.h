#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "kit/base/Result.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/HttpResponse.h"
#include "kit/net/TransferOptions.h"

namespace kit {

// The one way the app's bytes go over HTTP: a request in, the status, header fields and body
// bytes out (or streamed to the options' callbacks), a kit::Error when it fails. What the bytes
// mean (JSON answers, pictures, pages, upload answers, media) is decided above it.
//
// Failures: a transport failure is an Error in domain "kit.net" (NetError); a callback or the
// cancel flag stopping the transfer is NetError::Cancelled, unless a body source said why.
// An answer with any status is a response, not an error: the status is the caller's to judge.
class Transport {
public:
    using TransferId = uint64_t;
    using Finish = std::function<void(Result<HttpResponse>)>;

    // On the calling thread until the transfer ends. Never needs the main loop.
    static Result<HttpResponse> perform(HttpRequest request, const TransferOptions& options);

    // On the shared transfer thread, with any number of others; finish runs on that thread.
    // A request that cannot be made still finishes, on that thread too.
    static TransferId start(HttpRequest request, TransferOptions options, Finish finish);
    static void cancel(TransferId id);  // any thread; finish will not be called

    // The absolute address of path against base (a root address; a final "/" is added when
    // missing; an empty base means path is itself absolute). Refuses anything but http and
    // https, and plain http to any host but 127.0.0.1, ::1 and localhost.
    static Result<std::string> resolve(const std::string& base, const std::string& path);
    static bool isLoopbackHost(const std::string& host);

    // Once per process, before the first transfer (also done by the first transfer). A
    // process-long object whose threads use TLS calls it first, so that the TLS library's
    // exit-time clean-up runs after those threads are gone.
    static void initialise();
};

}  // namespace kit
