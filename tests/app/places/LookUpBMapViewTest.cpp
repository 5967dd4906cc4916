/*
 * Drives the travel map view inside a shown window against a started peer, feeding it a seeded
 * travel and checking the cluster pins it puts on the map. The fixture builds the window, the view
 * and the stops in SetUp and releases them in reverse. Each test sets a zoom level, hands the view
 * its stops, and calls settle so the background clustering ends and its result reaches the map
 * before anything is compared. Expected pins come from a separate BMKClusterManager fed the same
 * stops through addStopsTo. Pins are matched to stops through the index written into each stop's
 * video path.
 */
#include "places/IWLookUpBMapView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo/IWEmbeddedPeer.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Button.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "peer/Peer.h"
#include "places/BMKClusterManager.h"

namespace {

using Stops = IWLookUpBMapView::Stops;

// A travel through four cities: stops scattered around each, three at one spot, and one that
// was recorded without a position.
Stops seededTravel() {
    struct City {
        double lat, lng;
    };
    // Four cities with 15 stops each, plus four extra stops after the first city, give 64 stops in
    // all.
    const City cities[] = {{30.25, 120.15}, {39.91, 116.40}, {24.45, 118.07}, {30.66, 104.06}};
    Stops stops;
    uint64_t dice = 12345;
    // A 64-bit linear congruential step. The state's top 24 bits over 2^24 give a value in [0, 1),
    // less 0.5, so each stop lies within 0.05 degrees of its city on each axis.
    auto roll = [&] {
        dice = dice * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(dice >> 40) / static_cast<double>(1ULL << 24) - 0.5;
    };
    auto add = [&](std::optional<double> lat, std::optional<double> lng) {
        IWRespTravelsDetailListDetail stop;
        // The stop's index is its position in the list, written into both file names. stopIndex
        // reads it back from the video path.
        size_t n = stops.size();
        stop.lat = lat;
        stop.lng = lng;
        stop.video = "jorv_show/trip/" + std::to_string(n) + ".mp4";
        stop.video_cover = "cover/trip_" + std::to_string(n) + ".jpg";
        stops.push_back(stop);
    };
    for (const auto& city : cities) {
        for (int k = 0; k < 15; ++k)
            add(city.lat + roll() * 0.1, city.lng + roll() * 0.1);
        // Compares addresses, so the extra stops follow only the first city's 15.
        if (&city == &cities[0]) {
            for (int k = 0; k < 3; ++k)
                add(30.2598, 120.1517);  // the same bridge, three times
            add(std::nullopt, std::nullopt);
        }
    }
    return stops;
}

size_t stopIndex(const IWRespTravelsDetailListDetail& stop) {
    const std::string& v = *stop.video;
    // std::stoul stops at the first non-digit after the last slash, so "jorv_show/trip/17.mp4"
    // gives 17. The stop must have a video.
    auto slash = v.rfind('/');
    return std::stoul(v.substr(slash + 1));
}

class LookUpBMapViewTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        peer.start();
        IWEmbeddedPeer::pointHostsAt(peer);
        window = std::make_shared<kit::Window>();
        window->makeKeyAndVisible();
        view = IWLookUpBMapView::create(window->bounds());
        window->addSubview(view);
        stops = seededTravel();
    }
    void TearDown() override {
        // Releases the view and the window before stopping the peer, the reverse of SetUp.
        view.reset();
        window.reset();
        peer.stop();
        AppTest::TearDown();
    }
    kit::MapView& map() { return *view->mapView(); }
    void settle() {
        // The clustering flag alone is not enough; runUntilIdle then lets the finished result be
        // applied to the map.
        ASSERT_TRUE(runUntil([&] { return !view->isClustering(); })) << "clustering never ended";
        runUntilIdle();
    }
    // The annotations the map shows now, as cluster pins.
    std::vector<std::shared_ptr<IWClusterAnnotation>> pins() {
        std::vector<std::shared_ptr<IWClusterAnnotation>> out;
        // A non-cluster annotation casts to null, which the tests assert against.
        for (const auto& a : map().annotations())
            out.push_back(std::dynamic_pointer_cast<IWClusterAnnotation>(a));
        return out;
    }
    bool showsCacheOf(int level) {
        const auto& cache = view->clusterCache(level);
        auto shown = pins();
        // The shown pins must be that level's very cache entries, in the same order, and an empty
        // cache never matches.
        return !cache.empty() && shown.size() == cache.size() &&
               std::equal(shown.begin(), shown.end(), cache.begin());
    }
    // The stops as the view hands them to its clustering, each tagged with its index, so a
    // reference clustering answers what the view's should.
    void addStopsTo(BMKClusterManager& reference) const {
        // Coordinates are rounded through float and a missing one becomes 0, so the reference
        // clusters those rounded values.
        for (size_t i = 0; i < stops.size(); ++i)
            reference.addClusterItem(std::make_shared<BMKClusterItem>(
                LocationCoordinate2D{static_cast<float>(stops[i].lat.value_or(0)),
                                     static_cast<float>(stops[i].lng.value_or(0))},
                i));
    }
    // Returns the first pin holding exactly that many stops, or null.
    std::shared_ptr<IWClusterAnnotation> pinOfSize(int64_t size) {
        for (const auto& p : pins())
            if (p->singleSize() == size) return p;
        return nullptr;
    }

    jvpeer::Peer peer;
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<IWLookUpBMapView> view;
    Stops stops;
};

