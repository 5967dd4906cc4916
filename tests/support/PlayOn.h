#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "kit/runtime/RunLoop.h"

namespace jvtest {

// Plays on the manual clock until done() holds. The clock moves one heartbeat of the player at a
// time, and only once the item (as item() finds it now; none counts as caught up) is no longer
// waiting for the real threads: its status known, and where it is ready, its bytes and picture
// far enough on that playback can go on. So loading and decoding never have to keep pace with
// the clock, however slow the machine. False when done() did not come within the real timeout.
inline bool playOnUntil(const std::function<std::shared_ptr<kit::PlayerItem>()>& item,
                        const std::function<bool()>& done,
                        std::chrono::milliseconds realTimeout = std::chrono::seconds(30)) {
    auto& loop = kit::RunLoop::main();
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    auto caughtUp = [&] {
        if (done()) return true;
        auto current = item();
        if (!current) return true;
        switch (current->status()) {
            case kit::PlayerItem::Status::unknown:
                return false;
            case kit::PlayerItem::Status::failed:
                return true;
            case kit::PlayerItem::Status::readyToPlay:
                return current->isPlaybackLikelyToKeepUp();
        }
        return true;
    };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !loop.runUntil(caughtUp, left)) return done();
        if (done()) return true;
        loop.advance(kit::Player::kHeartbeat);
    }
}

}  // namespace jvtest
