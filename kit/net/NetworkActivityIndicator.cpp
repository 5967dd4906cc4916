/*
 * Keeps one process-wide spinner state, an enabled flag and a count of work in flight, each read
 * and changed under one mutex. The spinner counts as visible only while both are set.
 */
#include "kit/net/NetworkActivityIndicator.h"

#include "kit/base/ProcessReset.h"

namespace kit {

NetworkActivityIndicator& NetworkActivityIndicator::shared() {
    // The object is allocated once and never deleted, so the reset hook it registers never points
    // at a destroyed object.
    static NetworkActivityIndicator* indicator = [] {
        auto* made = new NetworkActivityIndicator();
        registerProcessReset([made] { made->reset(); });
        return made;
    }();
    return *indicator;
}

NetworkActivityIndicator::NetworkActivityIndicator() = default;

void NetworkActivityIndicator::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

bool NetworkActivityIndicator::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void NetworkActivityIndicator::incrementActivityCount() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void NetworkActivityIndicator::decrementActivityCount() {
    std::lock_guard lock(mutex_);
    // An unmatched decrement is ignored: from 0 the count stays 0 instead of going to -1.
    if (count_ > 0) --count_;
}

int NetworkActivityIndicator::activityCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool NetworkActivityIndicator::isVisible() const {
    std::lock_guard lock(mutex_);
    return enabled_ && count_ > 0;
}

void NetworkActivityIndicator::reset() {
    std::lock_guard lock(mutex_);
    enabled_ = false;
    count_ = 0;
}

}  // namespace kit
