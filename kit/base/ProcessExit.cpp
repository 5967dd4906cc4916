#include "kit/base/ProcessExit.h"

#include <mutex>
#include <vector>

namespace kit {
namespace {
std::mutex& exitMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& stops() {
    static std::vector<std::function<void()>> v;
    return v;
}
}  // namespace

void registerProcessExit(std::function<void()> stop) {
    std::lock_guard lock(exitMutex());
    stops().push_back(std::move(stop));
}

void endProcessServices() {
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard lock(exitMutex());
        copy = stops();
    }
    // Newest first: a service made later may use one made earlier while it stops.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        (*it)();
}

}  // namespace kit
