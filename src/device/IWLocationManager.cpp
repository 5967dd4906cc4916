/*
 * Serves one-shot position requests from two sources, the platform location manager and the map
 * SDK's user-location service, each tracked by its own Source record. A request joins the source's
 * waiter list. Only the first waiter starts the source and arms a timeout, and the first update,
 * failure or timeout answers every waiter at once through finish, which stops the source. cached
 * serves a source's last fix for up to kCacheLifetime seconds and otherwise starts a refresh
 * through the same request path, so reads never block.
 */
#include "device/IWLocationManager.h"

#include "kit/base/Settings.h"
#include "kit/base/Singleton.h"
#include "kit/base/WhileAlive.h"
#include "kit/runtime/MainThread.h"
#include "kit/ui/AlertView.h"

namespace {

// Every error the manager makes itself shares this domain and code 500; only the description tells
// a timeout from missing sources.
kit::Error locationError(const char* description) {
    return kit::Error{"cn.jorvista", 500, description};
}

kit::Duration requestTimeout() {
    // The setting is a number of seconds; a source is always given a moment to answer.
    const double seconds = kit::Settings::shared().getNumber("location.timeout", 15);
    // Zero, negative and NaN settings all give 15 seconds, since none of them passes the test.
    return kit::Duration(seconds > 0 ? seconds : 15);
}

}  // namespace

std::shared_ptr<IWLocationManager> IWLocationManager::sharedInstance() {
    // One per app home: the process reset lets it go with its sources.
    return kit::SharedUntilReset<IWLocationManager>::instance([] {
        auto manager = std::make_shared<IWLocationManager>(Private{});
        // Delegates are registered after construction because weak_from_this is empty until a
        // shared_ptr owns the object.
        manager->setUp();
        return manager;
    });
}

IWLocationManager::~IWLocationManager() {
    // Both pending timeouts are cancelled so that neither one fires after the manager is gone.
    kit::RunLoop::main().cancel(platform_.timeout);
    kit::RunLoop::main().cancel(map_.timeout);
}

void IWLocationManager::setUp() {
    // The check runs only once. If services are off at this point, no sources are ever created,
    // and every later request is answered with an error.
    if (kit::LocationManager::locationServicesEnabled()) {
        locationManager_ = kit::LocationManager::create();
        locationService_ = kit::UserLocationService::create();
        locationManager_->setDelegate(weak_from_this());
        locationService_->setDelegate(weak_from_this());
        return;
    }
    auto alert = std::make_shared<kit::AlertView>(
        std::nullopt, "请在系统设置中打开“定位服务“来允许”Trevomi“确定您的位置",
        std::weak_ptr<kit::AlertViewDelegate>(), "我知道了", std::vector<std::string>{});
    alert->show();
}

template <typename Fix>
void IWLocationManager::request(
    Source<Fix>& source, std::function<void(std::optional<Fix>, std::optional<kit::Error>)> done,
    const std::function<void()>& start) {
    if (!locationManager_) {
        // No sources for the life of the process: answer on the next turn, never synchronously,
        // so every caller sees the same order of events.
        auto last = source.last;
        // The last fix is copied at request time, so the caller still gets whatever fix was held,
        // possibly none, alongside the error.
        kit::RunLoop::main().post([done = std::move(done), last] {
            if (done) done(last, locationError("定位服务不可用"));
        });
        return;
    }
    source.waiters.push_back(std::move(done));
    // Example: three overlapping calls leave three waiters, but start ran only for the first.
    if (source.waiters.size() > 1) return;  // the running request answers everyone
    start();
}

template <typename Fix>
void IWLocationManager::finish(Source<Fix>& source, std::optional<Fix> fix,
                               std::optional<kit::Error> error, const std::function<void()>& stop) {
    stop();
    kit::RunLoop::main().cancel(source.timeout);
    source.timeout = 0;
    // Waiters are moved out before any is called, so a callback that requests again lands in a
    // fresh list and starts a new round rather than altering the list being walked. clear makes
    // the moved-from vector certainly empty.
    auto waiters = std::move(source.waiters);
    source.waiters.clear();
    for (auto& w : waiters) {
        if (w) w(fix, error);
    }
}

void IWLocationManager::startPlatform() {
    locationManager_->setDesiredAccuracy(kit::LocationManager::kAccuracyBest);
    // The timeout is armed before updates start, so an update delivered during the start call can
    // still cancel it.
    platform_.timeout = kit::RunLoop::main().postDelayed(
        requestTimeout(), kit::whileAlive(this, [](IWLocationManager& self) {
            // The id is zeroed first because this timer is already firing, so finish has nothing
            // left to cancel; waiters get the last fix held, possibly none, with the timeout
            // error.
            self.platform_.timeout = 0;
            self.finish(self.platform_, self.platform_.last, locationError("定位超时"),
                        [&self] { self.stopPlatform(); });
        }));
    locationManager_->startUpdatingLocation();
}

