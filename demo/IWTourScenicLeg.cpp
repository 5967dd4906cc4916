/*
 * The tour leg drives the scenic screens as a person would: from the feed's first row it opens
 * that area's shows screen, visits its second tab and scrolls that tab to its end, then goes back,
 * opens the feed's search, searches for the same area's name and opens the tile found. Each step
 * taps or types, then waits in ctx.reach until a predicate built from the helpers above it holds.
 * The helpers look at one tab by index and answer false or zero for an index past the screen's
 * water streams. The leg must start with the feed on top of the root navigation, and on success it
 * leaves the feed there again.
 */
#include <memory>
#include <string>

#include "app/IWDefaultLoadingView.h"
#include "demo/IWTourLegs.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "places/IWScenicShowsTableViewCell.h"
#include "places/IWScenicShowsViewController.h"
#include "places/IWScenicSixPrismSearchViewController.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"

namespace {

// A tab is idle when neither its pull-to-refresh header nor its load-more footer is refreshing;
// checking the index first keeps a tab that does not exist from being read out of range.
bool tabIdle(const IWScenicShowsViewController& screen, size_t tab) {
    if (tab >= screen.waterStreams().size()) return false;
    auto scroll = screen.waterStreams()[tab]->scrollView();
    return !kit::RefreshHeader::of(*scroll)->isRefreshing() &&
           !kit::AutoRefreshFooter::of(*scroll)->isRefreshing();
}

size_t shows(const IWScenicShowsViewController& screen, size_t tab) {
    if (tab >= screen.waterStreams().size()) return 0;
    return static_cast<size_t>(screen.waterStreams()[tab]->elementCount());
}

// Only visible cells that are scenic show cards are checked, other cells are skipped, and a tab
// with no visible cells counts as shown.
bool coversShown(const IWScenicShowsViewController& screen, size_t tab) {
    if (tab >= screen.waterStreams().size()) return false;
    for (const auto& [index, cell] : screen.waterStreams()[tab]->visibleViewDictionary()) {
        auto card = std::dynamic_pointer_cast<IWScenicShowsTableViewCell>(cell);
        if (card && !card->coverImageView()->image()) return false;
    }
    return true;
}

// The screen has settled: its loading view has faded out and left, so taps reach the screen.
bool settled(kit::ViewController& screen) {
    // Only the screen view's direct subviews are searched for a loading view.
    for (const auto& sub : screen.view()->subviews())
        if (std::dynamic_pointer_cast<IWDefaultLoadingView>(sub)) return false;
    return true;
}

// Back to the previous screen the way a person goes: the bar's back button.
bool goBack(IWTourContext& ctx, const std::shared_ptr<kit::ViewController>& to) {
    auto nav = IWTourRootNavigation(ctx);
    // False when there is no root navigation, the back tap is refused, or the expected screen is
    // not on top within the step timeout.
    if (!nav || !nav->navigationBar()->tapBackButton()) return false;
    return ctx.loop->runUntil([&] { return nav->topViewController() == to; }, ctx.stepTimeout);
}

}  // namespace

