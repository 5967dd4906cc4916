/*
 * Continues from the recording screen the recording leg leaves: next opens show publishing, a
 * description is typed, music is switched on and the second track chosen from the action sheet,
 * and the show is published. Publishing is followed through the upload's progress to the share
 * screen, whose show id identifies the new show. Closing the share screen must bring back the feed
 * with the recording navigation no longer presented. A pull to refresh must then put that id first
 * in the feed. sheetIn finds the music sheet anywhere in the window's tree, and feedIdle is the
 * same idle check the feed leg uses.
 */
#include <memory>

#include "capture/IWVideoRecordViewController.h"
#include "demo/IWTourLegs.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "publishing/IWJorvShowPubShareViewController.h"
#include "publishing/IWJorvShowPubViewController.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"
#include "ui/IWActionSheet.h"

namespace {

// Depth first: each subview is checked before its own subviews are searched, and the first sheet
// found is returned.
std::shared_ptr<IWActionSheet> sheetIn(const kit::View& root) {
    for (const auto& view : root.subviews()) {
        if (auto sheet = std::dynamic_pointer_cast<IWActionSheet>(view)) return sheet;
        if (auto inner = sheetIn(*view)) return inner;
    }
    return nullptr;
}

bool feedIdle(const IWIndexViewController& feed) {
    auto header = kit::RefreshHeader::of(*feed.tableView());
    auto footer = kit::AutoRefreshFooter::of(*feed.tableView());
    return header && !header->isRefreshing() && footer && !footer->isRefreshing();
}

}  // namespace

bool IWTourPublishingLeg(IWTourContext& ctx) {
    auto recorder =
        std::dynamic_pointer_cast<IWVideoRecordViewController>(ctx.visibleViewController());
    if (!recorder) return ctx.fail("the publishing leg starts on the recording screen");
    // Kept so the end of the leg can check that this navigation is no longer presented.
    auto recording = recorder->navigationController();
    // A next item whose tap does not go through ends the leg.
    if (!recorder->navigationItem().rightBarButtonItem()->tap())
        return ctx.fail("next does not work");
    std::shared_ptr<IWJorvShowPubViewController> pub;
    if (!ctx.reach(
            "next: show publishing, the first clip's cover and the server's music",
            [&] {
                pub = std::dynamic_pointer_cast<IWJorvShowPubViewController>(
                    ctx.visibleViewController());
                if (!pub || pub->appearanceState() != kit::AppearanceState::appeared ||
                    !pub->bkMusicList())
                    return false;
                // The loading view counts as gone when it is not a kit view or has left its
                // superview.
                auto loading = std::dynamic_pointer_cast<kit::View>(pub->loadingView());
                return !loading || !loading->superview();
            },
            "the music list"))
        return false;

    kit::TouchInjector::tap(*pub->showIntrTextView());
    pub->showIntrTextView()->type("清晨的西湖，从断桥走到雷峰塔");
    // This tap switches the music on; the print says the first track then plays.
    kit::TouchInjector::tap(*pub->backgroundMusicButton());
    ctx.print("a description typed, music switched on (the first track plays)");

    kit::TouchInjector::tap(*pub->backgroundMusicChoiceButton());
    std::shared_ptr<IWActionSheet> sheet;
    if (!ctx.reach("the music choice: the server's tracks", [&] {
            sheet = sheetIn(*ctx.window);
            return sheet != nullptr;
        }))
        return false;
    // The second track needs at least two buttons in the sheet.
    if (sheet->buttonAry().size() < 2) return ctx.fail("the music list has fewer than two tracks");
    // The title is kept to check the choice button afterwards; a button without a title gives an
    // empty string.
    const std::string chosen =
        sheet->buttonAry()[1]->titleForState(kit::ControlState::normal).value_or("");
    kit::TouchInjector::tap(*sheet->buttonAry()[1]);
    if (!ctx.reach("the second track chosen, and playing", [&] {
            // The choice is done once the sheet has left the window, the choice button carries the
            // chosen title and an audio player exists.
            return !sheetIn(*ctx.window) &&
                   pub->backgroundMusicChoiceButton()->titleForState(kit::ControlState::normal) ==
                       chosen &&
                   pub->audioPlayer();
        }))
        return false;

    kit::TouchInjector::tap(*pub->pubButton());
    if (!ctx.reach(
            "publish: the clips go up to the object store one after another",
            [&] {
                auto hud = pub->uploadHud();
                // A progress above zero shows the first upload has started, not that it finished.
                return hud && hud->isShowing() && hud->progress() > 0;
            },
            "the first upload's progress"))
        return false;
    std::shared_ptr<IWJorvShowPubShareViewController> share;
    if (!ctx.reach(
            "published: the share screen with the new show's link",
            [&] {
                share = std::dynamic_pointer_cast<IWJorvShowPubShareViewController>(
                    ctx.visibleViewController());
                return share && share->appearanceState() == kit::AppearanceState::appeared;
            },
            "the uploads and the publication"))
        return false;
    // The id identifies the new show when the refreshed feed comes back.
    const int64_t showId = share->showId();

    kit::TouchInjector::tap(*share->closeButton());
    std::shared_ptr<IWIndexViewController> feed;
    if (!ctx.reach("done: the capture road closes over the feed", [&] {
            feed = std::dynamic_pointer_cast<IWIndexViewController>(ctx.visibleViewController());
            // The feed must be visible and present nothing, and the recording navigation captured
            // above must no longer be presented.
            return feed && !feed->presentedViewController() && recording &&
                   !recording->presentingViewController();
        }))
        return false;

    auto table = feed->tableView();
    // Back at the top, then a drag of twice the header's height past it starts the refresh.
    table->setContentOffset(table->minContentOffset());
    table->drag({0, -2 * kit::RefreshHeader::height});
    // The new show's cover is cut from its clip by the server when it is asked for; the tour
    // waits a while for it and shows the row without it if it takes longer.
    auto leads = [&] {
        return feedIdle(*feed) && !feed->dataAry().empty() &&
               feed->dataAry().front().show_id == showId;
    };
    // The result is ignored: the wait only gives the new show's cover time to come.
    ctx.loop->runUntil(
        [&] {
            if (!leads()) return false;
            auto row = std::dynamic_pointer_cast<IWIndexTableViewCell>(
                feed->tableView()->cellForRow({0, 0}));
            return row && row->coverImageView()->image() != nullptr;
        },
        ctx.stepTimeout);
    // Only the new show leading an idle feed is required; its cover is not.
    return ctx.reach(
        "pulled to refresh: the new show leads the feed",
        [&] {
            return feedIdle(*feed) && !feed->dataAry().empty() &&
                   feed->dataAry().front().show_id == showId;
        },
        "the feed's first page with the new show");
}
