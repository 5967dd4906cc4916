#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "kit/runtime/NotificationCenter.h"
#include "player/IWPlayer.h"

namespace jvtest {

// What a view posted while a test drove it: the state at each state notice, and the count of
// progress notices.
struct Watched {
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    explicit Watched(const std::shared_ptr<IWPlayer>& player);
    std::vector<int64_t> states;
    int progressNotices = 0;
    int clockSteps = 0;  // times the test moved the clock while driving it
    kit::ObserverToken onState, onProgress;
};

// The video view streaming from the peer's media host through its caching loader.
class PlayerStream : public PlayerTest {
protected:
    static constexpr uint64_t kStalledAt = 150000;

    // Serves clip at key, its first answer stalling once the movie's header and its first
    // seconds (kStalledAt bytes) are in; plays it on player and returns once it plays and those
    // bytes are in. Scripts of earlier cases are cleared.
    void playStalled(IWPlayer& player, const std::string& key, const std::filesystem::path& clip);

    // Turns the loop until the view has stopped. The clock moves only when what the view waits
    // for is on the clock (the retry's delay, or playback once every byte to the end is in);
    // otherwise the test waits for the download's next state. A view left playing at a frozen
    // time fails here.
    void driveToTheEnd(IWPlayer& player, int& clockSteps);
};

}  // namespace jvtest
