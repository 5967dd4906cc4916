/*
 * Drives a MapView that fills a 375 by 667 key window, and checks its Web Mercator camera, zoom
 * clamping, padding, region-change callbacks, annotation views and selection through the Recorder
 * delegate. The Recorder appends a short string for each delegate call, and take() hands that list
 * over and empties it, so each test clears earlier calls before the action it checks. Views are
 * made only for pins whose points are in view; they are reused when the Recorder's reuse flag is
 * set, and a selected pin keeps its view. Blocks of PointAnnotation owned by one shared_ptr are
 * added through that owner, and the map holds the owner once.
 */
#include "kit/map/MapView.h"

#include <cmath>
#include <string>
#include <vector>

#include "kit/map/MapGeometry.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Finger.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"

using namespace std::chrono_literals;

namespace {

using kit::Coordinate2D;
using kit::MapView;
using kit::Point;
using kit::testing::AppTest;

// Writes down every call of the map, in order, and makes views as an app does.
struct Recorder : kit::MapViewDelegate {
    // Names such as "will", "frame" and "did", in the order the map called; take() empties the
    // list.
    std::vector<std::string> calls;
    // The zoom passed with each drawn frame, used to check that an animated zoom-in never steps
    // back.
    std::vector<double> frameZooms;
    // The coordinates passed to onClickedMapBlank, compared with convertPoint of the tapped point.
    std::vector<Coordinate2D> blanks;
    int viewsMade = 0;
    // When set, viewForAnnotation asks the map for a "pin" view it has let go before making a new
    // one.
    bool reuse = false;

    std::shared_ptr<kit::AnnotationView> viewForAnnotation(
        MapView& map, const std::shared_ptr<kit::Annotation>& a) override {
        calls.push_back("view " + a->title());
        ++viewsMade;
        std::shared_ptr<kit::AnnotationView> v;
        // With reuse on, the drag test expects the view that left "here" to come back from this
        // call and be shown for "east".
        if (reuse) v = map.dequeueReusableAnnotationView("pin");
        if (!v) v = std::make_shared<kit::AnnotationView>(a, "pin");
        // Only the size is set here; the tests compare view centres with projected points, so the
        // map must do the placing.
        v->setFrame({0, 0, 20, 20});
        return v;
    }
    void didAddAnnotationViews(
        MapView&, const std::vector<std::shared_ptr<kit::AnnotationView>>& v) override {
        calls.push_back("added " + std::to_string(v.size()));
    }
    void didSelectAnnotationView(MapView&, kit::AnnotationView& v) override {
        calls.push_back("select " + v.annotation()->title());
    }
    void didDeselectAnnotationView(MapView&, kit::AnnotationView& v) override {
        calls.push_back("deselect " + v.annotation()->title());
    }
    void regionWillChange(MapView&, bool animated, kit::MapChangeReason r) override {
        // Builds strings such as "will animated gesture": " animated" only for animated changes,
        // and " gesture" only when the reason is a gesture.
        calls.push_back(std::string("will") + (animated ? " animated" : "") + reason(r));
    }
    void regionDidChange(MapView&, bool animated, kit::MapChangeReason r) override {
        calls.push_back(std::string("did") + (animated ? " animated" : "") + reason(r));
    }
    void onDrawMapFrame(MapView&, const kit::MapStatus& s) override {
        calls.push_back("frame");
        frameZooms.push_back(s.zoomLevel);
    }
    void onClickedMapBlank(MapView&, Coordinate2D c) override {
        calls.push_back("blank");
        blanks.push_back(c);
    }
    static std::string reason(kit::MapChangeReason r) {
        return r == kit::MapChangeReason::gesture ? " gesture" : "";
    }
    // Returns the calls so far and leaves the list empty, so the next check sees only new calls.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// The title appears in the recorded "view", "select" and "deselect" calls.
std::shared_ptr<kit::PointAnnotation> pin(const std::string& title, double lat, double lng) {
    auto a = std::make_shared<kit::PointAnnotation>(Coordinate2D{lat, lng});
    a->setTitle(title);
    return a;
}

class MapViewTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The window and the map share origin and size, so map and window points coincide and the
        // map centre is (187.5, 333.5).
        window = std::make_shared<kit::Window>(kit::Rect{0, 0, 375, 667});
        map = MapView::create({0, 0, 375, 667});
        window->addSubview(map);
        window->makeKeyAndVisible();
        rec = std::make_shared<Recorder>();
        map->setDelegate(rec);
    }
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<MapView> map;
    std::shared_ptr<Recorder> rec;
};

