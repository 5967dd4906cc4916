/*
 * Tests the footprint screen reached from a show's detail: its loading HUD, the time line sliding
 * in over a veil, the map and its bottom panel, playback of a chosen stop's video over the map,
 * and the owner's edit item and failure messages. FootPrintTest builds on ShowDetailTest.
 * openFootprint taps the detail's footprint view and waits for the push; waitForAnswer then waits
 * for the request, then for pin clustering, then for the panel animation, before tests inspect the
 * layout. Videos are played to their end on the manual clock through playOnUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "account/IWUC.h"
#include "kit/media/PlayerItem.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/VisualEffectView.h"
#include "kit/ui/Window.h"
#include "places/IWFootPrintViewController.h"
#include "places/IWTimeLineCell.h"
#include "player/IWPlayer.h"
#include "tests/app/shows/ShowDetailFixture.h"
#include "tests/app/shows/ShowPaths.h"
#include "tests/support/PlayOn.h"
#include "tests/support/SignIn.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

class FootPrintTest : public ShowDetailTest {
protected:
    // The feed's first show (on the demo's long trip), its detail, then its footprint.
    std::shared_ptr<IWFootPrintViewController> openFootprint() {
        auto detail = openRow(0);
        if (!detail) return nullptr;
        EXPECT_TRUE(detail->engine()->jorvShowDetail()->travels_id);
        kit::TouchInjector::tap(*kit::findView(*detail->view(), "footprint"));
        advance(kit::ViewController::transitionDuration);
        auto screen =
            std::dynamic_pointer_cast<IWFootPrintViewController>(nav()->topViewController());
        // Returns null when something else was pushed, so each caller asserts on the result before
        // using it.
        EXPECT_TRUE(screen) << "the footprint was not pushed";
        return screen;
    }
    void waitForAnswer(IWFootPrintViewController& screen) {
        // The waits run in order (the answer, then clustering of the first pins, then the panel's
        // animation time), and only after all three is the layout final.
        waitUntil([&] { return !screen.isRequestOutstanding(); }, "the footprint's answer");
        waitUntil([&] { return !screen.mapBackView()->isClustering(); }, "the first pins");
        advance(kit::Duration(IWFootPrintViewController::kPanelAnimation));
    }
    // Counts only the window's direct subviews whose type name matches, since the time line and
    // the veil are added to the window rather than to the screen.
    size_t windowViewsOf(const std::string& type) const {
        size_t n = 0;
        for (const auto& v : delegate->window()->subviews())
            n += v->typeName() == type;
        return n;
    }
    // Every user signed in by these tests shares the same password.
    void signInAs(const std::string& username) { signIn(username, "jorvista"); }
};

TEST_F(FootPrintTest, OpensFromTheShowWithItsTimeLinePanelAndMap) {
    launchWithShows(30);
    // The answer is held back a little, so that the push's own frames cannot outrun it on
    // loopback and the screen is seen while its request is out.
    jvpeer::PeerScript slow;
    slow.delaySeconds = 0.5;
    slow.times = 1;
    peer->script(kTravelPath, slow);
    auto screen = openFootprint();
    ASSERT_TRUE(screen);
    // Checked while the 0.5 s delay still holds the answer back.
    ASSERT_TRUE(screen->isRequestOutstanding());
    ASSERT_TRUE(screen->loading()) << "the loading HUD shows while the request is out";
    EXPECT_TRUE(screen->loading()->isShowing());
    EXPECT_EQ(screen->navigationItem().title(), "足迹详情");
    waitForAnswer(*screen);
    EXPECT_FALSE(screen->loading());
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*screen->contentView()).empty());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()) << "nobody is signed in";

    const auto answer = peer->requestsTo(kTravelPath);
    ASSERT_EQ(answer.size(), 1u);
    auto timeLine = screen->timeLineView();
    const auto& stops = timeLine->dataModels();
    // The long trip has at least 24 stops, and the map's data source must hold exactly as many as
    // the time line.
    ASSERT_GE(stops.size(), 24u);
    EXPECT_EQ(screen->mapBackView()->dataSource().size(), stops.size());

    // The time line, numbered from 1, slides in from the right over a veil.
    const double w = kit::Screen::main().bounds().width();
    // Before it opens, the time line waits just off screen, at an x equal to the screen width.
    EXPECT_EQ(timeLine->frame().origin.x, w);
    EXPECT_EQ(windowViewsOf("IWTimeLineView"), 1u);
    kit::TouchInjector::tap(*screen->timeLineButton());
    advance(kit::Duration(IWFootPrintViewController::kTimeLineAnimation));
    // Once open, it covers the right two thirds of the screen: on a 375-point screen, x is 125.
    EXPECT_DOUBLE_EQ(timeLine->frame().origin.x, w / 3);
    EXPECT_EQ(screen->effectView()->frame(), delegate->window()->bounds());
    auto table = timeLine->tableView();
    ASSERT_EQ(table->numberOfRows(0), stops.size());
    for (size_t row : {size_t{0}, size_t{1}, size_t{2}}) {
        auto cell = std::dynamic_pointer_cast<IWTimeLineCell>(table->cellForRow({0, row}));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->noLabel()->text(), std::to_string(row + 1));
        // The time label is travel_time followed by a single space.
        EXPECT_EQ(cell->timeLabel()->text(), *stops[row].travel_time + " ");
        EXPECT_EQ(cell->placeLabel()->text(), stops[row].scenic_name);
    }
    // Choosing the third stop closes the line and shows that stop at zoom level 15.
    table->tapRow({0, 2});
    advance(kit::Duration(IWFootPrintViewController::kTimeLineAnimation));
    EXPECT_EQ(timeLine->frame().origin.x, w);
    // Closing shrinks the veil to the rect {-1, -1, 0, 0} instead of removing it; it leaves the
    // window only when the screen is left.
    EXPECT_EQ(screen->effectView()->frame(), (kit::Rect{-1, -1, 0, 0}));
    auto map = screen->mapBackView()->mapView();
    EXPECT_FLOAT_EQ(map->zoomLevel(), 15);
    EXPECT_NEAR(map->centerCoordinate().latitude, *stops[2].lat, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().longitude, *stops[2].lng, 1e-9);

    // The panel shows the first stop: its day, its place, its description and three pictures,
    // and sits under the map at the bottom of the screen.
    auto panel = screen->singleDetailView();
    const auto& first = stops.front();
    // The day is the part of travel_time before its first space. The date label pads it with two
    // spaces before and one after, and the place label pads the name with two spaces before.
    const std::string day = first.travel_time->substr(0, first.travel_time->find(' '));
    EXPECT_EQ(panel->videoTimeLabel()->text(), "  " + day + " ");
    EXPECT_EQ(panel->videoLocationLabel()->text(), "  " + *first.scenic_name);
    EXPECT_EQ(panel->introLabel()->text(), first.travel_intro);
    const double introHeight = panel->introLabel()->frame().height();
    EXPECT_GT(introHeight, 0);
    // The panel's height is the intro's height plus 44 and 120: an intro 60 points tall gives a
    // panel 224 points tall.
    EXPECT_DOUBLE_EQ(panel->frame().height(), introHeight + 44 + 120);
    // Converting to nullptr gives window coordinates; the panel's bottom must meet the screen's
    // bottom, and the map must end where the panel starts.
    kit::Rect onScreen = panel->convertRectTo(panel->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(onScreen.maxY(), kit::Screen::main().bounds().height());
    EXPECT_DOUBLE_EQ(screen->mapBackView()->frame().maxY(), panel->frame().minY());
    EXPECT_EQ(panel->introImageBackView()->subviews().size(), 3u);

    // Leaving takes the time line and the veil off the window.
    EXPECT_EQ(windowViewsOf("VisualEffectView"), 1u);
    ASSERT_TRUE(screen->navigationItem().leftBarButtonItem()->tap());
    advance(kit::ViewController::transitionDuration);
    EXPECT_NE(nav()->topViewController(), screen);
    EXPECT_EQ(windowViewsOf("IWTimeLineView"), 0u);
    EXPECT_EQ(windowViewsOf("VisualEffectView"), 0u);
    // Leaving the screen also clears the time line's delegate.
    EXPECT_FALSE(timeLine->delegate());
}

TEST_F(FootPrintTest, AChosenStopPlaysOverTheMapUntilItEnds) {
    launchWithShows(30);
    auto screen = openFootprint();
    ASSERT_TRUE(screen);
    waitForAnswer(*screen);
    auto mapView = screen->mapBackView();
    auto map = mapView->mapView();
    const auto first = mapView->dataSource().front();

    // The pin of the first stop sits where the map was centred.
    std::shared_ptr<IWClusterAnnotation> pin;
    // The first stop's pin is the cluster annotation that has a model with the same travel_intro.
    for (const auto& a : map->annotations()) {
        auto c = std::dynamic_pointer_cast<IWClusterAnnotation>(a);
        for (const auto& m : c->models())
            if (m->travel_intro == first.travel_intro) pin = c;
    }
    ASSERT_TRUE(pin);
    auto pinView = map->viewForAnnotation(*pin);
    ASSERT_TRUE(pinView);
    kit::TouchInjector::tap(*pinView);
    advance(kit::MapView::kAnimationDuration);
    const auto& covers = mapView->nailScrollView()->subviews();
    // Tapping a pin lays out one cover per model in its cluster; chosen is the first stop's index
    // among them.
    ASSERT_EQ(covers.size(), pin->models().size());
    size_t chosen = 0;
    while (pin->models()[chosen]->travel_intro != first.travel_intro)
        ++chosen;
    // The tap lands 20,8 points inside the chosen cover, converted to window coordinates and sent
    // through the window, so hit testing picks the view.
    kit::TouchInjector::tap(*delegate->window(), covers[chosen]->convertPointTo({20, 8}, nullptr));

    auto player = screen->iwPlayer();
    ASSERT_TRUE(player) << "no player for the chosen stop";
    ASSERT_TRUE(player->url());
    // The player's URL must contain the video's file name, which is the part of video after its
    // last slash.
    EXPECT_NE(
        player->url()->absoluteString().find(first.video->substr(first.video->rfind('/') + 1)),
        std::string::npos);
    EXPECT_EQ(screen->iwPlayerBackView()->superview(), screen->contentView());
    // The dismiss button is placed on the player itself.
    EXPECT_EQ(screen->dismissButton()->superview(), player);
    EXPECT_FALSE(screen->playIcon()->isHidden());
    waitUntil(
        [&] {
            auto item = player->avPlayerItem();
            return item && item->status() == kit::PlayerItem::Status::readyToPlay;
        },
        "the stop's video did not become ready");
    // The first tap on a player never started pauses it, the second plays it.
    kit::TouchInjector::tap(*player);
    EXPECT_EQ(player->state(), IWPlayer::kStatePaused);
    EXPECT_FALSE(screen->playIcon()->isHidden());
    kit::TouchInjector::tap(*player);
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);
    advance(250ms);  // the play sign goes with the next progress notice
    EXPECT_TRUE(screen->playIcon()->isHidden());
    EXPECT_TRUE(screen->iwPlayer());
    // Watched to its end, the video leaves with its player and the map takes touches again.
    ASSERT_TRUE(playOnUntil(
        [&] {
            auto playing = screen->iwPlayer();
            return playing ? playing->avPlayerItem() : nullptr;
        },
        [&] { return !screen->iwPlayer(); }))
        << "the video did not play to its end";
    EXPECT_FALSE(screen->iwPlayerBackView()->superview());

    // Another stop, closed with its button before it ends.
    kit::TouchInjector::tap(*delegate->window(), covers[chosen]->convertPointTo({20, 8}, nullptr));
    ASSERT_TRUE(screen->iwPlayer());
    kit::TouchInjector::tap(*screen->dismissButton());
    EXPECT_FALSE(screen->iwPlayer());
    EXPECT_FALSE(screen->iwPlayerBackView()->superview());
}

TEST_F(FootPrintTest, AStopWhoseVideoCannotBeLoadedSaysSoAndLeavesTheMap) {
    launchWithShows(30);
    auto screen = openFootprint();
    ASSERT_TRUE(screen);
    waitForAnswer(*screen);
    auto mapView = screen->mapBackView();
    auto map = mapView->mapView();
    const auto first = mapView->dataSource().front();
    ASSERT_TRUE(first.video);
    jvpeer::PeerScript gone;
    // Scripts a 404 answer with an HTML body on the stop's video path, so the player's item cannot
    // load.
    gone.status = 404;
    gone.body = "<html><body>404 Not Found</body></html>";
    gone.contentType = "text/html";
    peer->script("media/private/" + *first.video, gone);

    std::shared_ptr<IWClusterAnnotation> pin;
    for (const auto& a : map->annotations()) {
        auto c = std::dynamic_pointer_cast<IWClusterAnnotation>(a);
        for (const auto& m : c->models())
            if (m->travel_intro == first.travel_intro) pin = c;
    }
    ASSERT_TRUE(pin);
    kit::TouchInjector::tap(*map->viewForAnnotation(*pin));
    advance(kit::MapView::kAnimationDuration);
    const auto& covers = mapView->nailScrollView()->subviews();
    size_t chosen = 0;
    while (pin->models()[chosen]->travel_intro != first.travel_intro)
        ++chosen;
    kit::TouchInjector::tap(*delegate->window(), covers[chosen]->convertPointTo({20, 8}, nullptr));
    auto player = screen->iwPlayer();
    ASSERT_TRUE(player);
    waitUntil([&] { return !screen->iwPlayer(); }, "the failed video's player to leave");
    // The local shared pointer keeps the player after the screen lets it go, so its stopped state
    // can still be read.
    EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
    EXPECT_FALSE(screen->iwPlayerBackView()->superview());
    auto huds = kit::ProgressHUD::hudsIn(*screen->contentView());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0]->labelText(), IWFootPrintViewController::kNoVideoText);
}

TEST_F(FootPrintTest, TheOwnerSeesAnEditItemAndFailuresShowAMessage) {
    launchWithShows(30);
    signInAs("xihuyu");  // the long trip's traveller
    auto screen = openFootprint();
    ASSERT_TRUE(screen);
    waitForAnswer(*screen);
    auto edit = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->tap()) << "it does nothing yet, but answers";
    screen->navigationItem().leftBarButtonItem()->tap();
    advance(kit::ViewController::transitionDuration);

    struct Case {
        const char* name;
        std::optional<std::string> id;
        int64_t type;
        bool asks;
    };
    // An id that is not empty asks the peer whatever its type is; a missing or empty id asks for
    // nothing.
    const Case cases[] = {
        {"an unknown travel", "999999", 0, true},
        {"a show that is not there", "424242", 1, true},
        {"no identifier", std::nullopt, 0, false},
        {"an empty one", "", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the peer's log lets the cases that ask for nothing see only their own traffic.
        peer->clearRequests();
        auto footprint = std::make_shared<IWFootPrintViewController>();
        footprint->getFootMarkNeedId(c.id, c.type);
        // The answer may come before the screen is built; it waits for the view.
        if (c.asks) {
            waitUntil([&] { return !footprint->isRequestOutstanding(); }, "the answer");
        }
        nav()->push(footprint, false);
        runUntilIdle();
        EXPECT_FALSE(footprint->loading()) << "nothing outstanding, no loading HUD";
        auto huds = kit::ProgressHUD::hudsIn(*footprint->contentView());
        if (c.asks) {
            ASSERT_EQ(huds.size(), 1u);
            EXPECT_EQ(huds[0]->labelText(), "数据访问失败");
            EXPECT_EQ(huds[0]->mode(), kit::HUDMode::text);
            // Waiting out the failure's display time plus the HUD's own animation should leave no
            // HUD behind.
            advance(IWFootPrintViewController::kFailureShowTime +
                    kit::Duration(kit::ProgressHUD::animationDuration));
            EXPECT_TRUE(kit::ProgressHUD::hudsIn(*footprint->contentView()).empty());
        } else {
            EXPECT_TRUE(huds.empty());
            EXPECT_TRUE(peer->requestsTo(kTravelPath).empty());
            EXPECT_TRUE(peer->requestsTo("api/jorv/travels/footprint").empty());
        }
        // A failed or skipped load leaves no edit item and no pins on the map.
        EXPECT_FALSE(footprint->navigationItem().rightBarButtonItem());
        EXPECT_TRUE(footprint->mapBackView()->mapView()->annotations().empty());
        nav()->pop(false);
        runUntilIdle();
    }
}

}  // namespace
}  // namespace jvtest
