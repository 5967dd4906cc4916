/*
 * Walks the recommended feed from launch through its first page, a second page loaded at the end
 * of the table, and a pull to refresh, printing each step once the run loop reaches it. Each step
 * turns the loop until a condition holds: rows are in, and neither the header nor the footer is
 * refreshing. The header and footer checks, the cover check and the lookup of the feed at the
 * bottom of the root navigation are shared with the helpers other legs start from. IWTourReachFeed
 * and IWTourReachFeedFurtherDown bring the feed to the same loaded state without printing, and
 * IWTourFeedWithRows returns to it for legs that open a show.
 */
#include <algorithm>
#include <memory>
#include <string>

#include "demo/IWTourLegs.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Window.h"
#include "root/AppDelegate.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"

namespace {

// Null at each failed step: no window, a root that is not a navigation, an empty stack, or a
// bottom controller that is not the feed. It reads front(), the bottom of the stack, so a pushed
// screen does not hide the feed.
std::shared_ptr<IWIndexViewController> feedOf(const std::shared_ptr<kit::Window>& window) {
    if (!window) return nullptr;
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<IWIndexViewController>(nav->viewControllers().front());
}

// Both controls must exist; a table missing either is never idle, so a wait on it runs to its
// timeout.
bool idle(const IWIndexViewController& feed) {
    auto header = kit::RefreshHeader::of(*feed.tableView());
    auto footer = kit::AutoRefreshFooter::of(*feed.tableView());
    return header && !header->isRefreshing() && footer && !footer->isRefreshing();
}

// Only feed cells are checked; other cells pass, and with no visible cell the answer is true.
bool coversShown(const IWIndexViewController& feed) {
    for (const auto& cell : feed.tableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<IWIndexTableViewCell>(cell);
        if (row && !row->coverImageView()->image()) return false;
    }
    return true;
}

}  // namespace

bool IWTourFeedLeg(IWTourContext& ctx) {
    auto feed = feedOf(ctx.window);
    if (!feed) return ctx.fail("the first screen is not the recommended feed");
    auto& loop = *ctx.loop;
    // The feed's steps also say how many rows it holds and which page comes next.
    auto titled = [&](const std::string& title) {
        // The counts are read when the title is built, so a printed step shows them as they were
        // when its wait ended.
        return title + " (" + std::to_string(feed->dataAry().size()) + " rows, next page " +
               std::to_string(feed->page()) + ")";
    };
    auto reach = [&](const std::string& title, const std::function<bool()>& done,
                     const std::string& waitingFor) {
        // Once a picture check has failed, every later step returns false without waiting.
        if (ctx.pictureFailed) return false;
        // A false runUntil means the timeout passed; the step is reported with what it was still
        // waiting for.
        if (!loop.runUntil(done, ctx.stepTimeout)) return ctx.notReached(titled(title), waitingFor);
        ctx.print(titled(title));
        // The picture check can fail during the wait or the print, so success is read again after
        // them.
        return !ctx.pictureFailed;
    };

    ctx.print(titled("launch: the overlay over the feed, the first page on its way"));
    if (!reach(
            "first answer: the rows are in, the overlay fades",
            [&] { return !feed->dataAry().empty() && idle(*feed); },
            "the feed's first page of recommended shows"))
        return false;
    // The overlay counts as gone once the delegate no longer holds a launch view.
    if (!loop.runUntil([&] { return ctx.delegate->launchView() == nullptr; }, ctx.stepTimeout))
        return ctx.fail("the overlay did not go");
    // The covers come from the media host, which may first have to make them; the tour waits a
    // while for the rows in view, and shows them without covers if they take longer.
    loop.runUntil([&] { return coversShown(*feed); }, ctx.stepTimeout);
    ctx.print(titled("the overlay has gone, the covers of the rows in view load"));

    // The first page's row count serves twice: the next page must exceed it, and the refresh must
    // come back to it. With 20 rows, the next page needs more than 20 and the refresh exactly 20.
    const size_t firstPage = feed->dataAry().size();
    auto table = feed->tableView();
    // Dragging to the largest offset brings the footer into view, and the footer asks for the next
    // page.
    table->drag(table->maxContentOffset());
    if (!reach(
            "scrolled to the end: the next page loaded",
            [&] { return feed->dataAry().size() > firstPage && idle(*feed); },
            "the feed's next page, asked for by the footer"))
        return false;

    // Back at the top first, so the drag below pulls the header down rather than just scrolling.
    table->setContentOffset(table->minContentOffset());
    // Taken before the pull: the refresh must bring the page from something other than 1 back to
    // 1. A feed still on page 1 here can never meet the condition and times out.
    const int64_t pagesBefore = feed->page();
    // A drag of twice the header's height past the top.
    table->drag({0, -2 * kit::RefreshHeader::height});
    return reach(
        "pulled to refresh: the first page again",
        [&] {
            // The same row count as the first page shows that the refresh replaced the rows
            // instead of appending them.
            return feed->page() == 1 && pagesBefore != 1 && feed->dataAry().size() == firstPage &&
                   idle(*feed);
        },
        "the feed's first page again, asked for by the pull");
}

// The same waits as the start of the feed leg, without printing; the covers are waited for but
// their result is ignored.
bool IWTourReachFeed(IWTourContext& ctx) {
    auto feed = feedOf(ctx.window);
    if (!feed) return ctx.fail("the first screen is not the recommended feed");
    if (!ctx.loop->runUntil([&] { return !feed->dataAry().empty() && idle(*feed); },
                            ctx.stepTimeout))
        return ctx.fail("the feed's first page did not come");
    if (!ctx.loop->runUntil([&] { return ctx.delegate->launchView() == nullptr; }, ctx.stepTimeout))
        return ctx.fail("the overlay did not go");
    ctx.loop->runUntil([&] { return coversShown(*feed); }, ctx.stepTimeout);
    return true;
}

bool IWTourReachFeedFurtherDown(IWTourContext& ctx) {
    if (!IWTourReachFeed(ctx)) return false;
    // IWTourReachFeed has just found the feed, so this lookup finds it again.
    auto feed = feedOf(ctx.window);
    auto table = feed->tableView();
    const size_t rows = feed->dataAry().size();
    // The target is the top of the middle row, capped at the largest offset. With 20 rows that is
    // row 10, unless the table cannot scroll that far.
    table->drag(
        {0, std::min(table->maxContentOffset().y, table->rectForRow({0, rows / 2}).minY())});
    // Covers that take longer than the step's timeout are not waited for further.
    ctx.loop->runUntil([&] { return idle(*feed) && coversShown(*feed); }, ctx.stepTimeout);
    return true;
}

std::shared_ptr<kit::NavigationController> IWTourRootNavigation(const IWTourContext& ctx) {
    return std::dynamic_pointer_cast<kit::NavigationController>(ctx.window->rootViewController());
}

std::shared_ptr<IWIndexViewController> IWTourFeedWithRows(IWTourContext& ctx) {
    auto nav = IWTourRootNavigation(ctx);
    if (!nav) {
        ctx.fail("the app has no navigation");
        return nullptr;
    }
    // Pops without animation, then takes the top controller as the feed; it must be a feed with at
    // least one row, or the tour is told why and null comes back.
    nav->popToRoot(false);
    auto feed = std::dynamic_pointer_cast<IWIndexViewController>(nav->topViewController());
    if (!feed || feed->dataAry().empty()) {
        ctx.fail("the feed has no show to open");
        return nullptr;
    }
    return feed;
}