TEST_F(MapViewTest, CentreZoomAndRegionAreOneWebMercatorCamera) {
    map->setZoomLevel(3);
    // At zoom 3 the square is 2048 points wide: 45 degrees east is 256 points right of centre.
    Point p = map->convertCoordinate({0, 45}, map.get());
    EXPECT_NEAR(p.x, 187.5 + 256, 1e-9);
    EXPECT_NEAR(p.y, 333.5, 1e-9);
    // The camera starts at 0,0. Longitude span is the view width as a share of the 2048-point
    // world, 375/2048 × 360 ≈ 65.9 degrees. Latitude span is twice the latitude unprojected from
    // half the view height above the equator, because Mercator is not linear in latitude.
    kit::CoordinateRegion r = map->region();
    EXPECT_NEAR(r.span.longitudeDelta, 375.0 / 2048 * 360, 1e-9);
    EXPECT_NEAR(r.span.latitudeDelta,
                2 * kit::mercator::unproject({0.5, 0.5 - 333.5 / 2048}).latitude, 1e-9);

    struct Case {
        const char* name;
        Coordinate2D center;
        float zoom;
        Point at;
    };
    // A high zoom, a fractional zoom and a high latitude, each with a screen point near an edge or
    // corner.
    const Case cases[] = {
        {"Hangzhou at street level", {30.25, 120.16}, 16, {10, 600}},
        {"Beijing at city level", {39.9, 116.4}, 11.5f, {370, 5}},
        {"far north", {70, -20}, 5, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map->setZoomLevel(c.zoom);
        map->setCenterCoordinate(c.center);
        EXPECT_NEAR(map->centerCoordinate().latitude, c.center.latitude, 1e-9);
        Coordinate2D under = map->convertPoint(c.at, map.get());
        // Point to coordinate on the map, then back into the window, must land on the starting
        // point.
        Point back = map->convertCoordinate(under, window.get());
        EXPECT_NEAR(back.x, c.at.x, 1e-6);
        EXPECT_NEAR(back.y, c.at.y, 1e-6);
        // Setting the region the map shows gives the same camera back.
        kit::CoordinateRegion shown = map->region();
        // The zoom is moved away first, so only setRegion can bring back the original zoom; the
        // 1e-4 tolerance allows for recovering zoom from a span.
        map->setZoomLevel(8);
        map->setRegion(shown);
        EXPECT_NEAR(map->zoomLevel(), c.zoom, 1e-4);
    }
}

TEST_F(MapViewTest, ZoomStaysWithinThreeToTwentyOneAndPaddingMovesTheCentre) {
    const struct {
        float asked;
        float got;
    } cases[] = {{25, 21}, {1, 3}, {21, 21}, {3, 3}, {12.4f, 12.4f}};
    for (const auto& c : cases) {
        map->setZoomLevel(c.asked);
        EXPECT_FLOAT_EQ(map->zoomLevel(), c.got) << c.asked;
    }
    map->setZoomLevel(21);
    EXPECT_FALSE(map->zoomIn());
    map->setCenterCoordinate({30, 120});
    // The expected x treats the second field as the left inset: the visible area runs from -50 to
    // 375, 425 points wide, so its middle is -50 + 212.5 = 162.5.
    map->setMapPadding({0, -50, 0, 0});
    Point c = map->convertCoordinate({30, 120}, map.get());
    EXPECT_NEAR(c.x, (375 + 50) / 2.0 - 50, 1e-9);
    EXPECT_NEAR(c.y, 333.5, 1e-9);
}

TEST_F(MapViewTest, RegionChangesAreToldInTheSdksOrder) {
    map->setZoomLevel(10);
    rec->take();
    map->setCenterCoordinate({30, 120}, false);
    // A change without animation gives will, one frame and did, in that order.
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"will", "frame", "did"}));

    map->zoomTo(12, true);
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"will animated"}));
    EXPECT_TRUE(map->isAnimating());
    EXPECT_FLOAT_EQ(map->zoomLevel(), 10) << "nothing moves before the clock does";
    advance(100ms);
    auto early = rec->take();
    ASSERT_FALSE(early.empty());
    EXPECT_GT(map->zoomLevel(), 10);
    EXPECT_LT(map->zoomLevel(), 12);
    advance(MapView::kAnimationDuration);
    auto rest = rec->take();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), "did animated");
    // Early and later calls are all frames except the final "did animated", so the frame count
    // must be ceil(kAnimationDuration / kFrameInterval).
    EXPECT_EQ(
        early.size() + rest.size() - 1,
        static_cast<size_t>(std::ceil(MapView::kAnimationDuration / MapView::kFrameInterval)));
    EXPECT_FLOAT_EQ(map->zoomLevel(), 12);
    EXPECT_FALSE(map->isAnimating());
    for (size_t i = 1; i < rec->frameZooms.size(); ++i)
        EXPECT_GE(rec->frameZooms[i], rec->frameZooms[i - 1]);

    // A change during a flight ends the flight where it is first.
    rec->frameZooms.clear();
    map->zoomTo(14, true);
    advance(100ms);
    rec->take();
    float midway = map->zoomLevel();
    // A change without animation during a flight first closes the flight with "did animated" at
    // the zoom reached, then runs its own will, frame and did; later clock steps then produce
    // nothing.
    map->setCenterCoordinate({31, 121}, false);
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"did animated", "will", "frame", "did"}));
    EXPECT_FLOAT_EQ(map->zoomLevel(), midway);
    advance(1s);
    EXPECT_TRUE(rec->take().empty());

    // A map whose screen has gone draws no frames, but still moves.
    map->viewWillDisappear();
    map->setZoomLevel(5);
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"will", "did"}));
    EXPECT_FLOAT_EQ(map->zoomLevel(), 5);
    map->viewWillAppear();
    map->setZoomLevel(6);
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"will", "frame", "did"}));
}

