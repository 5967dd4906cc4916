/*
 * Keeps process-wide counts of live managers and of first start() calls, plus one start observer
 * guarded by a mutex; a process-reset hook registered during static initialization clears the
 * count and the observer.
 */
#include "kit/map/MapManager.h"

#include <atomic>
#include <mutex>

#include "kit/base/ProcessReset.h"

namespace kit {

namespace {

std::atomic<int> live{0};
std::atomic<int> starts{0};

std::mutex& observerMutex() {
    static std::mutex m;
    return m;
}

MapManager::Observer& observerSlot() {
    static MapManager::Observer observer;
    return observer;
}

const bool registered = [] {
    registerProcessReset([] { MapManager::reset(); });
    return true;
}();

}  // namespace

MapManager::MapManager() {
    ++live;
}

MapManager::~MapManager() {
    --live;
}

bool MapManager::start() {
    // A repeated start neither counts again nor notifies the observer.
    if (started_) return true;
    started_ = true;
    ++starts;
    Observer observer;
    {
        // The observer is copied under the lock and called after the lock is released, so an
        // observer that calls setStartObserver or reset does not deadlock on this non-recursive
        // mutex.
        std::lock_guard lock(observerMutex());
        observer = observerSlot();
    }
    if (observer) observer(*this);
    return true;
}

int MapManager::liveCount() {
    return live;
}

int MapManager::startCount() {
    return starts;
}

void MapManager::setStartObserver(Observer observer) {
    std::lock_guard lock(observerMutex());
    observerSlot() = std::move(observer);
}

void MapManager::reset() {
    starts = 0;
    std::lock_guard lock(observerMutex());
    observerSlot() = nullptr;
}

}  // namespace kit
