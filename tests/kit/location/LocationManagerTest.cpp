/*
 * Checks, through LocationSimulator, that platform location data reaches a LocationManager or
 * UserLocationService only while it has a running source, that dropping or stopping it detaches
 * that source, and that the services switch and image picker sources follow shared settings. One
 * Recorder is the delegate for both kinds and appends every fix, user-location record and error in
 * arrival order, so a test can count what arrived. Each deliver call returns how many running
 * sources took the data, and the tests compare those counts with what they expect.
 */
#include "kit/location/LocationManager.h"

#include "kit/base/Settings.h"
#include "kit/photos/ImagePickerSources.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::testing::AppTest;
class LocationSources : public AppTest {};

// Heading and location updates both append to records, so a heading that comes first is records[0]
// with no location; errors from either delegate share one list.
struct Recorder : kit::LocationManagerDelegate, kit::UserLocationServiceDelegate {
    std::vector<kit::Location> fixes;
    std::vector<kit::UserLocation> records;
    std::vector<kit::Error> errors;
    void locationManagerDidUpdateLocations(kit::LocationManager&,
                                           const std::vector<kit::Location>& l) override {
        // Appends the whole batch, so one delivery of n fixes adds n entries.
        fixes.insert(fixes.end(), l.begin(), l.end());
    }
    void locationManagerDidFail(kit::LocationManager&, const kit::Error& e) override {
        errors.push_back(e);
    }
    void didUpdateUserLocation(kit::UserLocationService&, const kit::UserLocation& u) override {
        records.push_back(u);
    }
    void didUpdateUserHeading(kit::UserLocationService&, const kit::UserLocation& u) override {
        records.push_back(u);
    }
    void didFailToLocateUser(kit::UserLocationService&, const kit::Error& e) override {
        errors.push_back(e);
    }
};

TEST_F(LocationSources, OnlyRunningSourcesReceiveAndDroppedOnesAreForgotten) {
    auto rec = std::make_shared<Recorder>();
    auto manager = kit::LocationManager::create();
    manager->setDelegate(rec);
    kit::Location here{{30.25, 120.16}, kit::Date::now(), 5};
    // Nothing is started yet, so no source receives it and fixes stays empty; the size check after
    // the start relies on that.
    EXPECT_EQ(kit::LocationSimulator::deliverLocations({here}), 0);
    manager->startUpdatingLocation();
    EXPECT_EQ(kit::LocationSimulator::runningPlatformSources(), 1);
    EXPECT_EQ(kit::LocationSimulator::deliverLocations({here}), 1);
    ASSERT_EQ(rec->fixes.size(), 1u);
    EXPECT_EQ(rec->fixes[0], here);
    // The manager is released without a call to stopUpdatingLocation; the next two checks expect
    // its destruction alone to remove its platform source.
    manager.reset();
    EXPECT_EQ(kit::LocationSimulator::deliverLocations({here}), 0);
    EXPECT_EQ(kit::LocationSimulator::runningPlatformSources(), 0);
}

TEST_F(LocationSources, MapServiceKeepsItsRecordAndMayHeadBeforeItLocates) {
    auto rec = std::make_shared<Recorder>();
    auto service = kit::UserLocationService::create();
    service->setDelegate(rec);
    service->startUserLocationService();
    EXPECT_EQ(kit::LocationSimulator::deliverUserHeading(90), 1);
    ASSERT_EQ(rec->records.size(), 1u);
    // A heading that arrives before any fix gives a record with an empty location.
    EXPECT_FALSE(rec->records[0].location);
    EXPECT_EQ(rec->records[0].heading, 90);
    kit::Location here{{39.9, 116.4}, kit::Date::now(), 10};
    kit::LocationSimulator::deliverUserLocation(here);
    // The later location keeps the earlier heading, so the service holds one record and updates
    // only the part that changed.
    EXPECT_EQ(service->userLocation().location, here);
    EXPECT_EQ(service->userLocation().heading, 90);
    kit::LocationSimulator::deliverUserLocationError({"kit.location", 1, "denied"});
    EXPECT_EQ(rec->errors.size(), 1u);
    service->stopUserLocationService();
    EXPECT_EQ(kit::LocationSimulator::deliverUserLocation(here), 0);
}

TEST_F(LocationSources, ServicesSwitchAndPickerSourcesFollowSettings) {
    EXPECT_TRUE(kit::LocationManager::locationServicesEnabled());
    kit::LocationSimulator::setServicesEnabled(false);
    EXPECT_FALSE(kit::LocationManager::locationServicesEnabled());

    using kit::ImagePickerSourceType;
    EXPECT_TRUE(kit::isImagePickerSourceTypeAvailable(ImagePickerSourceType::camera));
    EXPECT_EQ(kit::availableMediaTypes(ImagePickerSourceType::camera),
              (std::vector<std::string>{kit::kMediaTypeImage, kit::kMediaTypeMovie}));
    // Overriding device.camera.mediaTypes narrows the camera's list to video alone; marking the
    // camera unavailable then empties that list, while the photo library stays available.
    kit::Settings::shared().set("device.camera.mediaTypes", kit::kMediaTypeVideo);
    EXPECT_EQ(kit::availableMediaTypes(ImagePickerSourceType::camera),
              (std::vector<std::string>{kit::kMediaTypeVideo}));
    kit::Settings::shared().set("device.camera.available", "0");
    EXPECT_FALSE(kit::isImagePickerSourceTypeAvailable(ImagePickerSourceType::camera));
    EXPECT_TRUE(kit::availableMediaTypes(ImagePickerSourceType::camera).empty());
    EXPECT_TRUE(kit::isImagePickerSourceTypeAvailable(ImagePickerSourceType::photoLibrary));
}

}  // namespace