TEST_F(MapViewTest, ViewsAreMadeAsTheirPointsComeIntoViewAndReused) {
    rec->reuse = true;
    map->setZoomLevel(14);
    map->setCenterCoordinate({30.25, 120.16});
    auto here = pin("here", 30.25, 120.16);
    // At zoom 14 the world is 256 × 2^14 = 4194304 points wide, so 0.1 degrees is about 1165
    // points, far beyond the 187.5 from centre to edge.
    auto east = pin("east", 30.25, 120.26);  // about 1165 points east at zoom 14
    rec->take();
    map->addAnnotations({here, east, here});
    EXPECT_EQ(map->annotations().size(), 2u) << "an annotation is on the map once";
    // Only "here" is in view, so only it is asked for a view, and "added" counts views, not
    // annotations.
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"view here", "added 1"}));
    auto hereView = map->viewForAnnotation(*here);
    ASSERT_TRUE(hereView);
    EXPECT_EQ(hereView->center(), (Point{187.5, 333.5}));
    EXPECT_FALSE(map->viewForAnnotation(*east));

    // A finger drags the map west until "east" comes into view and "here" leaves it.
    Point east0 = map->convertCoordinate(east->coordinate(), map.get());
    // The slide covers exactly the distance from the centre to "east", so afterwards "east" sits
    // at the centre and the centre longitude is about 120.26.
    double distance = east0.x - 187.5;
    auto finger = kit::Finger::press(*window, {350, 300});
    finger.slideTo({350 - distance, 300}, 6);
    finger.release();
    auto calls = rec->take();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "will gesture");
    EXPECT_EQ(calls.back(), "did gesture");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "view east"), calls.end());
    EXPECT_NEAR(map->centerCoordinate().longitude, 120.26, 1e-3);
    EXPECT_FALSE(map->viewForAnnotation(*here));
    auto eastView = map->viewForAnnotation(*east);
    ASSERT_TRUE(eastView);
    EXPECT_EQ(eastView, hereView) << "the view that left was handed out again";
    EXPECT_EQ(map->annotationViews().size(), 1u);

    // Removing the shown pin takes its view away, while "here" stays on the map without a view.
    map->removeAnnotations({east});
    EXPECT_TRUE(map->annotationViews().empty());
    EXPECT_EQ(map->annotations().size(), 1u);
}

