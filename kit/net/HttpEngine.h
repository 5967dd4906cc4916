#pragma once
#include <curl/curl.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/net/HttpCall.h"
#include "kit/net/HttpResult.h"

namespace kit {

// The worker behind every asynchronous request: one thread driving a libcurl multi handle, so
// any number of requests run concurrently without a thread each. Outcomes are handed to the
// caller's function on the worker thread; the clients post them to the main run loop.
class HttpEngine {
public:
    using Finish = std::function<void(const HttpResult&)>;
    using TransferId = uint64_t;

    static HttpEngine& shared();
    ~HttpEngine();

    TransferId start(HttpCall call, Finish finish);  // any thread
    void cancel(TransferId id);                      // any thread; finish will not be called

    // Drops every transfer, waiting until the worker has let go of them (between tests).
    void abortAll();
    size_t activeCount() const;

private:
    struct Transfer {
        TransferId id;
        HttpCall call;
        Finish finish;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;
    };

    HttpEngine();
    void run();
    void release(Transfer& transfer);
    void wake();

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::vector<TransferId> cancelled_;
    bool abortRequested_ = false;
    bool stopRequested_ = false;
    TransferId nextId_ = 1;
    size_t active_ = 0;

    CURLM* multi_ = nullptr;
    std::map<CURL*, std::unique_ptr<Transfer>> running_;  // worker thread only
    std::thread worker_;
};

}  // namespace kit
