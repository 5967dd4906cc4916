/*
 * Helpers for streaming tests. Watched records a player's notices. playStalled starts playback
 * against a stall the peer scripts once. driveToTheEnd turns the loop and moves the clock until
 * the player stops. driveToTheEnd reads the player's loading task and item, so it follows a play
 * such as playStalled.
 */
#include "StreamFixture.h"

#include <gtest/gtest.h>

#include "player/IWResourceLoader.h"
#include "player/IWResourceLoadingTask.h"

namespace jvtest {

Watched::Watched(const std::shared_ptr<IWPlayer>& player) {
    auto& center = kit::NotificationCenter::defaultCenter();
    // The observers accept any sender (nullptr object) and read the state through a raw player
    // pointer, so the player has to outlive these tokens. Copying is deleted because the lambdas
    // capture this.
    onState = center.addObserver(IWPlayerStateChangedNotification, nullptr,
                                 [this, p = player.get()](auto&) { states.push_back(p->state()); });
    onProgress = center.addObserver(IWPlayerProgressChangedNotification, nullptr,
                                    [this](auto&) { ++progressNotices; });
}

void PlayerStream::playStalled(IWPlayer& player, const std::string& key,
                               const std::filesystem::path& clip) {
    // Clearing first leaves only this case's stall scripted.
    peer.clearScripts();
    auto url = serve(key, clip);
    jvpeer::PeerScript stall;
    stall.stallAfterBytes = kStalledAt;
    stall.times = 1;
    peer.script("media/public/" + key, stall);
    player.play(url);
    auto item = player.avPlayerItem();
    ASSERT_TRUE(runUntil([&] { return item->status() != kit::PlayerItem::Status::unknown; }));
    ASSERT_EQ(item->status(), kit::PlayerItem::Status::readyToPlay);
    player.resume();
    auto task = player.resourceLoader()->loadingTask();
    // The task is read after resume and watched until its offset reaches kStalledAt, the byte at
    // which the peer's answer stalls.
    ASSERT_TRUE(runUntil([&] { return task->downLoadingOffset() >= kStalledAt; }));
}

void PlayerStream::driveToTheEnd(IWPlayer& player, int& clockSteps) {
    auto task = player.resourceLoader()->loadingTask();
    auto item = player.avPlayerItem();
    auto allIn = [&] {
        return item->status() == kit::PlayerItem::Status::readyToPlay &&
               player.state() == IWPlayer::kStatePlaying && item->playableEnd() >= item->duration();
    };
    // The loop runs at most 400 rounds, which at 100 ms per round without retries is 40 seconds of
    // clock.
    for (int i = 0; i < 400 && player.state() != IWPlayer::kStateStopped; ++i) {
        ASSERT_TRUE(runUntil([&] {
            return player.state() == IWPlayer::kStateStopped || task->retryPending() || allIn();
        })) << "left playing at "
            << item->currentTime() << " s";
        // This is checked before counting, so clockSteps counts only actual clock moves.
        if (player.state() == IWPlayer::kStateStopped) break;
        ++clockSteps;
        advance(task->retryPending() ? IWResourceLoadingTask::kRetryDelay
                                     : kit::Duration(std::chrono::milliseconds(100)));
    }
}

}  // namespace jvtest