TEST_F(MapViewTest, ABlockOfPinsIsHeldThroughItsOwnerAndCountedOnceLikeAnyOther) {
    map->setZoomLevel(14);
    map->setCenterCoordinate({30.25, 120.16});
    struct Block {
        std::vector<kit::PointAnnotation> pins;
    };
    auto block = std::make_shared<Block>();
    for (int i = 0; i < 3; ++i)
        block->pins.emplace_back(Coordinate2D{30.25, 120.16 + 0.1 * i});
    std::weak_ptr<Block> gone = block;
    rec->take();
    map->addAnnotations(block, block->pins.data(), block->pins.size());
    EXPECT_EQ(map->annotations().size(), 3u);
    // The test, the map once for its three pins, and the one pin view in sight.
    EXPECT_EQ(block.use_count(), 3) << "the map holds the block once, not once per pin";
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"view ", "added 1"}));
    // The map's entries point into the block's own vector, not at copies.
    EXPECT_EQ(map->annotations()[1].get(), &block->pins[1]);

    // Added again, one by one or as a block, they are there already.
    auto second = map->annotations()[1];
    map->addAnnotation(second);
    map->addAnnotations(block, block->pins.data(), block->pins.size());
    // Re-adding a pin that is already there, alone or with its whole block, leaves the count at 3;
    // "other" is new, so the count becomes 4.
    EXPECT_EQ(map->annotations().size(), 3u);
    auto other = pin("other", 30.25, 120.16);
    map->addAnnotations({other, second});
    EXPECT_EQ(map->annotations().size(), 4u);

    // Taken one at a time, selected and removed like any other pin.
    map->selectAnnotation(map->annotations()[0], false);
    EXPECT_EQ(map->selectedAnnotation().get(), &block->pins[0]);
    map->removeAnnotations({second, other});
    ASSERT_EQ(map->annotations().size(), 2u);
    // Removing the block's middle pin keeps the others in order, pins 0 and 2.
    EXPECT_EQ(map->annotations()[1].get(), &block->pins[2]);

    // Nothing else holds the block: the map keeps it while its pins are there.
    second.reset();
    block.reset();
    EXPECT_FALSE(gone.expired());
    // Removing the selected pin along with the rest clears the selection; a pin listed twice in
    // one add is still added once.
    map->removeAnnotations(map->annotations());
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_EQ(map->selectedAnnotation(), nullptr);
    auto again = pin("again", 30.25, 120.16);
    map->addAnnotations({again, again});
    EXPECT_EQ(map->annotations().size(), 1u);
}

TEST_F(MapViewTest, PinsComingAndGoingOneByOneLeaveABlockBesideThemAsItWas) {
    map->setZoomLevel(14);
    map->setCenterCoordinate({30.25, 120.16});
    struct Block {
        std::vector<kit::PointAnnotation> pins;
    };
    // All out of sight: no pin view holds any of them, only the map.
    auto block = std::make_shared<Block>();
    for (int i = 0; i < 4; ++i)
        block->pins.emplace_back(Coordinate2D{30.25, 125 + 0.001 * i});
    auto first = pin("first", 30.25, 124.9);
    map->addAnnotation(first);
    map->addAnnotations(block, block->pins.data(), block->pins.size());
    // Far more pins come and go than the map holds at any time, some of the block's among them.
    for (int round = 0; round < 50; ++round) {
        auto passing = pin("passing", 30.25, 125.1);
        map->addAnnotation(passing);
        if (round == 10) map->removeAnnotation(map->annotations()[2]);  // the block's second
        map->removeAnnotation(passing);
        // After removal the map keeps no reference to the passing pin.
        EXPECT_EQ(passing.use_count(), 1) << "round " << round;
    }
    ASSERT_EQ(map->annotations().size(), 4u);
    // Order is kept: "first", then the block's remaining pins 0, 2 and 3.
    const kit::Annotation* expected[] = {first.get(), &block->pins[0], &block->pins[2],
                                         &block->pins[3]};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(map->annotations()[i].get(), expected[i]) << i;
    EXPECT_TRUE(map->annotationViews().empty());
    EXPECT_EQ(block.use_count(), 2);
    EXPECT_EQ(first.use_count(), 2);
    // The block's last pins going one by one let it go with the last of them.
    std::weak_ptr<Block> gone = block;
    block.reset();
    // These are block pins 0 and 2; pin 3 still keeps the block alive, and removing it releases
    // the block.
    map->removeAnnotations({map->annotations()[1], map->annotations()[2]});
    EXPECT_FALSE(gone.expired());
    map->removeAnnotation(map->annotations()[1]);
    EXPECT_TRUE(gone.expired());
    ASSERT_EQ(map->annotations().size(), 1u);
    EXPECT_EQ(map->annotations()[0], first);
}