TEST_F(LookUpBMapViewTest, EveryLevelPinsEachStopOnceWithItsOwnClustersStops) {
    map().setZoomLevel(4.5f);
    view->setPinWithDataModel(stops);
    settle();
    BMKClusterManager reference;
    addStopsTo(reference);
    size_t pinsAtFour = 0, pinsAtTwenty = 0;
    // Each whole level is shown at level + 0.5, so the fraction must not change the clustered
    // level. Level 21 shows level 20's clusters.
    for (int level = 4; level <= 21; ++level) {
        SCOPED_TRACE("zoom level " + std::to_string(level));
        map().setZoomLevel(static_cast<float>(level) + 0.5f);
        settle();
        int clustered = std::min(level, 20);
        EXPECT_TRUE(showsCacheOf(clustered));
        // Each pin holds the members of one cluster of that level, in the travel's order.
        std::multiset<std::vector<size_t>> want, got;
        auto clusters = reference.getClusters(clustered);
        ASSERT_TRUE(clusters);
        for (const auto& c : *clusters) {
            std::vector<size_t> members;
            for (const auto& item : c->clusterItems())
                members.push_back(item->index());
            std::sort(members.begin(), members.end());
            // Empty clusters are left out, since the view shows no empty pin.
            if (!members.empty()) want.insert(members);
        }
        int64_t total = 0;
        for (const auto& pin : pins()) {
            ASSERT_TRUE(pin);
            total += pin->singleSize();
            // singleSize must equal the length of the pin's stop list.
            ASSERT_EQ(pin->models().size(), static_cast<size_t>(pin->singleSize()));
            std::vector<size_t> members;
            for (const auto& m : pin->models())
                members.push_back(stopIndex(*m));
            EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
            got.insert(members);
        }
        // The total includes the stop without a position, so the view pins it too.
        EXPECT_EQ(total, static_cast<int64_t>(stops.size()));
        EXPECT_EQ(got, want);
        if (level == 4) pinsAtFour = pins().size();
        if (level == 20) pinsAtTwenty = pins().size();
    }
    // Four cities leave few pins at level 4, while at level 20 the ±0.05-degree scatter separates
    // most of the 64 stops.
    EXPECT_LT(pinsAtFour, 8u) << "cities gather at low zoom";
    EXPECT_GT(pinsAtTwenty, 50u) << "stops stand alone at high zoom";
    auto bridge = pinOfSize(3);
    ASSERT_TRUE(bridge) << "the three stops at one spot stay one pin";
    EXPECT_EQ(view->clusteringsStarted(21), 0) << "level 21 shows level 20's clusters";
}

