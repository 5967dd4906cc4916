/*
 * Holds the share configuration and fakes the share service: post() records each call with a
 * snapshot of the configuration, takes the next scripted outcome, and answers through a task on
 * the main loop. shared() registers reset() with the process reset once, so the state clears
 * between tests.
 */
#include "kit/share/ShareData.h"

#include <algorithm>

#include "kit/base/ProcessReset.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

ShareData& ShareData::shared() {
    static ShareData data;
    static const bool registered = [] {
        registerProcessReset([] { data.reset(); });
        return true;
    }();
    (void)registered;
    return data;
}

void ShareData::reset() {
    entries_.clear();
    title_.reset();
    scripted_.clear();
    posts_.clear();
}

bool ShareData::isKnownTarget(const std::string& target) {
    for (const char* known : {ShareTarget::wechatSession, ShareTarget::wechatTimeline,
                              ShareTarget::sina, ShareTarget::qzone, ShareTarget::qq})
        if (target == known) return true;
    return false;
}

void ShareData::scriptOutcomes(std::vector<ShareOutcome> outcomes) {
    // Outcomes are appended behind any not yet used, not put in their place.
    scripted_.insert(scripted_.end(), outcomes.begin(), outcomes.end());
}

void ShareData::post(std::vector<std::string> targets, std::optional<std::string> text,
                     std::shared_ptr<const Image> image, std::optional<ShareLocation> location,
                     bool withMediaResource, std::weak_ptr<ViewController> presenter,
                     Completion done) {
    // The record copies entries_ and title_, so later changes to the configuration do not alter
    // it.
    posts_.push_back({targets, std::move(text), std::move(image), location, withMediaResource,
                      !presenter.expired(), entries_, title_});
    ShareResponse response;
    response.targets = targets;
    // A scripted outcome is used up even when the post fails for an unknown target, which then
    // overrides it.
    if (!scripted_.empty()) {
        response.outcome = scripted_.front();
        scripted_.pop_front();
    }
    const bool known =
        !targets.empty() &&
        std::all_of(targets.begin(), targets.end(), [](const auto& t) { return isKnownTarget(t); });
    if (!known) {
        response.outcome = ShareOutcome::failure;
        response.message = "unknown share target";
    } else if (response.outcome == ShareOutcome::failure) {
        response.message = "the target refused the share";
    }
    // done is called from the loop, never inside post(); a cancel outcome carries no message.
    RunLoop::main().post([response = std::move(response), done = std::move(done)] {
        if (done) done(response);
    });
}

}  // namespace kit