TEST_F(MapViewTest, AViewLeavesWithItsPinAfterPinsBeforeItWereRemoved) {
    map->setZoomLevel(14);
    map->setCenterCoordinate({30.25, 120.16});
    // At zoom 14, 1.34 and 2.34 degrees east lie thousands of points off screen, so only "here"
    // and "near" get views.
    auto far = pin("far", 30.25, 121.5);
    auto farther = pin("farther", 30.25, 122.5);
    auto here = pin("here", 30.25, 120.16);
    auto near = pin("near", 30.2501, 120.1601);
    map->addAnnotations({far, farther, here, near});
    ASSERT_TRUE(map->viewForAnnotation(*here));
    ASSERT_TRUE(map->viewForAnnotation(*near));
    // Removing pins listed before "here" takes away the view of "near" with its pin and leaves the
    // view of "here" in place.
    map->removeAnnotations({far, near});
    EXPECT_FALSE(map->viewForAnnotation(*near));
    ASSERT_TRUE(map->viewForAnnotation(*here));
    // Moving away from "here": its view goes, and coming back makes a new one.
    map->setCenterCoordinate({30.25, 122.5});
    EXPECT_FALSE(map->viewForAnnotation(*here));
    EXPECT_TRUE(map->viewForAnnotation(*farther));
    EXPECT_EQ(map->annotationViews().size(), 1u);
    map->setCenterCoordinate({30.25, 120.16});
    EXPECT_TRUE(map->viewForAnnotation(*here));
    EXPECT_FALSE(map->viewForAnnotation(*farther));
    EXPECT_EQ(map->annotationViews().size(), 1u);
}

TEST_F(MapViewTest, AnOwnersProjectionPlacesAPinWhereTheMapsOwnWould) {
    map->setZoomLevel(18);
    map->setCenterCoordinate({30.25, 120.16});
    struct Case {
        const char* what;
        Coordinate2D at;
    };
    const Case cases[] = {
        {"centre", {30.25, 120.16}},
        {"north-east", {30.2504, 120.1604}},
        {"south-west", {30.2497, 120.1596}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto plain = pin("plain", c.at.latitude, c.at.longitude);
        auto given = pin("given", 0, 0);
        // Giving the projection of the same coordinate makes the unit point equal to the plain
        // pin's.
        given->setCoordinate(c.at, kit::mercator::project(c.at));
        EXPECT_EQ(given->unitPoint(), plain->unitPoint());
        map->addAnnotations({plain, given});
        auto plainView = map->viewForAnnotation(*plain);
        auto givenView = map->viewForAnnotation(*given);
        ASSERT_TRUE(plainView);
        ASSERT_TRUE(givenView);
        EXPECT_EQ(givenView->center(), plainView->center());
        EXPECT_EQ(givenView->center(), map->convertCoordinate(c.at, map.get()));
        // Zooming places both anew from what they were added with.
        map->setZoomLevel(19);
        EXPECT_EQ(map->viewForAnnotation(*given)->center(),
                  map->viewForAnnotation(*plain)->center());
        map->setZoomLevel(18);
        // Cleared so each case starts from an empty map.
        map->removeAnnotations(map->annotations());
    }

    // The map takes the owner's word for it; moving the pin without one projects it again.
    auto moved = pin("moved", 0, 0);
    // The unit point given belongs to another coordinate, and the view check below expects the map
    // to place the pin by that unit point.
    moved->setCoordinate({30.25, 120.16}, kit::mercator::project({30.2504, 120.1604}));
    map->addAnnotation(moved);
    EXPECT_EQ(map->viewForAnnotation(*moved)->center(),
              map->convertCoordinate({30.2504, 120.1604}, map.get()));
    map->removeAnnotation(moved);
    // Setting a coordinate without a unit point projects it anew, so the view returns to the map
    // centre.
    moved->setCoordinate({30.25, 120.16});
    EXPECT_EQ(moved->unitPoint(), kit::mercator::project({30.25, 120.16}));
    map->addAnnotation(moved);
    EXPECT_EQ(map->viewForAnnotation(*moved)->center(), (Point{187.5, 333.5}));
}

// Copy construction and assignment each carry the title and the given unit point, and later
// changes to the original reach neither; the original's unit point goes back to its own projection
// once it is set without one.
TEST(PointAnnotation, CopiesKeepTheirOwnTitleAndProjection) {
    auto projected = kit::mercator::project({30.2504, 120.1604});
    kit::PointAnnotation original({30.25, 120.16});
    EXPECT_EQ(original.title(), "");
    original.setTitle("西湖");
    original.setCoordinate({30.25, 120.16}, projected);
    kit::PointAnnotation copy(original);
    kit::PointAnnotation assigned;
    assigned = original;
    original.setTitle("");
    original.setCoordinate({30.25, 120.16});
    for (const auto* a : {&copy, &assigned}) {
        EXPECT_EQ(a->title(), "西湖");
        EXPECT_EQ(a->unitPoint(), projected);
        EXPECT_EQ(a->coordinate(), (Coordinate2D{30.25, 120.16}));
    }
    EXPECT_EQ(original.title(), "");
    EXPECT_EQ(original.unitPoint(), kit::mercator::project({30.25, 120.16}));
}

TEST_F(MapViewTest, TapsSelectPinsOneAtATimeAndABlankTapDeselects) {
    map->setZoomLevel(15);
    map->setCenterCoordinate({30.25, 120.16});
    auto a = pin("a", 30.25, 120.16);
    auto b = pin("b", 30.25, 120.165);
    map->addAnnotations({a, b});
    rec->take();

    kit::TouchInjector::tap(*map->viewForAnnotation(*a));
    // Nothing was selected before, so the first tap reports only "select a".
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"select a"}));
    EXPECT_TRUE(map->viewForAnnotation(*a)->isSelected());
    EXPECT_EQ(map->selectedAnnotation(), a);
    kit::TouchInjector::tap(*map->viewForAnnotation(*a));
    EXPECT_TRUE(rec->take().empty()) << "a selected pin tapped again stays as it is";

    kit::TouchInjector::tap(*map->viewForAnnotation(*b));
    // Tapping another pin deselects the first before selecting the second.
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"deselect a", "select b"}));
    EXPECT_FALSE(map->viewForAnnotation(*a)->isSelected());

    Point blank{40, 100};
    kit::TouchInjector::tap(*window, blank);
    // A blank tap deselects first and then reports the coordinate under the tap.
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"deselect b", "blank"}));
    ASSERT_EQ(rec->blanks.size(), 1u);
    Coordinate2D under = map->convertPoint(blank, window.get());
    EXPECT_NEAR(rec->blanks[0].latitude, under.latitude, 1e-12);
    EXPECT_FALSE(map->selectedAnnotation());

    // A selected pin keeps its view out of view; removing it deselects it.
    map->selectAnnotation(a, false);
    // "a" is selected, so it keeps its view after the move; "b" loses its view.
    map->setCenterCoordinate({31, 121});
    EXPECT_TRUE(map->viewForAnnotation(*a));
    EXPECT_FALSE(map->viewForAnnotation(*b));
    rec->take();
    map->removeAnnotation(a);
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"deselect a"}));
    EXPECT_FALSE(map->selectedAnnotation());

    // A disabled view is not selected.
    map->setCenterCoordinate({30.25, 120.16});
    // A disabled view lets the tap through to the map, which sees a blank tap; nothing is
    // selected, so no deselect comes first.
    map->viewForAnnotation(*b)->setEnabled(false);
    rec->take();
    kit::TouchInjector::tap(*map->viewForAnnotation(*b));
    EXPECT_EQ(rec->take(), (std::vector<std::string>{"blank"})) << "the tap reaches the map";
    EXPECT_FALSE(map->selectedAnnotation());
}

