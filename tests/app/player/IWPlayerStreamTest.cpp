#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "kit/runtime/NotificationCenter.h"
#include "player/IWPlayer.h"
#include "player/IWResourceLoader.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using PlayerStream = PlayerTest;

TEST_F(PlayerStream, StreamedVideoBecomesReadyPlaysToTheEndAndLandsInTheCache) {
    auto clip = makeClip("a.mp4", 320, 240, 60);  // 6 s
    auto url = serve("video/a.mp4", clip);
    std::vector<double> progress;
    std::vector<int64_t> states;
    auto player = IWPlayer::create({0, 0, 320, 240});
    auto& center = kit::NotificationCenter::defaultCenter();
    auto p1 = center.addObserver(IWPlayerProgressChangedNotification, nullptr,
                                 [&](auto&) { progress.push_back(player->progress()); });
    auto p2 = center.addObserver(IWPlayerStateChangedNotification, nullptr,
                                 [&](auto&) { states.push_back(player->state()); });
    player->play(url);
    ASSERT_TRUE(player->resourceLoader());
    EXPECT_EQ(player->avURLAsset()->url().scheme(), "streaming");
    ASSERT_TRUE(runUntil(
        [&] { return player->avPlayerItem()->status() != kit::PlayerItem::Status::unknown; }));
    ASSERT_EQ(player->avPlayerItem()->status(), kit::PlayerItem::Status::readyToPlay);
    EXPECT_NEAR(player->avPlayerItem()->duration(), 6.0, 0.15);
    auto tracks = player->avURLAsset()->videoTracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].naturalSize, (kit::Size{320, 240}));

    progress.clear();
    player->resume();
    for (int i = 0; i < 80 && player->state() != IWPlayer::kStateStopped; ++i) {
        runUntil(
            [&] {
                return player->avPlayerItem()->playableEnd() >= player->avPlayerItem()->duration();
            },
            std::chrono::milliseconds(200));
        advance(100ms);
    }
    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
    EXPECT_DOUBLE_EQ(player->progress(), 1.0);
    ASSERT_GE(progress.size(), 6u);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);

    ASSERT_TRUE(runUntil([&] { return IWResourceCache::checkCacheURL(url); }));
    EXPECT_EQ(readFile(IWResourceCache::getCacheFile(url)), readFile(clip));
    EXPECT_TRUE(player->resourceLoader()->cachedFile());
}

}  // namespace
}  // namespace jvtest