bool IWTourScenicLeg(IWTourContext& ctx) {
    auto nav = IWTourRootNavigation(ctx);
    auto feed =
        nav ? std::dynamic_pointer_cast<IWIndexViewController>(nav->topViewController()) : nullptr;
    if (!feed) return ctx.fail("the scenic leg starts on the feed, which is not in front");
    if (feed->dataAry().empty()) return ctx.fail("the feed has no rows to open an area from");

    auto table = feed->tableView();
    // Row 0 is scrolled to the top without animation first, so that cellForRow has a cell in view
    // to hand back.
    table->scrollToRow({0, 0}, kit::TableViewScrollPosition::top, false);
    auto row = std::dynamic_pointer_cast<IWIndexTableViewCell>(table->cellForRow({0, 0}));
    if (!row) return ctx.fail("the feed's first row is not in view");
    // The area's name is kept before the tap because the search step types it later; a row without
    // a scenic name gives an empty string.
    const std::string area = feed->dataAry()[0].scenic_name.value_or("");
    kit::TouchInjector::tap(*row->scenicButton());
    std::shared_ptr<IWScenicShowsViewController> screen;
    // The screen is assigned inside the predicate, so after reach succeeds it holds the top
    // controller that passed the checks.
    if (!ctx.reach("the first row's scenic button: the shows of " + area, [&] {
            screen =
                std::dynamic_pointer_cast<IWScenicShowsViewController>(nav->topViewController());
            return screen && shows(*screen, 0) > 0 && tabIdle(*screen, 0) &&
                   coversShown(*screen, 0) && settled(*screen);
        }))
        return false;
    // The second tab is tapped next, so fewer than two title buttons ends the leg here.
    if (screen->titleButtons().size() < 2) return ctx.fail("the area has a single tab");

    kit::TouchInjector::tap(*screen->titleButtons()[1]);
    if (!ctx.reach("the second tab, loaded on its first visit", [&] {
            return shows(*screen, 1) > 0 && tabIdle(*screen, 1) && coversShown(*screen, 1);
        }))
        return false;

    // The first page's count is the baseline: if the tab held 10 shows, the step passes at 11 or
    // more, or when the footer reports no more data.
    const size_t firstPage = shows(*screen, 1);
    auto scroll = screen->waterStreams()[1]->scrollView();
    // Dragging to the largest content offset is what brings the auto-refresh footer into play.
    scroll->drag(scroll->maxContentOffset());
    if (!ctx.reach("scrolled to the tab's end: its next page, or the end of the list", [&] {
            auto footer = kit::AutoRefreshFooter::of(*scroll);
            return tabIdle(*screen, 1) && (shows(*screen, 1) > firstPage ||
                                           footer->state() == kit::RefreshState::noMoreData);
        }))
        return false;

    if (!goBack(ctx, feed)) return ctx.fail("the back button did not return to the feed");
    kit::TouchInjector::tap(*feed->searchButton());
    std::shared_ptr<IWScenicSixPrismSearchViewController> search;
    if (!ctx.reach("the feed's search: every area in the honeycomb", [&] {
            search = std::dynamic_pointer_cast<IWScenicSixPrismSearchViewController>(
                nav->topViewController());
            // An empty tile list keeps the step waiting, as does any tile whose image has not come
            // yet.
            if (!search || search->sixPrismAry().empty()) return false;
            for (const auto& tile : search->sixPrismAry())
                if (!tile->imageView()->image()) return false;
            return true;
        }))
        return false;

    // A person types a name and presses the keyboard's search key; the old tiles shrink away
    // first, then the answer's tiles come.
    search->searchBar()->typeText(area);
    search->searchBar()->pressSearchKey();
    // Exactly one tile is required, so while the old tiles are still there the step keeps waiting;
    // the tile's label must equal the area's name and its image must be loaded.
    if (!ctx.reach("searched for \"" + area + "\"", [&] {
            const auto& tiles = search->sixPrismAry();
            return tiles.size() == 1 && tiles[0]->label()->text() == area &&
                   tiles[0]->imageView()->image();
        }))
        return false;

    kit::TouchInjector::tap(*search->sixPrismAry()[0]);
    if (!ctx.reach("the tile opens its area", [&] {
            auto opened =
                std::dynamic_pointer_cast<IWScenicShowsViewController>(nav->topViewController());
            // The opened screen must be a different controller from the one opened from the feed.
            return opened && opened != screen && shows(*opened, 0) > 0 && tabIdle(*opened, 0) &&
                   settled(*opened);
        }))
        return false;
    // The tour goes on from the feed.
    if (!goBack(ctx, search) || !goBack(ctx, feed))
        return ctx.fail("the back button did not return to the feed");
    return true;
}