TEST_F(MapViewTest, APinchZoomsAboutTheFingersAndKeepsThatPlaceUnderThem) {
    map->setZoomLevel(10);
    map->setCenterCoordinate({30.25, 120.16});
    Point focus{300, 150};
    Coordinate2D under = map->convertPoint(focus, map.get());
    rec->take();
    // A scale of 4 is two zoom levels, 10 + log2(4) = 12, with four frames between the gesture's
    // will and did, and the coordinate under the focus stays under it.
    map->pinch(4, focus, 4);
    auto calls = rec->take();
    EXPECT_EQ(calls, (std::vector<std::string>{"will gesture", "frame", "frame", "frame", "frame",
                                               "did gesture"}));
    EXPECT_FLOAT_EQ(map->zoomLevel(), 12);
    Point now = map->convertCoordinate(under, map.get());
    EXPECT_NEAR(now.x, focus.x, 1e-6);
    EXPECT_NEAR(now.y, focus.y, 1e-6);
    // 1/1024 would be ten levels down, to 2, so the zoom is clamped at 3.
    map->pinch(1.0 / 1024, focus);
    EXPECT_FLOAT_EQ(map->zoomLevel(), 3) << "held at the lowest level";
    map->setZoomEnabled(false);
    rec->take();
    map->pinch(2, focus);
    // With zoom disabled, a pinch changes nothing and reports nothing.
    EXPECT_TRUE(rec->take().empty());
}

}  // namespace
