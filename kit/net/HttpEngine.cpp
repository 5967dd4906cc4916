#include "kit/net/HttpEngine.h"

#include <algorithm>

#include "kit/base/ProcessReset.h"
#include "kit/net/JsonAnswer.h"
#include "kit/net/NetworkActivityIndicator.h"

namespace kit {

HttpEngine& HttpEngine::shared() {
    static HttpEngine engine;
    return engine;
}

HttpEngine::HttpEngine() {
    HttpCall::initialiseTransport();
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { run(); });
    registerProcessReset([] { HttpEngine::shared().abortAll(); });
}

HttpEngine::~HttpEngine() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    if (worker_.joinable()) worker_.join();
    curl_multi_cleanup(multi_);
}

void HttpEngine::wake() {
    curl_multi_wakeup(multi_);
}

HttpEngine::TransferId HttpEngine::start(HttpCall call, Finish finish) {
    auto transfer = std::make_unique<Transfer>(
        Transfer{0, std::move(call), std::move(finish), nullptr, nullptr, {}});
    TransferId id;
    // Counted before the worker can see the transfer: a fast finish must find something to take
    // off, or the activity count would stay up for good.
    NetworkActivityIndicator::shared().incrementActivityCount();
    {
        std::lock_guard lock(mutex_);
        id = transfer->id = nextId_++;
        incoming_.push_back(std::move(transfer));
        ++active_;
    }
    wake();
    return id;
}

void HttpEngine::cancel(TransferId id) {
    {
        std::lock_guard lock(mutex_);
        cancelled_.push_back(id);
    }
    wake();
}

void HttpEngine::abortAll() {
    std::unique_lock lock(mutex_);
    abortRequested_ = true;
    lock.unlock();
    wake();
    lock.lock();
    idle_.wait(lock, [this] { return !abortRequested_ || stopRequested_; });
}

size_t HttpEngine::activeCount() const {
    std::lock_guard lock(mutex_);
    return active_;
}

void HttpEngine::release(Transfer& transfer) {
    if (transfer.easy) {
        curl_multi_remove_handle(multi_, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
    }
    curl_slist_free_all(transfer.headers);
    transfer.headers = nullptr;
    NetworkActivityIndicator::shared().decrementActivityCount();
    std::lock_guard lock(mutex_);
    if (active_ > 0) --active_;
}

void HttpEngine::run() {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> adds;
        std::vector<TransferId> cancels;
        bool abort = false;
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) break;
            adds.swap(incoming_);
            cancels.swap(cancelled_);
            abort = abortRequested_;
        }
        if (abort) {
            for (auto& t : adds)
                release(*t);
            for (auto& [easy, t] : running_)
                release(*t);
            running_.clear();
            {
                std::lock_guard lock(mutex_);
                abortRequested_ = false;
            }
            idle_.notify_all();
            continue;
        }
        for (auto& t : adds) {
            if (std::find(cancels.begin(), cancels.end(), t->id) != cancels.end()) {
                release(*t);
                continue;
            }
            t->easy = curl_easy_init();
            if (!t->easy) {
                release(*t);
                t->finish(HttpResult{std::nullopt, HttpCall::errorFor(CURLE_OUT_OF_MEMORY), 0});
                continue;
            }
            t->call.configure(t->easy, &t->headers);
            curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, &HttpCall::collect);
            curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->body);
            curl_multi_add_handle(multi_, t->easy);
            CURL* key = t->easy;
            running_[key] = std::move(t);
        }
        for (TransferId id : cancels) {
            for (auto it = running_.begin(); it != running_.end(); ++it) {
                if (it->second->id != id) continue;
                release(*it->second);
                running_.erase(it);
                break;
            }
        }
        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            CURLcode code = message->data.result;
            auto it = running_.find(easy);
            if (it == running_.end()) continue;
            std::unique_ptr<Transfer> done = std::move(it->second);
            running_.erase(it);
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            HttpResult result =
                code == CURLE_OK
                    ? JsonAnswer::read(status, done->body, done->call.removesNullValues())
                    : HttpResult{std::nullopt, HttpCall::errorFor(code), status};
            release(*done);
            done->call.recordAsLast(result);
            done->finish(result);
        }
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, t] : running_)
        release(*t);
    running_.clear();
    std::lock_guard lock(mutex_);
    for (auto& t : incoming_)
        curl_slist_free_all(t->headers);
    incoming_.clear();
    idle_.notify_all();
}

}  // namespace kit
