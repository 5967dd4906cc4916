/*
 * Drives the shared IWLocationManager with kit's LocationSimulator and the test clock to pin down
 * how location requests are answered. The fixture hands out completions that record each call's
 * count, fix or record, and error in small structs. Tests feed simulated updates and errors, then
 * inspect what each caller saw and how many platform or map sources are still running. The cases
 * cover overlapping requests, the cached fix and its five-minute freshness, timeouts read from
 * settings, and disabled location services with their alert. The image picker's camera and library
 * checks, with their alerts, are covered too.
 */
#include "device/IWLocationManager.h"

#include "device/IWImagePicker.h"
#include "kit/base/Settings.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/AlertView.h"

using namespace std::chrono_literals;

namespace {

using kit::Location;
using kit::LocationSimulator;
using kit::UserLocation;

class IWLocationManagerTest : public kit::testing::AppTest {
protected:
    // Alerts are dismissed before the base teardown so an alert left by one test cannot appear in
    // the next test's visibleAlerts, which several tests count.
    void TearDown() override {
        kit::AlertView::dismissAll();
        AppTest::TearDown();
    }
    // Builds a fix at the given coordinate, stamped with the current clock time and carrying an
    // accuracy of 5.
    static Location at(double lat, double lng) { return Location{{lat, lng}, kit::Date::now(), 5}; }

