/*
 * Holds one request's completion until the client delivers the outcome or the caller cancels. A
 * mutex guards the completion, the canceller and the owner, and two atomic flags make cancel and
 * deliver each take effect once.
 */
#include "kit/net/HttpTask.h"

namespace kit {

HttpTask::HttpTask(HttpCompletion done) : done_(std::move(done)) {}

void HttpTask::cancel() {
    std::function<void()> canceller;
    HttpCompletion dropped;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.exchange(true)) return;
        canceller = std::move(canceller_);
        dropped = std::move(done_);
    }
    if (canceller) canceller();
    // dropped is destroyed here, outside the lock: its captures may own things that call back.
}

void HttpTask::dropCompletionIfGone(std::weak_ptr<const void> owner) {
    std::lock_guard lock(mutex_);
    owner_ = std::move(owner);
}

void HttpTask::setCanceller(std::function<void()> canceller) {
    std::lock_guard lock(mutex_);
    canceller_ = std::move(canceller);
}

void HttpTask::deliver(const Result<HttpAnswer>& result) {
    HttpCompletion done;
    {
        std::lock_guard lock(mutex_);
        // Only the first delivery gets past here. The completion and the canceller are taken even
        // when the checks below then drop the outcome.
        if (finished_.exchange(true)) return;
        done = std::move(done_);
        canceller_ = nullptr;
        if (cancelled_.load()) return;
        if (owner_ && owner_->expired()) return;
    }
    if (!done) return;
    if (result)
        done(result->answer, std::nullopt);
    else
        done(std::nullopt, result.error());
}

}  // namespace kit
