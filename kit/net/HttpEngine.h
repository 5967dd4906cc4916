#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/base/Result.h"
#include "kit/net/HttpRequest.h"
#include "kit/net/HttpResponse.h"
#include "kit/net/TransferOptions.h"

namespace kit {

// The worker behind Transport::start: one thread driving a libcurl multi handle, so any number
// of transfers run concurrently without a thread each. Outcomes are handed to the caller's
// function on the worker thread; the count of active transfers includes a transfer until its
// function has returned, so a caller that hands the outcome on (to the main loop) has done so
// once the count no longer has it.
class HttpEngine {
public:
    using Finish = std::function<void(Result<HttpResponse>)>;
    using TransferId = uint64_t;

    static HttpEngine& shared();
    ~HttpEngine();

    TransferId start(HttpRequest request, TransferOptions options, Finish finish);  // any thread
    void cancel(TransferId id);  // any thread; finish will not be called

    // Drops every transfer, waiting until the worker has let go of them (between tests).
    void abortAll();
    // The orderly end (any thread): every transfer in flight stops and finishes with
    // NetError::Cancelled, each function called on the worker before this returns. Until the
    // process reset, a transfer started later finishes the same way without going out, and a
    // blocking transfer (Transport::perform) stops as cancelled too. The application's end
    // reaches it through kit::endWorkInFlight.
    void cancelAllForProcessEnd();
    size_t activeCount() const;

private:
    HttpEngine();
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kit