// Pins as the clustering forms its clusters, level by level: the same order, each at its
// cluster's coordinate, and placed on the map exactly where the map's own projection of that
// coordinate lies (the view hands the map projections it made once per stop).
TEST_F(LookUpBMapViewTest, EveryLevelsPinsFollowTheClustersInOrderAndSitAtTheirCoordinates) {
    // The stop at latitude 89 projects above the unit square, so the reference may form a cluster
    // without members, which want drops.
    IWRespTravelsDetailListDetail pole;
    pole.lat = 89;
    pole.lng = 10;
    pole.video = "jorv_show/trip/" + std::to_string(stops.size()) + ".mp4";
    stops.push_back(pole);
    // Over the bridge, whose three stops make a pin at every level.
    map().setCenterCoordinate({30.2598, 120.1517});
    map().setZoomLevel(4.5f);
    view->setPinWithDataModel(stops);
    settle();
    BMKClusterManager reference;
    addStopsTo(reference);
    for (int level = 4; level <= 20; ++level) {
        SCOPED_TRACE("zoom level " + std::to_string(level));
        map().setZoomLevel(static_cast<float>(level) + 0.5f);
        settle();
        struct Pin {
            double lat, lng;
            std::vector<size_t> stops;
            bool operator==(const Pin&) const = default;
        };
        std::vector<Pin> want, got;
        auto clusters = reference.getClusters(level);
        ASSERT_TRUE(clusters);
        for (const auto& c : *clusters) {
            Pin pin{c->coordinate().latitude, c->coordinate().longitude, {}};
            for (const auto& item : c->clusterItems())
                pin.stops.push_back(item->index());
            std::sort(pin.stops.begin(), pin.stops.end());
            // want's indices are sorted and deduplicated; got keeps the view's own order and must
            // still match, pin by pin.
            pin.stops.erase(std::unique(pin.stops.begin(), pin.stops.end()), pin.stops.end());
            if (!pin.stops.empty()) want.push_back(pin);
        }
        for (const auto& p : pins()) {
            ASSERT_TRUE(p);
            Pin pin{p->newCoor().latitude, p->newCoor().longitude, {}};
            for (const auto& m : p->models())
                pin.stops.push_back(stopIndex(*m));
            // Both newCoor and coordinate must equal the cluster's coordinate, and unitPoint must
            // equal the map's own projection exactly.
            EXPECT_EQ(p->coordinate().latitude, pin.lat);
            EXPECT_EQ(p->coordinate().longitude, pin.lng);
            EXPECT_EQ(p->unitPoint(), kit::mercator::project(p->coordinate()));
            got.push_back(pin);
        }
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i], want[i]) << "pin " << i;
        }
        size_t placed = 0;
        for (const auto& pinView : map().annotationViews()) {
            ASSERT_TRUE(pinView->annotation());
            // Each pin view's centre must be its annotation's map point plus the view's centre
            // offset, with no tolerance.
            kit::Point at = map().convertCoordinate(pinView->annotation()->coordinate(), &map());
            EXPECT_EQ(pinView->center(), (kit::Point{at.x + pinView->centerOffset().x,
                                                     at.y + pinView->centerOffset().y}));
            ++placed;
        }
        EXPECT_GT(placed, 0u) << "the map shows no pin around its centre";
    }
}

