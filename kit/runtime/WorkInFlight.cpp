#include "kit/runtime/WorkInFlight.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/runtime/MainThread.h"
#include "kit/runtime/RunLoop.h"

namespace kit {
namespace {

struct Source {
    std::function<void()> cancel;
    std::function<bool()> busy;
};

std::mutex& sourcesMutex() {
    static std::mutex m;
    return m;
}
std::vector<Source>& sources() {
    static std::vector<Source> v;
    return v;
}

bool anyBusy(const std::vector<Source>& all) {
    return std::any_of(all.begin(), all.end(), [](const Source& s) { return s.busy(); });
}

}  // namespace

void registerWorkInFlight(std::function<void()> cancel, std::function<bool()> busy) {
    std::lock_guard lock(sourcesMutex());
    sources().push_back({std::move(cancel), std::move(busy)});
}

bool endWorkInFlight(std::chrono::milliseconds limit) {
    KIT_ASSERT_MAIN_THREAD();
    std::vector<Source> all;
    {
        std::lock_guard lock(sourcesMutex());
        all = sources();
    }
    for (const auto& source : all)
        source.cancel();
    auto& loop = RunLoop::main();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A source that is no longer busy has handed every answer to the loop; running the loop
        // delivers them, and whatever a delivery starts anew is ended by its source at once.
        const bool busy = anyBusy(all);
        loop.runUntilIdle();
        if (!busy && !anyBusy(all)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The answers come from the sources' own threads within moments of the cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace kit
