#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/base/Error.h"
#include "kit/location/LocationManager.h"
#include "kit/runtime/RunLoop.h"

// The process-wide location service: one-shot fixes from the platform's location manager and
// from the map SDK's user-location service, and each source's last fix for readers that must not
// wait. Every request is answered exactly once: requests that overlap share the source's next
// result, a source that stays silent is given up after a time limit, and with location services
// off at creation the answer comes on the next turn with an error. Main thread only.
class IWLocationManager : public kit::LocationManagerDelegate,
                          public kit::UserLocationServiceDelegate,
                          public std::enable_shared_from_this<IWLocationManager> {
public:
    using LocationCompletion =
        std::function<void(std::optional<kit::Location>, std::optional<kit::Error>)>;
    using UserLocationCompletion =
        std::function<void(std::optional<kit::UserLocation>, std::optional<kit::Error>)>;

    static constexpr double kCacheLifetime = 300;

    static std::shared_ptr<IWLocationManager> sharedInstance();
    ~IWLocationManager() override;

    void getCurrentLoaction(LocationCompletion completion);
    std::optional<kit::Location> lastlocation();  // may start a refresh; never waits

    void getBaiduCurrentLoaction(UserLocationCompletion completion);
    std::optional<kit::UserLocation> lastBaiduLocation();  // may start a refresh; never waits

    bool hasSources() const { return locationManager_ != nullptr; }
    const std::shared_ptr<kit::LocationManager>& locationManager() const {
        return locationManager_;
    }
    const std::shared_ptr<kit::UserLocationService>& locationService() const {
        return locationService_;
    }

    // Platform and map SDK callbacks.
    void locationManagerDidUpdateLocations(kit::LocationManager&,
                                           const std::vector<kit::Location>& fixes) override;
    void locationManagerDidFail(kit::LocationManager&, const kit::Error& error) override;
    void didUpdateUserLocation(kit::UserLocationService&, const kit::UserLocation& record) override;
    void didUpdateUserHeading(kit::UserLocationService&, const kit::UserLocation& record) override;
    void didFailToLocateUser(kit::UserLocationService&, const kit::Error& error) override;

private:
    struct Private {};

public:
    explicit IWLocationManager(Private) {}

private:
    template <typename Fix>
    struct Source {
        std::optional<Fix> last;
        std::optional<kit::Date> lastUpDate;
        std::vector<std::function<void(std::optional<Fix>, std::optional<kit::Error>)>> waiters;
        kit::TimerId timeout = 0;
    };

    void setUp();
    template <typename Fix>
    void request(Source<Fix>& source,
                 std::function<void(std::optional<Fix>, std::optional<kit::Error>)> done,
                 const std::function<void()>& start);
    template <typename Fix>
    void finish(Source<Fix>& source, std::optional<Fix> fix, std::optional<kit::Error> error,
                const std::function<void()>& stop);
    template <typename Fix>
    std::optional<Fix> cached(
        Source<Fix>& source,
        const std::function<
            void(std::function<void(std::optional<Fix>, std::optional<kit::Error>)>)>& refresh);
    void startPlatform();
    void stopPlatform();
    void startMap();
    void stopMap();

    std::shared_ptr<kit::LocationManager> locationManager_;
    std::shared_ptr<kit::UserLocationService> locationService_;
    Source<kit::Location> platform_;
    Source<kit::UserLocation> map_;
};