TEST_F(LookUpBMapViewTest, ZoomingClustersEachLevelOnceAndReusesItsPins) {
    // Before any stops, no level is clustered, and zooming alone starts nothing.
    EXPECT_EQ(view->clusterZoom(), 0);
    map().setZoomLevel(13);
    EXPECT_EQ(view->clusteringsStarted(13), 0) << "no stops, no clustering";
    map().setZoomLevel(12.6f);
    view->setPinWithDataModel(stops);
    settle();
    // 12.6 clusters level 12, the zoom's whole part.
    EXPECT_EQ(view->clusterZoom(), 12);
    ASSERT_TRUE(showsCacheOf(12));
    auto twelve = pins();

    map().setZoomLevel(12.9f);
    // A zoom change within the same level, without settle, keeps the very same pins.
    EXPECT_EQ(pins(), twelve) << "the same whole level";
    // Two fingers spread the map one level and a bit, then pinch it back.
    map().pinch(std::exp2(0.5), {187, 333});
    settle();
    EXPECT_EQ(view->clusterZoom(), 13);
    EXPECT_TRUE(showsCacheOf(13));
    // Back in level 12, the saved pins return from the cache, and the counts below show no new
    // clustering.
    map().pinch(std::exp2(-0.6), {187, 333});
    settle();
    EXPECT_EQ(pins(), twelve) << "level 12's kept pins come back";
    map().setZoomLevel(13.2f);
    map().setZoomLevel(14.2f);
    map().setZoomLevel(13.7f);
    settle();
    // Each of levels 12, 13 and 14 was clustered once in all, despite repeated visits.
    for (int level : {12, 13, 14})
        EXPECT_EQ(view->clusteringsStarted(level), 1) << level;
    EXPECT_TRUE(showsCacheOf(13));

    // Too far out to cluster: the pins and their views stay, and so they do back at level 4.
    map().setZoomLevel(5.5f);
    settle();
    auto five = pins();
    auto views = view->clusterViews();
    map().setZoomLevel(3.5f);
    // At 3.5 the view reports level 4 and keeps level 5's pins and views. At 4.5 they still stand,
    // and level 4 is never clustered.
    EXPECT_EQ(view->clusterZoom(), 4);
    EXPECT_EQ(pins(), five);
    EXPECT_EQ(view->clusterViews(), views);
    map().setZoomLevel(4.5f);
    settle();
    EXPECT_EQ(pins(), five);
    EXPECT_EQ(view->clusteringsStarted(4), 0);
}

TEST_F(LookUpBMapViewTest, ALateClusteringForALevelNoLongerShownChangesNothing) {
    map().setZoomLevel(14.5f);
    view->setPinWithDataModel(stops);
    settle();
    ASSERT_TRUE(showsCacheOf(14));
    auto fourteen = pins();

    // Level 12 starts clustering; the map is back at 14 before its result reaches the loop.
    map().setZoomLevel(12.3f);
    // Entering level 12 starts its clustering at once, before the loop runs.
    EXPECT_EQ(view->clusteringsStarted(12), 1);
    map().setZoomLevel(12.8f);
    map().setZoomLevel(14.1f);
    EXPECT_EQ(pins(), fourteen);
    settle();
    // After settle the level-12 result has arrived, but level 14 is the one shown, so its pins
    // stay.
    EXPECT_EQ(pins(), fourteen) << "the late result replaced the pins";
    EXPECT_FALSE(view->clusterCache(12).empty()) << "but it is kept for level 12";

    // Leaving and coming back while a level is still clustering starts it only once.
    map().setZoomLevel(10.5f);
    map().setZoomLevel(11.5f);
    map().setZoomLevel(10.2f);
    settle();
    // Entering level 10 twice while its clustering runs starts it only once.
    EXPECT_EQ(view->clusteringsStarted(10), 1);
    EXPECT_TRUE(showsCacheOf(10));
    map().setZoomLevel(12.4f);
    // Level 12's late result is shown from the cache, with no second clustering.
    EXPECT_TRUE(showsCacheOf(12));
    EXPECT_EQ(view->clusteringsStarted(12), 1);

    // New stops replace the old ones at every level.
    Stops two(stops.begin(), stops.begin() + 2);
    view->setPinWithDataModel(two);
    settle();
    int64_t total = 0;
    for (const auto& p : pins())
        total += p->singleSize();
    EXPECT_EQ(total, 2);
    // New stops drop every cached level, so level 12 clusters a second time.
    EXPECT_EQ(view->clusteringsStarted(12), 2);
}

