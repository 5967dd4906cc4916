/*
 * Provides the fixture's shared steps: a private work folder for each test, and drivers that play
 * video or music while stepping the kit clock. watch and listen alternate runUntil waits with
 * advance steps, so playback moves only as far as the loopback server has delivered.
 */
#include "RealServerTest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "kit/runtime/NotificationCenter.h"

using namespace std::chrono_literals;

namespace jvtest {

void RealServerTest::SetUp() {
    AppTest::SetUp();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "jv-realserver-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure the test stops with work_ still empty,
    // which TearDown checks.
    if (!::mkdtemp(pattern.data())) FAIL() << "no temporary folder";
    work_ = pattern;
    ::chmod(work_.c_str(), 0755);
}

void RealServerTest::TearDown() {
    // The loop is reset before the base TearDown runs and before the work folder is removed; the
    // error_code keeps a failed removal from throwing.
    loop().reset();
    AppTest::TearDown();
    std::error_code ec;
    if (!work_.empty()) std::filesystem::remove_all(work_, ec);
}

std::shared_ptr<IWPlayer> RealServerTest::watch(const kit::Url& url,
                                                const std::function<void(IWPlayer&)>& started,
                                                const std::function<void(IWPlayer&)>& stopping) {
    auto player = IWPlayer::create({0, 0, 320, 240});
    bool stopped = false;
    auto observer = kit::NotificationCenter::defaultCenter().addObserver(
        IWPlayerStateChangedNotification, nullptr, [&](const kit::Notification&) {
            // The stopped flag makes stopping run only once, on the first notification that finds
            // the view stopped; the observer lives only as long as this call.
            if (stopped || player->state() != IWPlayer::kStateStopped) return;
            stopped = true;
            if (stopping) stopping(*player);
        });
    player->play(url);
    // Waits up to 30 s for the item to leave unknown or for the view to stop; a view already
    // stopped (a failure) is returned without resuming.
    runUntil(
        [&] {
            return player->avPlayerItem()->status() != kit::PlayerItem::Status::unknown ||
                   player->state() == IWPlayer::kStateStopped;
        },
        30s);
    if (player->state() == IWPlayer::kStateStopped) return player;
    player->resume();
    if (started) started(*player);
    // The clock moves only as far as the bytes have come, so a slow server holds playback back
    // the way it would on a phone.
    for (int step = 0; step < 2000 && player->state() != IWPlayer::kStateStopped; ++step) {
        auto item = player->avPlayerItem();
        runUntil(
            [&] {
                if (player->state() == IWPlayer::kStateStopped) return true;
                double wanted = std::min(item->duration(), item->currentTime() + 0.1);
                return item->status() == kit::PlayerItem::Status::readyToPlay &&
                       item->playableEnd() >= wanted - 1e-9;
            },
            5s);
        advance(100ms);
    }
    return player;
}

kit::AudioPlayerState RealServerTest::listen(IWAudioPlayer& player, double maxSeconds) {
    using kit::AudioPlayerState;
    // Moves in 250 ms steps up to maxSeconds; each step first waits up to 2 s for the player to be
    // playing, failed or stopped.
    for (double t = 0; t < maxSeconds; t += 0.25) {
        auto s = player.state();
        if (s == AudioPlayerState::stopped || s == AudioPlayerState::error) break;
        runUntil(
            [&] {
                auto now = player.state();
                return now == AudioPlayerState::playing || now == AudioPlayerState::error ||
                       now == AudioPlayerState::stopped;
            },
            2s);
        advance(250ms);
    }
    // A last wait of up to 5 s lets a player that reached its end finish stopping.
    runUntil(
        [&] {
            auto s = player.state();
            return s == AudioPlayerState::stopped || s == AudioPlayerState::error;
        },
        5s);
    return player.state();
}

void RealServerTest::listenPartly(const kit::Url& url) {
    auto player = IWAudioPlayer::create();
    player->playURLWithCache(url);
    // Stops as soon as playback begins, leaving in the cache whatever part had arrived by then.
    EXPECT_TRUE(runUntil([&] { return player->state() == kit::AudioPlayerState::playing; }, 10s));
    player->stop();
    EXPECT_TRUE(runUntil([&] { return player->state() == kit::AudioPlayerState::stopped; }));
}

}  // namespace jvtest
