/*
 * Keeps the peer's time either frozen at a set value or following system time by a fixed offset,
 * every access under one mutex.
 */
#include "peer/PeerClock.h"

#include <chrono>

namespace jvpeer {
namespace {
double systemNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

PeerClock::PeerClock() : base_(systemNow()) {}

double PeerClock::now() const {
    std::lock_guard lock(mutex_);
    return following_ ? systemNow() + base_ : base_;
}

void PeerClock::setNow(double epochSeconds) {
    std::lock_guard lock(mutex_);
    following_ = false;
    base_ = epochSeconds;
}

void PeerClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    // In either mode this moves now() by the same amount.
    base_ += seconds;
}

void PeerClock::followSystemClock(bool follow) {
    std::lock_guard lock(mutex_);
    if (follow == following_) return;
    // Converts base_ so now() does not jump: frozen at 1000 with system time 900 becomes offset
    // 100.
    base_ = follow ? base_ - systemNow() : base_ + systemNow();
    following_ = follow;
}

}  // namespace jvpeer