TEST_F(LookUpBMapViewTest, APinOpensTheStripOfItsOwnStopsAndACoverPlaysThatStop) {
    std::vector<std::string> played;
    view->setCallback([&](const std::string& video) { played.push_back(video); });
    map().setZoomLevel(15.5f);
    view->setPinWithDataModel(stops);
    settle();
    // At 15.5 the bridge's three stops share one pin, and some stop stands alone.
    auto bridge = pinOfSize(3);
    ASSERT_TRUE(bridge);
    auto other = pinOfSize(1);
    ASSERT_TRUE(other);
    // Both pins in view: the bridge at the middle, a single stop nearby.
    map().setCenterCoordinate(bridge->coordinate());
    runUntilIdle();
    auto pinView =
        std::dynamic_pointer_cast<IWClusterAnnotationView>(map().viewForAnnotation(*bridge));
    ASSERT_TRUE(pinView);
    EXPECT_EQ(pinView->countLabel()->text(), "3");
    // An unselected pin's veil is at alpha 0.7, and the strip starts hidden.
    EXPECT_DOUBLE_EQ(pinView->effectView()->alpha(), 0.7);
    EXPECT_TRUE(view->nailBackView()->isHidden());

    kit::TouchInjector::tap(*pinView);
    // Advancing one map animation lets the selection fade finish before the alphas are read.
    advance(kit::MapView::kAnimationDuration);
    EXPECT_DOUBLE_EQ(pinView->effectView()->alpha(), 0);
    for (const auto& v : view->clusterViews())
        if (v != pinView) {
            EXPECT_DOUBLE_EQ(v->effectView()->alpha(), 0.7);
        }
    ASSERT_FALSE(view->nailBackView()->isHidden());
    EXPECT_FALSE(view->backgroundView()->isHidden());
    // 45 points per cover plus 5, here 45 × 3 + 5 = 140, by 60 high, centred 40 points below the
    // map's centre.
    EXPECT_EQ(view->nailBackView()->frame().size, (kit::Size{45 * 3 + 5, 60}));
    kit::Point middle = map().convertCoordinate(map().centerCoordinate(), view.get());
    EXPECT_EQ(view->nailBackView()->center(), (kit::Point{middle.x, middle.y + 40}));

    const auto& covers = view->nailScrollView()->subviews();
    ASSERT_EQ(covers.size(), 3u);
    for (size_t i = 0; i < covers.size(); ++i) {
        auto cover = std::dynamic_pointer_cast<kit::Button>(covers[i]);
        ASSERT_TRUE(cover);
        // Covers sit 45 points apart after a 5-point inset (5, 50, 95). Each title is its stop's
        // video, in the pin's order.
        EXPECT_EQ(cover->frame().origin.x, 5 + 45.0 * static_cast<double>(i));
        EXPECT_EQ(cover->currentTitle(), bridge->models()[i]->video);
    }
    // The second cover's picture, then the play sign on the third.
    kit::Point onCover = covers[1]->convertPointTo({20, 5}, nullptr);
    kit::TouchInjector::tap(*window, onCover);
    auto thirdPlay = covers[2]->subviews().back();
    kit::TouchInjector::tap(*thirdPlay);
    EXPECT_EQ(played,
              (std::vector<std::string>{*bridge->models()[1]->video, *bridge->models()[2]->video}));
    EXPECT_FALSE(view->nailBackView()->isHidden()) << "the strip stays open";

    // A tap on the dimmed map closes the strip; the pins come back with new, veiled views.
    auto before = view->clusterViews();
    // A tap on the dimmed background closes the strip and the background; the bridge gets a fresh
    // view, unselected and veiled again.
    kit::TouchInjector::tap(*window, {20, 620});
    EXPECT_TRUE(view->nailBackView()->isHidden());
    EXPECT_TRUE(view->backgroundView()->isHidden());
    auto again =
        std::dynamic_pointer_cast<IWClusterAnnotationView>(map().viewForAnnotation(*bridge));
    ASSERT_TRUE(again);
    EXPECT_NE(again, pinView);
    EXPECT_FALSE(again->isSelected());
    EXPECT_DOUBLE_EQ(again->effectView()->alpha(), 0.7);

    // A strip wider than the screen less 45 points takes the whole width.
    view->setCallback(nullptr);
    map().setZoomLevel(4.5f);
    settle();
    std::shared_ptr<IWClusterAnnotation> big;
    for (const auto& p : pins())
        if (!big || p->singleSize() > big->singleSize()) big = p;
    // At least 8 stops need 8 × 45 + 5 = 365 points of strip. The strip is capped at the screen's
    // width, while the scroll content keeps 45 points per stop.
    ASSERT_GE(big->singleSize(), 8);
    map().setCenterCoordinate(big->coordinate());
    auto bigView = map().viewForAnnotation(*big);
    ASSERT_TRUE(bigView);
    kit::TouchInjector::tap(*bigView);
    EXPECT_EQ(view->nailBackView()->frame().size.width, kit::Screen::main().bounds().width());
    EXPECT_EQ(view->nailScrollView()->contentSize().width, 45.0 * big->singleSize());
    kit::TouchInjector::tap(*view->nailScrollView()->subviews().front());
    // With the callback cleared, a cover tap plays nothing, so played keeps its two entries.
    EXPECT_EQ(played.size(), 2u) << "no callback, nothing happens";
}

