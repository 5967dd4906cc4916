/*
 * Keeps a process-wide registry of the location sources the app creates and lets LocationSimulator
 * push fixes, headings and errors to them. create() registers a weak reference; each deliver call
 * prunes dead entries, skips sources that are not updating or running, calls the delegate if it is
 * still alive and returns how many sources were reached. A process reset puts the registry back to
 * its first state.
 */
#include "kit/location/LocationManager.h"

#include <algorithm>
#include <mutex>

#include "kit/base/ProcessReset.h"

namespace kit {
namespace {

// Sources are created and driven on the main thread; the lists hold weak references only, so a
// source the app dropped no longer receives anything.
struct Registry {
    bool servicesEnabled = true;
    std::vector<std::weak_ptr<LocationManager>> managers;
    std::vector<std::weak_ptr<UserLocationService>> services;
};

Registry& registry() {
    static Registry r;
    static std::once_flag once;
    // Registered once, on first use of the registry, so a process reset runs
    // LocationSimulator::reset.
    std::call_once(once, [] { registerProcessReset([] { LocationSimulator::reset(); }); });
    return r;
}

template <typename T>
std::vector<std::shared_ptr<T>> live(std::vector<std::weak_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> out;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }),
               list.end());
    for (auto& w : list) {
        if (auto s = w.lock()) out.push_back(s);
    }
    return out;
}

}  // namespace

std::shared_ptr<LocationManager> LocationManager::create() {
    std::shared_ptr<LocationManager> m(new LocationManager());
    registry().managers.push_back(m);
    return m;
}

LocationManager::~LocationManager() = default;

bool LocationManager::locationServicesEnabled() {
    return registry().servicesEnabled;
}

std::shared_ptr<UserLocationService> UserLocationService::create() {
    std::shared_ptr<UserLocationService> s(new UserLocationService());
    registry().services.push_back(s);
    return s;
}

UserLocationService::~UserLocationService() = default;

void LocationSimulator::setServicesEnabled(bool enabled) {
    registry().servicesEnabled = enabled;
}
bool LocationSimulator::servicesEnabled() {
    return registry().servicesEnabled;
}

int LocationSimulator::deliverLocations(const std::vector<Location>& fixes) {
    int n = 0;
    for (auto& m : live(registry().managers)) {
        if (!m->isUpdating()) continue;
        // Counted even when its delegate is gone, so the count is of updating sources, not of
        // delegates called.
        ++n;
        if (auto d = m->delegate_.lock()) d->locationManagerDidUpdateLocations(*m, fixes);
    }
    return n;
}

int LocationSimulator::deliverLocationError(const Error& error) {
    int n = 0;
    for (auto& m : live(registry().managers)) {
        if (!m->isUpdating()) continue;
        ++n;
        if (auto d = m->delegate_.lock()) d->locationManagerDidFail(*m, error);
    }
    return n;
}

int LocationSimulator::deliverUserLocation(const Location& fix) {
    int n = 0;
    for (auto& s : live(registry().services)) {
        if (!s->isRunning()) continue;
        ++n;
        // The fix is stored in the record first, so the delegate receives it together with any
        // heading delivered earlier.
        s->record_.location = fix;
        if (auto d = s->delegate_.lock()) d->didUpdateUserLocation(*s, s->record_);
    }
    return n;
}

int LocationSimulator::deliverUserHeading(double heading) {
    int n = 0;
    for (auto& s : live(registry().services)) {
        if (!s->isRunning()) continue;
        ++n;
        // Likewise the heading joins the last stored fix, and may arrive before any fix.
        s->record_.heading = heading;
        if (auto d = s->delegate_.lock()) d->didUpdateUserHeading(*s, s->record_);
    }
    return n;
}

int LocationSimulator::deliverUserLocationError(const Error& error) {
    int n = 0;
    for (auto& s : live(registry().services)) {
        if (!s->isRunning()) continue;
        ++n;
        if (auto d = s->delegate_.lock()) d->didFailToLocateUser(*s, error);
    }
    return n;
}

int LocationSimulator::runningPlatformSources() {
    int n = 0;
    for (auto& m : live(registry().managers))
        n += m->isUpdating() ? 1 : 0;
    return n;
}

int LocationSimulator::runningMapSources() {
    int n = 0;
    for (auto& s : live(registry().services))
        n += s->isRunning() ? 1 : 0;
    return n;
}

void LocationSimulator::reset() {
    auto& r = registry();
    r.servicesEnabled = true;
    // Sources created before the reset stay alive for their owners but no longer receive
    // deliveries or count as running.
    r.managers.clear();
    r.services.clear();
}

}  // namespace kit