void IWLocationManager::stopPlatform() {
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

void IWLocationManager::startMap() {
    locationService_->setDesiredAccuracy(kit::LocationManager::kAccuracyBest);
    // Same order as the platform source: the timeout first, then the service.
    map_.timeout = kit::RunLoop::main().postDelayed(
        requestTimeout(), kit::whileAlive(this, [](IWLocationManager& self) {
            self.map_.timeout = 0;
            self.finish(self.map_, self.map_.last, locationError("定位超时"),
                        [&self] { self.stopMap(); });
        }));
    locationService_->startUserLocationService();
}

void IWLocationManager::stopMap() {
    if (locationService_) locationService_->stopUserLocationService();
}

void IWLocationManager::getCurrentLoaction(LocationCompletion completion) {
    KIT_ASSERT_MAIN_THREAD();
    request<kit::Location>(platform_, std::move(completion), [this] { startPlatform(); });
}

void IWLocationManager::getBaiduCurrentLoaction(UserLocationCompletion completion) {
    KIT_ASSERT_MAIN_THREAD();
    request<kit::UserLocation>(map_, std::move(completion), [this] { startMap(); });
}

template <typename Fix>
std::optional<Fix> IWLocationManager::cached(
    Source<Fix>& source,
    const std::function<void(std::function<void(std::optional<Fix>, std::optional<kit::Error>)>)>&
        refresh) {
    const kit::Date now = kit::Date::now();
    // Example: a refresh answered 120 seconds ago serves the stored fix at once; at 400 seconds a
    // refresh starts and the stored fix, possibly empty, is still returned.
    if (source.lastUpDate && now.timeIntervalSince(*source.lastUpDate) <= kCacheLifetime) {
        return source.last;
    }
    // Each stale read adds one more waiter to the running request. Only refreshes started here
    // stamp lastUpDate; an answer to a direct get request with no such waiter does not.
    Source<Fix>* target = &source;
    refresh(kit::whileAlive(
        this, [target](IWLocationManager&, std::optional<Fix> fix, std::optional<kit::Error>) {
            // A failure still counts as a refresh: the fix as it stood is served another while.
            target->lastUpDate = kit::Date::now();
            if (fix) target->last = fix;
        }));
    return source.last;
}

std::optional<kit::Location> IWLocationManager::lastlocation() {
    return cached<kit::Location>(
        platform_, [this](LocationCompletion done) { getCurrentLoaction(std::move(done)); });
}

std::optional<kit::UserLocation> IWLocationManager::lastBaiduLocation() {
    return cached<kit::UserLocation>(
        map_, [this](UserLocationCompletion done) { getBaiduCurrentLoaction(std::move(done)); });
}

void IWLocationManager::locationManagerDidUpdateLocations(kit::LocationManager&,
                                                          const std::vector<kit::Location>& fixes) {
    KIT_ASSERT_MAIN_THREAD();
    if (fixes.empty()) return;
    // Only the newest fix of a batch is kept; with no waiters it still replaces last without
    // answering anyone.
    platform_.last = fixes.back();
    if (platform_.waiters.empty()) return;
    finish(platform_, platform_.last, std::nullopt, [this] { stopPlatform(); });
}

void IWLocationManager::locationManagerDidFail(kit::LocationManager&, const kit::Error& error) {
    KIT_ASSERT_MAIN_THREAD();
    // A failure outside a request is dropped; within one, waiters get the last fix along with the
    // error.
    if (platform_.waiters.empty()) return;
    finish(platform_, platform_.last, error, [this] { stopPlatform(); });
}

void IWLocationManager::didUpdateUserLocation(kit::UserLocationService&,
                                              const kit::UserLocation& record) {
    KIT_ASSERT_MAIN_THREAD();
    // A record serves as a place only once it carries a position; a heading alone is not one.
    if (!record.location) return;
    map_.last = record;
    if (map_.waiters.empty()) return;
    finish(map_, map_.last, std::nullopt, [this] { stopMap(); });
}

void IWLocationManager::didUpdateUserHeading(kit::UserLocationService& service,
                                             const kit::UserLocation& record) {
    // Heading updates take the same path, so they count only when the record also carries a
    // position.
    didUpdateUserLocation(service, record);
}

void IWLocationManager::didFailToLocateUser(kit::UserLocationService&, const kit::Error& error) {
    KIT_ASSERT_MAIN_THREAD();
    // As on the platform side, a failure with no waiters is dropped.
    if (map_.waiters.empty()) return;
    finish(map_, map_.last, error, [this] { stopMap(); });
}
