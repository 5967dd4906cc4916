#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/net/HttpAnswer.h"

namespace kit {

// Completion of an asynchronous request: (answer object or nullopt, error or nullopt). It runs on
// the main run loop.
using HttpCompletion =
    std::function<void(std::optional<nlohmann::json> answer, std::optional<Error> error)>;

// One asynchronous request in flight. Holding the handle is optional: the request runs to its end
// either way. A completion never reaches a caller that has gone: cancel() it, or tie it to an
// owner whose expiry drops it.
class HttpTask {
public:
    explicit HttpTask(HttpCompletion done);

    // Any thread. Stops the transfer; the completion will not run.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

    // The completion is dropped if owner has expired by the time it would run.
    void dropCompletionIfGone(std::weak_ptr<const void> owner);

    // True once the completion ran or was dropped.
    bool isFinished() const { return finished_.load(); }

    // For the client that started it: how to stop the transfer, and the hand-over of the
    // outcome on the main loop.
    void setCanceller(std::function<void()> canceller);
    void deliver(const Result<HttpAnswer>& result);

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    HttpCompletion done_;
    std::function<void()> canceller_;
    std::optional<std::weak_ptr<const void>> owner_;
};

}  // namespace kit
