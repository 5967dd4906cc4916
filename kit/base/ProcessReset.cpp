#include "kit/base/ProcessReset.h"

#include <mutex>
#include <vector>

namespace kit {
namespace {
std::mutex& resetMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> v;
    return v;
}
}  // namespace

void registerProcessReset(std::function<void()> reset) {
    std::lock_guard lock(resetMutex());
    resets().push_back(std::move(reset));
}

void resetProcessState() {
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard lock(resetMutex());
        copy = resets();
    }
    // Newest first: later services may depend on earlier ones while they wind down.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        (*it)();
}

}  // namespace kit