    // Holds what a LocationCompletion last delivered; a calls value above 1 exposes a duplicate
    // answer.
    struct Answer {
        int calls = 0;
        std::optional<Location> fix;
        std::optional<kit::Error> error;
    };
    // The callback captures a by reference, so a must stay alive until its request has answered or
    // been dropped; every Answer here lives to the end of its test.
    IWLocationManager::LocationCompletion into(Answer& a) {
        return [&a](std::optional<Location> fix, std::optional<kit::Error> error) {
            ++a.calls;
            a.fix = fix;
            a.error = error;
        };
    }
    // The same recorder for getBaiduCurrentLoaction, whose answer is a UserLocation record that
    // may hold a location, a heading or both.
    struct MapAnswer {
        int calls = 0;
        std::optional<UserLocation> record;
        std::optional<kit::Error> error;
    };
    IWLocationManager::UserLocationCompletion into(MapAnswer& a) {
        return [&a](std::optional<UserLocation> r, std::optional<kit::Error> error) {
            ++a.calls;
            a.record = r;
            a.error = error;
        };
    }
};

// Two requests made before any update share one platform source at best accuracy. Both get the
// last fix of the first batch, once each, and the source then stops, so the later batch and the 60
// s wait bring no second answer.
TEST_F(IWLocationManagerTest, OverlappingRequestsShareTheFirstFixAndTheSourceStops) {
    auto service = IWLocationManager::sharedInstance();
    Answer first, second;
    service->getCurrentLoaction(into(first));
    service->getCurrentLoaction(into(second));
    EXPECT_EQ(LocationSimulator::runningPlatformSources(), 1);
    EXPECT_EQ(service->locationManager()->desiredAccuracy(), kit::LocationManager::kAccuracyBest);
    // Within one batch the later fix, (30.2, 120.2), is the one passed to callers.
    LocationSimulator::deliverLocations({at(30.1, 120.1), at(30.2, 120.2)});
    LocationSimulator::deliverLocations({at(40, 116)});  // the source has stopped: ignored
    for (auto* a : {&first, &second}) {
        EXPECT_EQ(a->calls, 1);
        ASSERT_TRUE(a->fix);
        EXPECT_EQ(a->fix->coordinate, (kit::Coordinate2D{30.2, 120.2}));
        EXPECT_FALSE(a->error);
    }
    EXPECT_EQ(LocationSimulator::runningPlatformSources(), 0);
    advance(60s);  // no late timeout answer
    EXPECT_EQ(first.calls, 1);
}

// A failing map request answers with the cached record if one exists, and with the error in either
// case: first with nothing cached, then after a success at (22.5, 114) has filled the cache.
TEST_F(IWLocationManagerTest, FailureAnswersWithTheCachedFixOrNothing) {
    auto service = IWLocationManager::sharedInstance();
    MapAnswer noCache;
    service->getBaiduCurrentLoaction(into(noCache));
    LocationSimulator::deliverUserLocationError({"kit.location", 1, "no signal"});
    EXPECT_EQ(noCache.calls, 1);
    EXPECT_FALSE(noCache.record);
    ASSERT_TRUE(noCache.error);
    EXPECT_EQ(noCache.error->description, "no signal");

    MapAnswer ok, failedAfter;
    service->getBaiduCurrentLoaction(into(ok));
    LocationSimulator::deliverUserLocation(at(22.5, 114));
    service->getBaiduCurrentLoaction(into(failedAfter));
    LocationSimulator::deliverUserLocationError({"kit.location", 2, "lost"});
    // The record comes from the earlier success while error is also set, so callers must check
    // both fields rather than treat one as excluding the other.
    ASSERT_TRUE(failedAfter.record && failedAfter.record->location);
    EXPECT_EQ(failedAfter.record->location->coordinate, (kit::Coordinate2D{22.5, 114}));
    EXPECT_TRUE(failedAfter.error);
}

// A heading alone does not answer a map request while no position is known. The source keeps
// running, and the heading is kept and joined to the next position update, so the record carries
// heading 45.
TEST_F(IWLocationManagerTest, HeadingWithoutPositionIsNotAPlace) {
    auto service = IWLocationManager::sharedInstance();
    MapAnswer a;
    service->getBaiduCurrentLoaction(into(a));
    LocationSimulator::deliverUserHeading(45);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(LocationSimulator::runningMapSources(), 1);
    LocationSimulator::deliverUserLocation(at(31, 121));
    EXPECT_EQ(a.calls, 1);
    ASSERT_TRUE(a.record && a.record->location);
    EXPECT_EQ(a.record->heading, 45);
    // Once a position is known, a heading update carries it and answers as a place.
    MapAnswer b;
    service->getBaiduCurrentLoaction(into(b));
    // Heading 90 completes b by itself because a position is now known to fill the record.
    LocationSimulator::deliverUserHeading(90);
    EXPECT_EQ(b.calls, 1);
}

// lastBaiduLocation returns whatever is cached and starts one map refresh when nothing is cached
// or the cache is too old. At exactly 300 s the cache still counts as fresh; at 301 s it does not.
TEST_F(IWLocationManagerTest, CachedFixFollowsTheFiveMinuteRule) {
    auto service = IWLocationManager::sharedInstance();
    EXPECT_FALSE(service->lastBaiduLocation());
    // Even the first, empty read starts a refresh; delivering (30, 120) fills the cache and stops
    // that source.
    EXPECT_EQ(LocationSimulator::runningMapSources(), 1);  // a refresh started
    LocationSimulator::deliverUserLocation(at(30, 120));
    auto cached = service->lastBaiduLocation();
    ASSERT_TRUE(cached && cached->location);
    EXPECT_EQ(LocationSimulator::runningMapSources(), 0);  // fresh: no new refresh

    advance(300s);
    EXPECT_TRUE(service->lastBaiduLocation());
    EXPECT_EQ(LocationSimulator::runningMapSources(), 0);
    advance(1s);
    // The stale read still returns the old fix at once, while the refresh runs beside it.
    auto stale = service->lastBaiduLocation();
    ASSERT_TRUE(stale && stale->location);
    EXPECT_EQ(stale->location->coordinate, (kit::Coordinate2D{30, 120}));
    EXPECT_EQ(LocationSimulator::runningMapSources(), 1);
    // A failed refresh still restarts the five minutes with the fix as it stood.
    LocationSimulator::deliverUserLocationError({"kit.location", 1, "x"});
    // No source starts on this read, which shows the error reset the freshness clock.
    EXPECT_TRUE(service->lastBaiduLocation());
    EXPECT_EQ(LocationSimulator::runningMapSources(), 0);

    // A fix from a plain request is cached but carries no refresh time.
    Answer a;
    service->getCurrentLoaction(into(a));
    LocationSimulator::deliverLocations({at(1, 2)});
    auto platform = service->lastlocation();
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->coordinate, (kit::Coordinate2D{1, 2}));
    EXPECT_EQ(LocationSimulator::runningPlatformSources(), 1);
}

// The time limit comes from the location.timeout setting, in seconds. With 15 nothing happens at
// 14.9 s; at 15.1 s one answer arrives with error code 500 and no fix, and the platform source is
// stopped.
TEST_F(IWLocationManagerTest, SilentSourceIsGivenUpAfterTheTimeLimit) {
    kit::Settings::shared().set("location.timeout", "15");
    auto service = IWLocationManager::sharedInstance();
    Answer a;
    service->getCurrentLoaction(into(a));
    advance(14.9s);
    EXPECT_EQ(a.calls, 0);
    advance(200ms);
    EXPECT_EQ(a.calls, 1);
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->code, 500);
    EXPECT_FALSE(a.fix);
    EXPECT_EQ(LocationSimulator::runningPlatformSources(), 0);

    // A limit of zero or less would give up before any source could answer.
    kit::Settings::shared().set("location.timeout", "0");
    Answer b;
    service->getCurrentLoaction(into(b));
    // No answer is queued at once for a zero setting; it comes after 15 s, so a limit of zero is
    // replaced by a 15-second one.
    runUntilIdle();
    EXPECT_EQ(b.calls, 0);
    advance(15s);
    EXPECT_EQ(b.calls, 1);
}

