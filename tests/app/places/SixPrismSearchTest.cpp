/*
 * Tests the honeycomb search of scenic areas. It first checks the layout functions that pick tiles
 * per row, the ring look a tile takes near the view's edges, and the hexagon shape. It then uses
 * the screen reached from the feed's search button. There, a search fades the old tiles out before
 * asking the peer, and only the latest answer is shown. A failure shows a message, scrolling
 * re-rings the tiles, and a tap opens an area's shows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ScenicFixture.h"
#include "kit/image/Image.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ShapeLayer.h"
#include "kit/ui/TouchInjector.h"
#include "places/IWScenicShowsViewController.h"
#include "places/IWScenicSixPrismSearchViewController.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

TEST(SixPrismLayout, TilesPerRowGrowWhileTheHoneycombStillFillsTheHeight) {
    struct Case {
        size_t n;
        double width, height;
        int64_t want;
    };
    const Case cases[] = {
        {30, 320, 504, 5},  // 30 / 5 = 6 rows of five fill five rows of the view
        {12, 320, 504, 3},  // no width from 5 down to 3 fills it: the least that covers the width
        {1, 320, 504, 3},  {100, 375, 603, 6},
        {8, 375, 603, 4},  {5, 50, 50, 1},  // narrower than a tile: still one per row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(IWScenicSixPrismSearchViewController::tilesPerRow(c.n, c.width, c.height),
                  c.want);
    }
}

TEST(SixPrismLayout, RingsChooseScaleAndBlurByTheFirstRectangleThatHoldsTheTile) {
    const kit::Rect v{0, 0, 320, 504};
    struct Case {
        const char* name;
        kit::Rect tile;
        std::optional<double> scale, blur;
    };
    // The same 120-point tile moves left past the view's edge. Each step lands in a wider
    // rectangle around the 320 x 504 view, so the scale drops and the blur rises. Once the tile
    // leaves the outer rectangle it gets no look at all.
    const Case cases[] = {
        {"well inside", {100, 100, 120, 120}, 1.0, 0.0},
        {"just outside the inner ring", {10, 100, 120, 120}, 0.9, 0.85},
        {"in the third ring", {-20, 100, 120, 120}, 0.7, 0.9},
        {"in the fourth ring", {-40, 100, 120, 120}, 0.5, 0.95},
        {"in the fifth ring", {-70, 100, 120, 120}, 0.4, 1.0},
        {"in the outer rectangle only", {-110, 100, 120, 120}, 0.2, 1.0},
        {"partly outside the outer rectangle", {-130, 100, 120, 120}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto look = IWScenicSixPrismSearchViewController::ringLook(c.tile, v);
        // Scale and blur are present or absent together.
        ASSERT_EQ(look.has_value(), c.scale.has_value());
        if (!look) continue;
        EXPECT_DOUBLE_EQ(look->scale, *c.scale);
        EXPECT_DOUBLE_EQ(look->blur, *c.blur);
    }
}

TEST(SixPrismLayout, TheTileIsAHexagonSlightlyWiderThanARegularOne) {
    const auto corners = IWScenicSixPrismView::hexagon(120);
    // Flat left and right sides run from y 30 to 90, with points at x 60 top and bottom. The width
    // is 113.646 - 6.354 = 107.29, where a regular hexagon 120 high would be 120 * sqrt(3) / 2 =
    // 103.92 wide.
    const std::vector<kit::Point> want = {{6.354, 30},   {60, 0},   {113.646, 30},
                                          {113.646, 90}, {60, 120}, {6.354, 90}};
    ASSERT_EQ(corners.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(corners[i].x, want[i].x, 1e-3);
        EXPECT_NEAR(corners[i].y, want[i].y, 1e-3);
    }
    kit::ShapeLayer mask;
    mask.setPath(corners);
    EXPECT_TRUE(mask.containsPoint({60, 60}));
    EXPECT_FALSE(mask.containsPoint({2, 2}));  // a corner of the square is cut off
    EXPECT_FALSE(mask.containsPoint({118, 118}));
}

// The honeycomb reached from the feed on a 320 x 568 screen, so its scroll view is 320 x 504,
// with 22 more areas than the demo: twelve lake areas and ten mountain areas.
class SixPrismSearchTest : public ScenicTest {
protected:
    // The size is set after the base SetUp and before open launches the app, so the app lays out
    // at 320 x 568.
    void SetUp() override {
        ScenicTest::SetUp();
        kit::Screen::main().setSize({320, 568});
    }
    void open() {
        launch();
        nlohmann::json areas = nlohmann::json::array();
        // The areas get ids 501 to 522: 湖景01 to 湖景12 for i up to 12, then 山景01 to 山景10. So 山景01
        // has id 513, the id the tap test expects.
        for (int i = 1; i <= 22; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d", i <= 12 ? "湖景" : "山景",
                          i <= 12 ? i : i - 12);
            areas.push_back({{"scenic_id", 500 + i},
                             {"scenic_name", name},
                             {"scenic_type", 1},
                             {"lat", 30.0},
                             {"lng", 120.0}});
        }
        // The areas are seeded after launch but before the search button is tapped, so the
        // honeycomb's first area list holds them.
        peer->seed({{"scenic_areas", areas}});
        kit::TouchInjector::tap(*feed()->searchButton());
        advance(kit::ViewController::transitionDuration);
        screen = std::dynamic_pointer_cast<IWScenicSixPrismSearchViewController>(top());
        ASSERT_TRUE(screen) << "the feed's search did not open the honeycomb";
        ASSERT_TRUE(runUntil([&] { return !screen->sixPrismAry().empty(); }));
    }
    void search(const std::string& keyword) {
        // Clears the bar first so each keyword is typed onto empty text; pressing search then
        // starts it.
        screen->searchBar()->setText("");
        screen->searchBar()->typeText(keyword);
        screen->searchBar()->pressSearchKey();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // A tile without label text gives an empty name.
        for (const auto& t : screen->sixPrismAry())
            out.push_back(t->label()->text().value_or(""));
        return out;
    }
    std::shared_ptr<IWScenicSixPrismSearchViewController> screen;
};

TEST_F(SixPrismSearchTest, TheEmptySearchLaysEveryAreaOutInTheHoneycomb) {
    open();
    // Thirty tiles: the 22 seeded areas and the demo's own.
    ASSERT_EQ(screen->sixPrismAry().size(), 30u);
    auto scroll = screen->scrollView();
    EXPECT_EQ(scroll->bounds().size, (kit::Size{320, 504}));
    // Thirty tiles take five per row. Rows of five alternate with rows of four shifted 60 right,
    // each row 100 below the last, which makes seven rows. Width is 20 + 5 * 120 + 20 = 640, and
    // height is 20 + 6 * 100 + 120 + 20 = 760.
    EXPECT_EQ(scroll->contentSize(), (kit::Size{640, 760}));
    // Rows of five and four, interlocking.
    const auto frameOf = [&](size_t i) { return screen->sixPrismAry()[i]->frame(); };
    EXPECT_EQ(frameOf(0), (kit::Rect{20, 20, 120, 120}));
    EXPECT_EQ(frameOf(4), (kit::Rect{500, 20, 120, 120}));
    EXPECT_EQ(frameOf(5), (kit::Rect{80, 120, 120, 120}));
    EXPECT_EQ(frameOf(9), (kit::Rect{20, 220, 120, 120}));
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(screen->sixPrismAry()[i]->tag(), int64_t(i));
    auto tile = screen->sixPrismAry()[0];
    ASSERT_TRUE(std::dynamic_pointer_cast<kit::ShapeLayer>(tile->layer().mask()));
    // Tile 0, well inside the view, shows no blur.
    EXPECT_DOUBLE_EQ(tile->effectView()->alpha(), 0);
    EXPECT_EQ(screen->searchBar()->searchIcon(), kit::Image::named("cm_search"));
}

TEST_F(SixPrismSearchTest, ASearchShrinksTheOldTilesAwayBeforeItAsks) {
    open();
    const size_t asked = peer->requestsTo(kAreaListPath).size();
    const auto old = screen->sixPrismAry();
    search("湖景");
    EXPECT_EQ(peer->requestsTo(kAreaListPath).size(), asked);  // not before the tiles have gone
    EXPECT_EQ(screen->sixPrismAry().size(), 30u);
    EXPECT_DOUBLE_EQ(old[0]->alpha(), 0);  // fading out
    advance(300ms);
    // After 300 ms the faded tiles are gone from the scroll view.
    for (const auto& tile : old)
        EXPECT_EQ(tile->superview(), nullptr);
    ASSERT_TRUE(runUntil([&] { return screen->sixPrismAry().size() == 12; }));
    EXPECT_EQ(peer->requestsTo(kAreaListPath).back().fields.at("keyword"), "湖景");
    // Twelve lake areas take three per row, in five rows of three and two. Width is 20 + 3 * 120 +
    // 20 = 400, and height is 20 + 4 * 100 + 120 + 20 = 560.
    EXPECT_EQ(screen->scrollView()->contentSize(), (kit::Size{400, 560}));

    search("山景01");
    advance(300ms);
    ASSERT_TRUE(runUntil([&] { return screen->sixPrismAry().size() == 1; }));
    EXPECT_EQ(screen->sixPrismAry()[0]->frame(), (kit::Rect{20, 20, 120, 120}));
    // A single tile still lays out three per row, so the width stays 400, and one row is 20 + 120
    // + 20 = 160 high.
    EXPECT_EQ(screen->scrollView()->contentSize(), (kit::Size{400, 160}));
}

TEST_F(SixPrismSearchTest, OnlyTheLatestOfTwoSearchesInFlightIsShown) {
    open();
    // The first answer takes its time, so the second search starts while it is on its way.
    jvpeer::PeerScript slow;
    // The delay applies once, to the first search's answer only.
    slow.delaySeconds = 0.5;
    slow.times = 1;
    peer->script(kAreaListPath, slow);
    search("湖景");
    advance(300ms);  // the old tiles have gone; the first request is on its way
    ASSERT_TRUE(screen->sixPrismAry().empty());
    search("山景01");
    // Three area requests: the one made on opening, then one per search.
    ASSERT_TRUE(runUntil([&] { return peer->requestsTo(kAreaListPath).size() >= 3; }));
    // One tile and no network activity mean both answers are in, the slow one included.
    ASSERT_TRUE(runUntil([&] {
        return screen->sixPrismAry().size() == 1 &&
               kit::NetworkActivityIndicator::shared().activityCount() == 0;
    }));
    runUntilIdle();
    // Whatever order the answers came in, only the mountain search's tile is shown.
    EXPECT_EQ(names(), std::vector<std::string>{"山景01"});
}

TEST_F(SixPrismSearchTest, AFailedSearchSaysSoForASecondAndAHalfAndLeavesNoTiles) {
    open();
    jvpeer::PeerScript down;
    // The area list answers with status 500.
    down.status = 500;
    down.body = "down";
    peer->script(kAreaListPath, down);
    search("湖景");
    advance(300ms);
    ASSERT_TRUE(runUntil([&] { return !kit::ProgressHUD::hudsIn(*screen->view()).empty(); }));
    auto hud = kit::ProgressHUD::hudsIn(*screen->view()).front();
    EXPECT_EQ(hud->labelText(), std::optional<std::string>("没有找到该景区"));
    EXPECT_TRUE(screen->sixPrismAry().empty());
    // The message stays for kNotFoundShownFor, then needs the HUD's animation time to go.
    advance(IWScenicSixPrismSearchViewController::kNotFoundShownFor +
            kit::Duration(kit::ProgressHUD::animationDuration));
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*screen->view()).empty());
}

TEST_F(SixPrismSearchTest, ScrollingRingsTheTilesOnceAtATime) {
    open();
    auto tile = screen->sixPrismAry()[0];  // at (20, 20)
    auto far = screen->sixPrismAry()[29];
    const auto farTransform = far->transform();
    // Ten points right: the tile leaves the inner ring but stays within the next one.
    screen->scrollView()->setContentOffset({10, 0});
    ASSERT_TRUE(runUntil([&] { return std::abs(tile->transform().a - 0.9) < 1e-9; }));
    // This is the look ringLook gives a tile at x 10, where this tile now sits in view.
    EXPECT_DOUBLE_EQ(tile->effectView()->alpha(), 0.85);
    EXPECT_TRUE(tile->animate());
    // While its ring animation runs the tile keeps its look, whatever the scrolling says.
    screen->scrollView()->setContentOffset({0, 0});
    // Waiting for the ring queue and then the loop ensures the scroll back to 0 was handled, not
    // merely queued.
    screen->ringQueue()->waitUntilIdle();
    runUntilIdle();
    EXPECT_DOUBLE_EQ(tile->transform().a, 0.9);
    advance(500ms);
    EXPECT_FALSE(tile->animate());
    // A tile beyond the outer rectangle is left as it was.
    EXPECT_EQ(far->transform(), farTransform);
    // Once its animation is over, the tile follows the scrolling again.
    screen->scrollView()->setContentOffset({5, 5});
    screen->ringQueue()->waitUntilIdle();
    runUntilIdle();
    advance(500ms);
    screen->scrollView()->setContentOffset({0, 0});
    ASSERT_TRUE(runUntil([&] { return std::abs(tile->transform().a - 1.0) < 1e-9; }));
    // Back at the origin the tile is in the inner ring again: full size and no blur.
    EXPECT_DOUBLE_EQ(tile->effectView()->alpha(), 0);
}

TEST_F(SixPrismSearchTest, ATappedTileOpensItsAreasShows) {
    open();
    search("山景01");
    advance(300ms);
    ASSERT_TRUE(runUntil([&] { return screen->sixPrismAry().size() == 1; }));
    kit::TouchInjector::tap(*screen->sixPrismAry()[0]);
    advance(kit::ViewController::transitionDuration);
    auto shows = std::dynamic_pointer_cast<IWScenicShowsViewController>(top());
    ASSERT_TRUE(shows);
    EXPECT_EQ(shows->scenicId(), 513);
    EXPECT_EQ(shows->scenicName(), "山景01");
}

}  // namespace
}  // namespace jvtest
