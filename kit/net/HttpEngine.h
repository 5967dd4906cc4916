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
// function on the worker thread.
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
    size_t activeCount() const;

private:
    HttpEngine();
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kit
