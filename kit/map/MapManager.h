#pragma once
#include <functional>

namespace kit {

// The map SDK's manager: the app creates one at launch, starts it and keeps it for the life of
// the process. Headless, starting only records that it happened; maps work without it here.
class MapManager {
public:
    using Observer = std::function<void(const MapManager&)>;

    MapManager();
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    // Starts the SDK; true once it is started (a second call changes nothing).
    bool start();
    bool isStarted() const { return started_; }

    // Managers alive in the process, and how many start() calls succeeded since the last reset.
    static int liveCount();
    static int startCount();
    // Tells the observer of each start as it happens (tests check what had happened by then).
    static void setStartObserver(Observer observer);
    static void reset();  // forgets the count and the observer

private:
    bool started_ = false;
};

}  // namespace kit
