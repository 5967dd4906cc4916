/*
 * Drives a refresh header and an auto-loading footer on a scroll view and on a table, checking
 * their frames, the insets they add, their state changes and when their actions run.
 * beginRefreshing queues each action, and the action runs only on runUntilIdle, so a test can end
 * a refresh before its turn and see the action dropped. The header sits above the content and
 * refreshes when dragged past its height and let go. The footer sits below the content and starts
 * a load once the scroll shows its last point, unless the header is refreshing or the list is
 * marked as ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"

namespace {

using kit::AutoRefreshFooter;
using kit::Point;
using kit::Rect;
using kit::RefreshHeader;
using kit::RefreshState;
using kit::ScrollView;

// With 500 points of content in a 200-point view, the resting offsets run from 0 to 300. The
// counters are bumped by the actions the tests attach, which capture the fixture by reference.
class RefreshControlTest : public kit::testing::AppTest {
protected:
    // A 320 x 200 view over 500 points of content (rows, say, 10 x 50).
    void SetUp() override {
        AppTest::SetUp();
        scroll = std::make_shared<ScrollView>(Rect{0, 0, 320, 200});
        scroll->setContentSize({320, 500});
    }

    std::shared_ptr<ScrollView> scroll;
    int refreshes = 0;
    int loads = 0;
};

TEST_F(RefreshControlTest, BeginRefreshingShowsTheHeaderAndRunsTheActionOnTheNextTurn) {
    // Attaching puts the header just above the content, with its bottom edge at y 0 and a height
    // of 54. It also registers the header so that RefreshHeader::of finds it on the same scroll
    // view.
    auto header = RefreshHeader::attach(*scroll, [&] { ++refreshes; });
    EXPECT_EQ(header->frame(), (Rect{0, -54, 320, 54}));
    EXPECT_EQ(RefreshHeader::of(*scroll), header);
    // Starting far from the top shows that beginRefreshing scrolls up by itself.
    scroll->setContentOffset({0, 300});

    header->beginRefreshing();
    EXPECT_EQ(header->state(), RefreshState::refreshing);
    EXPECT_EQ(scroll->contentInset().top, 54);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -54}));  // scrolled up to show it
    // The action is queued, not run inside beginRefreshing.
    EXPECT_EQ(refreshes, 0);
    header->beginRefreshing();  // already refreshing: no second run
    runUntilIdle();
    EXPECT_EQ(refreshes, 1);

    // Ending gives back the 54 points of top inset and returns the view to offset 0.
    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::idle);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));

    // Ended before its turn came, the refresh never runs its action.
    header->beginRefreshing();
    header->endRefreshing();
    runUntilIdle();
    EXPECT_EQ(refreshes, 1);

    // A header put on in its place gives back nothing it did not take.
    header->beginRefreshing();
    // The first header is refreshing with its inset when this one replaces it. The old header
    // leaves the view and its queued action never runs, and attaching alone does not start the new
    // header, so the count stays at 1 rather than 11.
    auto second = RefreshHeader::attach(*scroll, [&] { refreshes += 10; });
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(header->superview(), nullptr);
    runUntilIdle();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(RefreshControlTest, PullingPastTheHeaderAndLettingGoRefreshes) {
    // The header's state as the delegate sees it while the finger moves.
    struct Watcher : kit::ScrollViewDelegate {
        std::shared_ptr<RefreshHeader> header;
        std::vector<std::string> seen;
        // Each scroll event appends one state name, so a drag records two: one while pulled and
        // one after the finger lifts.
        void didScroll(ScrollView&) override {
            seen.push_back(kit::refreshStateName(header->state()));
        }
    };
    auto header = RefreshHeader::attach(*scroll, [&] { ++refreshes; });
    auto watcher = std::make_shared<Watcher>();
    watcher->header = header;
    scroll->setDelegate(watcher);
    struct Case {
        const char* name;
        double pullTo;
        bool withVelocity;
        std::vector<std::string> seen;
        RefreshState after;
        double restingOffset;
    };
    // The trigger is strictly beyond the header's height. A pull to -54 leaves the header idle,
    // while -70 or -90 puts it in pulling during the drag and in refreshing after release, held at
    // -54 by the top inset.
    const Case cases[] = {
        {"a short pull springs back", -40, true, {"idle", "idle"}, RefreshState::idle, 0},
        {"exactly the header's height is not past it",
         -54,
         true,
         {"idle", "idle"},
         RefreshState::idle,
         0},
        // Let go past the header: it stays in view while refreshing.
        {"past the header", -70, true, {"pulling", "refreshing"}, RefreshState::refreshing, -54},
        {"a plain drag past the header",
         -90,
         false,
         {"pulling", "refreshing"},
         RefreshState::refreshing,
         -54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts idle, at the top and with an empty record, so a refresh left by the
        // previous case does not leak into it.
        refreshes = 0;
        header->endRefreshing();
        scroll->setContentOffset({0, 0});
        watcher->seen.clear();
        if (c.withVelocity) {
            // A zero velocity is passed explicitly here; the else branch uses the drag overload
            // that takes none, and that case still refreshes.
            scroll->drag({0, c.pullTo}, {0, 0});
        } else {
            scroll->drag({0, c.pullTo});
        }
        EXPECT_EQ(watcher->seen, c.seen);
        EXPECT_EQ(header->state(), c.after);
        EXPECT_EQ(scroll->contentOffset().y, c.restingOffset);
        runUntilIdle();
        // Only the cases that end refreshing run the action, once, on the next turn.
        EXPECT_EQ(refreshes, c.after == RefreshState::refreshing ? 1 : 0);
    }
    // Scrolling without a finger never pulls.
    header->endRefreshing();
    scroll->setContentOffset({0, -100});
    EXPECT_EQ(header->state(), RefreshState::idle);
}

TEST_F(RefreshControlTest, FooterLoadsWhenScrolledToItWholeAndFollowsItsStates) {
    // The footer is laid at the bottom of the content, y 500 and 44 high, and its height is added
    // to the bottom inset so it can be scrolled fully into view.
    auto footer = AutoRefreshFooter::attach(*scroll, [&] { ++loads; });
    EXPECT_EQ(scroll->contentInset().bottom, 44);
    EXPECT_EQ(footer->frame(), (Rect{0, 500, 320, 44}));
    EXPECT_EQ(AutoRefreshFooter::of(*scroll), footer);

    scroll->setContentOffset({0, 343});  // the footer's last point is still out of view
    EXPECT_EQ(footer->state(), RefreshState::idle);
    // The footer's bottom is 500 + 44 = 544 and the view is 200 high, so 344 is the first offset
    // whose visible bottom reaches it; 343 stops one point short.
    scroll->setContentOffset({0, 344});
    EXPECT_EQ(footer->state(), RefreshState::refreshing);
    EXPECT_EQ(loads, 0);
    runUntilIdle();
    EXPECT_EQ(loads, 1);
    // Scrolling away and back makes a fresh arrival at the footer, so only the running load keeps
    // a second one from starting.
    scroll->setContentOffset({0, 300});
    scroll->setContentOffset({0, 344});  // a load is running: no second start
    runUntilIdle();
    EXPECT_EQ(loads, 1);

    // More content moves the footer down; scrolling to it again loads again.
    footer->endRefreshing();
    // The frame follows the new content size at once. At 700 the visible bottom, 900, is already
    // past the footer's last point at 844, so the drag loads again.
    scroll->setContentSize({320, 800});
    EXPECT_EQ(footer->frame(), (Rect{0, 800, 320, 44}));
    scroll->drag({0, 700}, {0, 1});
    runUntilIdle();
    EXPECT_EQ(loads, 2);

    // Each case calls one or two footer methods through member pointers on a footer that is
    // refreshing; a null second pointer means a single call.
    struct Case {
        const char* name;
        void (AutoRefreshFooter::*first)();
        void (AutoRefreshFooter::*second)();
        RefreshState want;
    };
    using F = AutoRefreshFooter;
    const Case cases[] = {
        {"end of a load", &F::endRefreshing, nullptr, RefreshState::idle},
        {"the list has ended", &F::endRefreshingWithNoMoreData, nullptr, RefreshState::noMoreData},
        {"ending a load keeps the end of the list", &F::endRefreshingWithNoMoreData,
         &F::endRefreshing, RefreshState::noMoreData},
        {"reset after the end", &F::endRefreshingWithNoMoreData, &F::resetNoMoreData,
         RefreshState::idle},
        {"reset leaves a running load alone", &F::resetNoMoreData, nullptr,
         RefreshState::refreshing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ending with no more data and then resetting clears any end-of-list state left by the
        // previous case, so beginRefreshing can start again; the assert guards that start.
        footer->endRefreshingWithNoMoreData();
        footer->resetNoMoreData();
        footer->beginRefreshing();
        ASSERT_EQ(footer->state(), RefreshState::refreshing);
        ((*footer).*c.first)();
        if (c.second) ((*footer).*c.second)();
        EXPECT_EQ(footer->state(), c.want);
    }

    // At the end of the list scrolling to the footer loads nothing until it is reset.
    footer->endRefreshingWithNoMoreData();
    // Draining the queue here runs any action still queued by the loop's beginRefreshing calls
    // before the count is zeroed.
    runUntilIdle();
    loads = 0;
    // 644 is 800 + 44 - 200, the first offset that shows the whole footer; going to 0 first makes
    // it a fresh arrival.
    scroll->setContentOffset({0, 0});
    scroll->setContentOffset({0, 644});
    runUntilIdle();
    EXPECT_EQ(loads, 0);
    footer->resetNoMoreData();
    // At 600 the footer's bottom is still out of view, so the move to 644 reaches it again, this
    // time after the reset.
    scroll->setContentOffset({0, 600});
    scroll->setContentOffset({0, 644});
    runUntilIdle();
    EXPECT_EQ(loads, 1);
}

TEST_F(RefreshControlTest, FooterWaitsWhileTheHeaderRefreshes) {
    auto header = RefreshHeader::attach(*scroll, [&] { ++refreshes; });
    auto footer = AutoRefreshFooter::attach(*scroll, [&] { ++loads; });
    // The header's queued action runs at the next runUntilIdle but never ends the refresh. The
    // header therefore stays refreshing while the footer comes fully into view at 344, and the
    // footer stays idle.
    header->beginRefreshing();
    scroll->setContentOffset({0, 344});
    runUntilIdle();
    EXPECT_EQ(footer->state(), RefreshState::idle);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(refreshes, 1);

    header->endRefreshing();
    // Once the header has ended, leaving 344 and returning to it starts the footer's load.
    scroll->setContentOffset({0, 300});
    scroll->setContentOffset({0, 344});
    runUntilIdle();
    EXPECT_EQ(loads, 1);
}

TEST_F(RefreshControlTest, FooterOverEmptyOrShortContent) {
    auto footer = AutoRefreshFooter::attach(*scroll, [&] { ++loads; });
    struct Case {
        const char* name;
        double contentHeight;
        Point dragTo;
        bool loads;
    };
    // With no content the footer sits at y 0, and neither empty case loads. With 120 points of
    // content the footer is already inside the 200-point view at offset 0, and it loads on an
    // upward drag but not on a downward pull.
    const Case cases[] = {
        {"no content, scrolled", 0, {0, 300}, false},
        {"no content, dragged up", 0, {0, 40}, false},
        {"short content, pulled down", 120, {0, -30}, false},
        {"short content, dragged up", 120, {0, 40}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loads = 0;
        footer->endRefreshing();
        // Resetting the offset before changing the content size moves the footer before the drag
        // begins.
        scroll->setContentOffset({0, 0});
        scroll->setContentSize({320, c.contentHeight});
        scroll->drag(c.dragTo);
        runUntilIdle();
        EXPECT_EQ(loads, c.loads ? 1 : 0);
    }
    // Detaching takes back the bottom inset and unregisters the footer.
    footer->detach();
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    EXPECT_EQ(AutoRefreshFooter::of(*scroll), nullptr);
}

// A feed's cycle on a table: refresh fills a page, scrolling to the end loads the next.
TEST_F(RefreshControlTest, OnATableRefreshThenLoadMore) {
    // A data source whose row count the refresh and load actions set; every row uses the table's
    // 50-point height.
    struct Feed : kit::TableViewDataSource {
        size_t count = 0;
        size_t numberOfRows(kit::TableView&, size_t) override { return count; }
        std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& table,
                                                       const kit::IndexPath& ip) override {
            auto cell = table.dequeueReusableCell("feed");
            cell->textLabel()->setText("show " + std::to_string(ip.row));
            return cell;
        }
    };
    auto table = std::make_shared<kit::TableView>(Rect{0, 0, 320, 200});
    table->setRowHeight(50);
    table->registerCellClass<kit::TableViewCell>("feed");
    auto feed = std::make_shared<Feed>();
    table->setDataSource(feed);
    std::shared_ptr<RefreshHeader> header;
    std::shared_ptr<AutoRefreshFooter> footer;
    // Both actions refill the rows, reload, and end their own refresh inside the action, so each
    // finishes within one runUntilIdle. The pointers are declared first so the lambdas can capture
    // them.
    header = RefreshHeader::attach(*table, [&] {
        ++refreshes;
        feed->count = 10;
        table->reloadData();
        header->endRefreshing();
    });
    footer = AutoRefreshFooter::attach(*table, [&] {
        ++loads;
        feed->count += 10;
        table->reloadData();
        footer->endRefreshing();
    });
    header->beginRefreshing();
    // Layout runs before describe so that the tree lists the header with its frame and state.
    table->layoutIfNeeded();
    EXPECT_NE(kit::describe(*table).find("RefreshHeader (0,-54,320,54) state=refreshing"),
              std::string::npos);
    runUntilIdle();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(loads, 0);
    // Once the action has ended the refresh, the inset is gone and the offset is back at 0. Ten
    // rows of 50 make the content 500 high and put the footer at y 500.
    EXPECT_EQ(table->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(table->contentSize().height, 500);
    EXPECT_EQ(footer->frame(), (Rect{0, 500, 320, 44}));

    // Dragging to 344 shows the footer's last point, and the load adds ten rows, moving the footer
    // to 1000. The offset stays at 344, where rows 6 to 10 are in view, and row 9, at 450 to 500,
    // is among them.
    table->drag({0, 344}, {0, 0.5});
    runUntilIdle();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(table->numberOfRows(0), 20u);
    EXPECT_EQ(footer->frame(), (Rect{0, 1000, 320, 44}));
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (kit::IndexPath{0, 6}));
    std::string tree = kit::describe(*table);
    EXPECT_NE(tree.find("TableView (0,0,320,200) rows=20 offset=(0,344)"), std::string::npos)
        << tree;
    EXPECT_NE(tree.find("text=\"show 9\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("AutoRefreshFooter (0,1000,320,44) state=idle"), std::string::npos) << tree;
}

}  // namespace