// With location services off, the shared instance has no sources and shows one alert with no
// title. Requests then fail with code 500 on the next loop turn, map requests included. The
// instance stays the same and no second alert appears.
TEST_F(IWLocationManagerTest, ServicesOffWarnsOnceAndAnswersOnTheNextTurn) {
    LocationSimulator::setServicesEnabled(false);
    auto service = IWLocationManager::sharedInstance();
    EXPECT_FALSE(service->hasSources());
    auto alerts = kit::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(alerts[0]->title());
    EXPECT_EQ(alerts[0]->message(), "请在系统设置中打开“定位服务“来允许”Trevomi“确定您的位置");
    EXPECT_EQ(alerts[0]->buttonTitle(0), "我知道了");

    Answer a;
    MapAnswer m;
    service->getCurrentLoaction(into(a));
    service->getBaiduCurrentLoaction(into(m));
    // The completion has not fired before the loop runs, so a caller's callback is never
    // re-entered from inside its own request call.
    EXPECT_EQ(a.calls, 0);
    runUntilIdle();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(m.calls, 1);
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->domain, "cn.jorvista");
    EXPECT_EQ(a.error->code, 500);
    // The failed map request leaves nothing cached.
    EXPECT_FALSE(service->lastBaiduLocation());
    EXPECT_EQ(IWLocationManager::sharedInstance(), service);
    EXPECT_EQ(kit::AlertView::visibleAlerts().size(), 1u);
}

// Each case sets the camera's availability and media-type settings, runs one IWImagePicker check,
// and expects its result plus at most one alert with the given button title. Messages carry the
// display name set in app.displayName.
TEST_F(IWLocationManagerTest, PickerChecksNameTheAppAndShowOnlyTheFirstReason) {
    kit::Settings::shared().set("app.displayName", "旅行秀");
    struct Case {
        const char* name;
        const char* cameraAvailable;
        const char* cameraTypes;
        bool (*check)();
        bool want;
        const char* alert;  // nullptr: none
    };
    // Availability is checked before media types: with availability 0 the image-type check gives
    // the camera-access message, not the no-still-images one. The video check needs exactly
    // public.video; public.movie does not satisfy it.
    const Case cases[] = {
        {"camera ok", "1", "public.image", &IWImagePicker::isCameraAvailable, true, nullptr},
        {"no camera", "0", "", &IWImagePicker::isCameraAvailable, false,
         "请在iPhone的“设置-隐私-相机”选项中，允许旅行秀访问您的相机。"},
        {"no camera, image asked", "0", "", &IWImagePicker::isCameraImageTypeAvailable, false,
         "请在iPhone的“设置-隐私-相机”选项中，允许旅行秀访问您的相机。"},
        {"no still images", "1", "public.movie", &IWImagePicker::isCameraImageTypeAvailable, false,
         "对不起，你的相机不支持拍照模式！"},
        {"no video", "1", "public.image", &IWImagePicker::isCameraVedieoTypeAvailabel, false,
         "对不起，你的相机不支持视频模式！"},
        {"video ok", "1", "public.image,public.video", &IWImagePicker::isCameraVedieoTypeAvailabel,
         true, nullptr},
        {"movies are not the video type", "1", "public.image,public.movie",
         &IWImagePicker::isCameraVedieoTypeAvailabel, false, "对不起，你的相机不支持视频模式！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts are cleared per case so each case sees only the alerts raised by its own check.
        kit::AlertView::dismissAll();
        kit::Settings::shared().set("device.camera.available", c.cameraAvailable);
        kit::Settings::shared().set("device.camera.mediaTypes", c.cameraTypes);
        EXPECT_EQ(c.check(), c.want);
        auto alerts = kit::AlertView::visibleAlerts();
        // A null alert in the table means a passing check must raise no alert.
        if (!c.alert) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->message(), c.alert);
        EXPECT_EQ(alerts[0]->buttonTitle(0), "确定");
    }
    kit::AlertView::dismissAll();
    // The photo-library check must fail and warn with a message that includes the display name.
    kit::Settings::shared().set("device.photoLibrary.available", "0");
    EXPECT_FALSE(IWImagePicker::isPhotoLibraryAvailable());
    ASSERT_EQ(kit::AlertView::visibleAlerts().size(), 1u);
    EXPECT_NE(kit::AlertView::visibleAlerts()[0]->message()->find("旅行秀"), std::string::npos);
}

}  // namespace
