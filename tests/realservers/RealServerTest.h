#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "kit/base/Url.h"
#include "kit/media/AudioStreamPlayer.h"
#include "kit/testing/AppTest.h"
#include "player/IWAudioPlayer.h"
#include "player/IWPlayer.h"

namespace jvtest {

// The video view with its caching loader and the music player with its caching source, played
// against a real server on loopback. Time moves on the kit clock; the servers send in real time.
class RealServerTest : public kit::testing::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder of the test's own that an unprivileged server may read and write.
    const std::filesystem::path& work() const { return work_; }

    // Loads the address in a fresh video view, starts it and plays it until the view stops (the
    // end, or a failure). `started` runs once playback has started (a seek, say); `stopping`
    // runs as the view's state becomes 3, before its stop goes back to the start.
    std::shared_ptr<IWPlayer> watch(const kit::Url& url,
                                    const std::function<void(IWPlayer&)>& started = {},
                                    const std::function<void(IWPlayer&)>& stopping = {});
    // Plays the music until the player stops or fails.
    kit::AudioPlayerState listen(IWAudioPlayer& player, double maxSeconds = 30);
    // Plays the start of the music and stops, as a viewer leaving a show does.
    void listenPartly(const kit::Url& url);

private:
    std::filesystem::path work_;
};

}  // namespace jvtest