// The stop at latitude 89 lies outside the projected square and must not leave a pin with zero
// stops.
TEST_F(LookUpBMapViewTest, PointsOutsideTheMapLeaveNoEmptyPin) {
    Stops odd = stops;
    IWRespTravelsDetailListDetail pole;
    pole.lat = 89;
    pole.lng = 10;
    pole.video = "jorv_show/trip/pole.mp4";
    odd.push_back(pole);
    map().setZoomLevel(8.5f);
    view->setPinWithDataModel(odd);
    settle();
    ASSERT_FALSE(pins().empty());
    for (const auto& p : pins())
        EXPECT_GT(p->singleSize(), 0);
}

TEST_F(LookUpBMapViewTest, APinsStopsOutliveTheViewThatMadeThem) {
    map().setZoomLevel(12.5f);
    view->setPinWithDataModel(stops);
    settle();
    // What an owner may keep of a pin: the pin itself, its stop list, or the list alone.
    auto pin = pinOfSize(3);
    ASSERT_TRUE(pin);
    // This copy of the pin's stop list must read the same indices after the view, the fixture's
    // stops and the other pin are released.
    auto kept = pin->models();
    std::vector<size_t> want;
    for (const auto& m : kept)
        want.push_back(stopIndex(*m));
    auto other = pins().front();
    auto alone = other->models();
    const std::string alonesFirst = *alone.front()->video;

    view->removeFromSuperview();
    view.reset();
    stops.clear();
    other.reset();

    std::vector<size_t> got;
    for (const auto& m : kept)
        got.push_back(stopIndex(*m));
    EXPECT_EQ(got, want);
    // The pin the test still holds keeps its three stops.
    EXPECT_EQ(pin->models().size(), 3u);
    EXPECT_EQ(*alone.front()->video, alonesFirst);
    // An annotation that belongs to no level has no stops.
    EXPECT_TRUE(IWClusterAnnotation().models().empty());
}

}  // namespace
