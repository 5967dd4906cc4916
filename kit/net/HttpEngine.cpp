/*
 * Runs asynchronous transfers on one worker thread over a libcurl multi handle. Callers on any
 * thread only touch the queues and flags under the mutex, then wake the worker's poll. On each
 * turn the worker swaps the queues out and handles, in priority order, an abort, the process end,
 * or normal work: adding transfers, applying cancels, driving libcurl and finishing completed
 * transfers. abortAll and cancelAllForProcessEnd block on the idle condition until the worker
 * confirms it is done.
 */
#include "kit/net/HttpEngine.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kit/base/ProcessExit.h"
#include "kit/base/ProcessReset.h"
#include "kit/net/CurlTransfer.h"
#include "kit/net/NetError.h"

namespace kit {

struct HttpEngine::Worker {
    struct Entry {
        TransferId id = 0;
        // refused is set exactly when transfer is null, from the error of the failed
        // curl::Transfer::make.
        std::unique_ptr<curl::Transfer> transfer;  // null when the request could not be made
        std::optional<Error> refused;
        Finish finish;
    };

    mutable std::mutex mutex;
    std::condition_variable idle;
    std::vector<Entry> incoming;
    // Ids whose function must not be called; the worker consumes the whole list each turn.
    std::vector<TransferId> cancelled;
    bool abortRequested = false;
    bool stopRequested = false;
    bool ending = false;      // the process is ending: every transfer finishes as cancelled
    bool endPending = false;  // transfers taken before the end still to be finished

    TransferId nextId = 1;
    // Counts transfers from start until release. Each entry is released once per road through run.
    size_t active = 0;

    curl::Multi multi;
    std::map<CURL*, Entry> running;  // worker thread only
    std::thread thread;

    // Interrupts curl_multi_poll, so the worker acts on new queue contents at once instead of
    // after its one-second wait.
    void wake() { curl_multi_wakeup(multi.get()); }

    // Lets go of a transfer; its handle leaves the multi handle first.
    void release(Entry& entry) {
        if (entry.transfer) {
            curl_multi_remove_handle(multi.get(), entry.transfer->easy());
            entry.transfer.reset();
        }
        std::lock_guard lock(mutex);
        // The guard keeps the count from wrapping below zero.
        if (active > 0) --active;
    }

    // Lets go of a transfer and calls its function with the outcome; it stops counting as
    // active only once the function has returned.
    void finishWith(Entry& entry, Result<HttpResponse> outcome) {
        // The function is moved out before it runs, so the entry holds none afterwards. release
        // comes after the call, which keeps the transfer in activeCount until the outcome has been
        // handed on.
        Finish finish = std::move(entry.finish);
        entry.finish = nullptr;
        if (entry.transfer) {
            curl_multi_remove_handle(multi.get(), entry.transfer->easy());
            entry.transfer.reset();
        }
        if (finish) finish(std::move(outcome));
        release(entry);
    }

    void run();
};

HttpEngine& HttpEngine::shared() {
    static HttpEngine engine;
    return engine;
}

HttpEngine::HttpEngine() : worker_(std::make_unique<Worker>()) {
    curl::initialise();
    // The thread holds a raw pointer to the worker. The destructor joins the thread before worker_
    // itself is destroyed.
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
    // After a process reset, abortAll drops every transfer without calling its function.
    registerProcessReset([] { HttpEngine::shared().abortAll(); });
    // Normally the application's end has cancelled everything already (kit::endWorkInFlight);
    // a road that did not still sees each transfer finish, never dropped with its completion.
    registerProcessExit([] { HttpEngine::shared().cancelAllForProcessEnd(); });
}

HttpEngine::~HttpEngine() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopRequested = true;
    }
    worker_->wake();
    if (worker_->thread.joinable()) worker_->thread.join();
}

HttpEngine::TransferId HttpEngine::start(HttpRequest request, TransferOptions options,
                                         Finish finish) {
    // Made here, so the activity count is up before the worker can see the transfer: a fast
    // finish must find something to take off.
    auto made = curl::Transfer::make(std::move(request), std::move(options));
    Worker::Entry entry;
    if (made)
        entry.transfer = std::move(*made);
    else
        entry.refused = made.error();
    entry.finish = std::move(finish);
    TransferId id;
    {
        std::lock_guard lock(worker_->mutex);
        // Ids are handed out under the mutex starting at 1, so each start gets a distinct id.
        id = entry.id = worker_->nextId++;
        worker_->incoming.push_back(std::move(entry));
        ++worker_->active;
    }
    worker_->wake();
    return id;
}

void HttpEngine::cancel(TransferId id) {
    {
        std::lock_guard lock(worker_->mutex);
        // The id is only queued here. On its next turn the worker matches it against new and
        // running transfers, and an id it no longer holds matches nothing.
        worker_->cancelled.push_back(id);
    }
    worker_->wake();
}

