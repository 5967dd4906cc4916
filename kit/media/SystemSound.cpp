/*
 * Counts plays per sound id in one map under one mutex, so counts from any thread stay whole; a
 * process reset clears them.
 */
#include "kit/media/SystemSound.h"

#include <map>
#include <mutex>

#include "kit/base/ProcessReset.h"

namespace kit::SystemSound {

namespace {
std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::map<uint32_t, int>& counts() {
    static std::map<uint32_t, int> c;
    // Registers the reset once, on the first use of the map, through a static initializer.
    static const bool registered = [] {
        registerProcessReset([] { resetCounts(); });
        return true;
    }();
    (void)registered;
    return c;
}
}  // namespace

void play(uint32_t soundId) {
    std::lock_guard lock(mutex());
    ++counts()[soundId];
}

int playedCount(uint32_t soundId) {
    std::lock_guard lock(mutex());
    auto it = counts().find(soundId);
    return it == counts().end() ? 0 : it->second;
}

void resetCounts() {
    std::lock_guard lock(mutex());
    counts().clear();
}

}  // namespace kit::SystemSound
