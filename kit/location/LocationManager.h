#pragma once
#include <memory>
#include <vector>

#include "kit/base/Error.h"
#include "kit/location/Location.h"

namespace kit {

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>&) {
    }
    virtual void locationManagerDidFail(LocationManager&, const Error&) {}
};

// The platform's location manager. There is no GPS here: while a manager is updating, a test
// (or the demo) hands it fixes and failures through LocationSimulator, on the main loop.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    static bool locationServicesEnabled();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> d) { delegate_ = std::move(d); }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void startUpdatingLocation() { updating_ = true; }
    void stopUpdatingLocation() { updating_ = false; }
    bool isUpdating() const { return updating_; }

    static constexpr double kAccuracyBest = -1;

private:
    friend class LocationSimulator;
    LocationManager() = default;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = 100;
    bool updating_ = false;
};

class UserLocationService;

class UserLocationServiceDelegate {
public:
    virtual ~UserLocationServiceDelegate() = default;
    virtual void didUpdateUserLocation(UserLocationService&, const UserLocation&) {}
    virtual void didUpdateUserHeading(UserLocationService&, const UserLocation&) {}
    virtual void didFailToLocateUser(UserLocationService&, const Error&) {}
};

// The map SDK's user-location service, stood in the same way.
class UserLocationService : public std::enable_shared_from_this<UserLocationService> {
public:
    static std::shared_ptr<UserLocationService> create();
    ~UserLocationService();

    void setDelegate(std::weak_ptr<UserLocationServiceDelegate> d) { delegate_ = std::move(d); }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void startUserLocationService() { running_ = true; }
    void stopUserLocationService() { running_ = false; }
    bool isRunning() const { return running_; }
    const UserLocation& userLocation() const { return record_; }

private:
    friend class LocationSimulator;
    UserLocationService() = default;
    std::weak_ptr<UserLocationServiceDelegate> delegate_;
    double desiredAccuracy_ = 100;
    bool running_ = false;
    UserLocation record_;
};

// The device's side of location: whether services are on, and the fixes the sources see.
// Deliveries reach only sources that are running, like a real receiver.
class LocationSimulator {
public:
    static void setServicesEnabled(bool enabled);
    static bool servicesEnabled();

    // Returns how many running sources received it.
    static int deliverLocations(const std::vector<Location>& fixes);
    static int deliverLocationError(const Error& error);
    static int deliverUserLocation(const Location& fix);
    static int deliverUserHeading(double heading);
    static int deliverUserLocationError(const Error& error);

    static int runningPlatformSources();
    static int runningMapSources();
    static void reset();  // services on, no sources remembered
};

}  // namespace kit