void HttpEngine::abortAll() {
    std::unique_lock lock(worker_->mutex);
    worker_->abortRequested = true;
    lock.unlock();
    worker_->wake();
    lock.lock();
    // stopRequested is in the predicate, so a waiter is released if the worker shuts down instead
    // of answering.
    worker_->idle.wait(lock, [this] { return !worker_->abortRequested || worker_->stopRequested; });
    // A new process, as far as the transfers know: they go out again.
    worker_->ending = false;
    curl::setProcessEnding(false);
}

void HttpEngine::cancelAllForProcessEnd() {
    curl::setProcessEnding(true);
    std::unique_lock lock(worker_->mutex);
    worker_->ending = true;
    worker_->endPending = true;
    lock.unlock();
    worker_->wake();
    lock.lock();
    // Returns once the worker has handled every transfer it held, each one that was not cancelled
    // having had its function called.
    worker_->idle.wait(lock, [this] { return !worker_->endPending || worker_->stopRequested; });
}

size_t HttpEngine::activeCount() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->active;
}

void HttpEngine::Worker::run() {
    for (;;) {
        std::vector<Entry> adds;
        std::vector<TransferId> cancels;
        bool abort = false;
        bool end = false;
        {
            std::lock_guard lock(mutex);
            // The stop check comes before anything is taken, so on a stop the new transfers stay
            // in incoming and are cleared after the loop.
            if (stopRequested) break;
            adds.swap(incoming);
            cancels.swap(cancelled);
            abort = abortRequested;
            end = ending;
        }
        // An abort neither calls functions nor adds handles. The flag is cleared only after
        // everything has been let go, which is the signal abortAll waits for.
        if (abort) {
            for (auto& e : adds)
                release(e);
            for (auto& [easy, e] : running)
                release(e);
            running.clear();
            {
                std::lock_guard lock(mutex);
                abortRequested = false;
            }
            idle.notify_all();
            continue;
        }
        // In end mode nothing is added to the multi handle. A transfer refused at start also
        // finishes as Cancelled rather than with its own error.
        if (end) {
            // Whoever waits for an answer hears that none will come, rather than nothing.
            for (auto& e : adds) {
                if (std::find(cancels.begin(), cancels.end(), e.id) != cancels.end())
                    release(e);
                else
                    finishWith(e, NetError::make(NetError::Cancelled, "请求已取消"));
            }
            for (auto& [easy, e] : running) {
                if (std::find(cancels.begin(), cancels.end(), e.id) != cancels.end())
                    release(e);
                else
                    finishWith(e, NetError::make(NetError::Cancelled, "请求已取消"));
            }
            running.clear();
            {
                std::lock_guard lock(mutex);
                endPending = false;
            }
            idle.notify_all();
            // Keeps the loop from spinning while ending stays set; a wake cuts the wait short.
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
            continue;
        }
        // A new transfer cancelled in the same batch is let go before it reaches libcurl, and its
        // function is not called.
        for (auto& e : adds) {
            if (std::find(cancels.begin(), cancels.end(), e.id) != cancels.end()) {
                release(e);
                continue;
            }
            if (!e.transfer) {
                Error error = *e.refused;
                finishWith(e, std::move(error));
                continue;
            }
            CURL* key = e.transfer->easy();
            curl_multi_add_handle(multi.get(), key);
            running.emplace(key, std::move(e));
        }
        // A cancel for a transfer added in an earlier turn removes it here. A cancel for a
        // transfer that has already finished matches nothing.
        for (TransferId id : cancels) {
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (it->second.id != id) continue;
                release(it->second);
                running.erase(it);
                break;
            }
        }
        int stillRunning = 0;
        // Drives every transfer as far as it can go without blocking; completed ones then show up
        // as messages.
        curl_multi_perform(multi.get(), &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURLcode code = message->data.result;
            auto it = running.find(message->easy_handle);
            // Messages for handles no longer in running are ignored.
            if (it == running.end()) continue;
            Entry done = std::move(it->second);
            running.erase(it);
            curl_multi_remove_handle(multi.get(), done.transfer->easy());
            // The transfer turns libcurl's result code into the response or an error before it is
            // let go.
            Result<HttpResponse> outcome = done.transfer->finish(code);
            finishWith(done, std::move(outcome));
        }
        // Waits up to a second, or until socket activity or a wake.
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    // On stop, running transfers are dropped without their functions being called. Waiters in
    // abortAll or cancelAllForProcessEnd are then released.
    for (auto& [easy, e] : running)
        release(e);
    running.clear();
    std::lock_guard lock(mutex);
    incoming.clear();
    endPending = false;
    idle.notify_all();
}

}  // namespace kit
