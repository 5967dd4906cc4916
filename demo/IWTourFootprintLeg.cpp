/*
 * Goes from the feed's first show to its footprint map and works the map screen: the time line
 * opened and closed, the map pinched two zoom levels in, the fullest pin selected, a stop's video
 * played from its cover, then back to the show. Most steps wait twice: first for the step's
 * condition together with every picture inside the views concerned, ignoring the result, then
 * through ctx.reach for the condition alone. Late pictures therefore slow a step but do not fail
 * it. picturesIn walks a view tree for empty or placeholder images, settled says the map has its
 * answer and finished clustering, and fullestPinInView picks the pin to tap. The leg ends by
 * popping to the feed, where the next leg begins.
 */
#include <cmath>
#include <memory>
#include <string>

#include "app/IWDefaultLoadingView.h"
#include "demo/IWTourLegs.h"
#include "kit/image/Image.h"
#include "kit/map/MapView.h"
#include "kit/media/PlayerItem.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "places/IWClusterAnnotationView.h"
#include "places/IWFootPrintViewController.h"
#include "player/IWPlayer.h"
#include "shows/IWIndexViewController.h"
#include "shows/IWJorvShowDetailViewController.h"

namespace {

// Every picture inside the view has come: none is empty or still its placeholder.
bool picturesIn(const kit::View& view) {
    // Loaded once and compared with each image view's image, so an image view still showing the
    // placeholder counts as not come.
    static const auto placeholder = kit::Image::named("video_placeholdImage");
    // Depth first over the whole tree. A hidden image view is not checked itself, but its subviews
    // are still walked.
    for (const auto& v : view.subviews()) {
        auto image = std::dynamic_pointer_cast<kit::ImageView>(v);
        if (image && !image->isHidden() && (!image->image() || image->image() == placeholder))
            return false;
        if (!picturesIn(*v)) return false;
    }
    return true;
}

// Settled means no request outstanding, no clustering under way, a map that is not animating, and
// at least one annotation on it.
bool settled(const IWFootPrintViewController& screen) {
    auto map = screen.mapBackView();
    return !screen.isRequestOutstanding() && !map->isClustering() && map->mapView() &&
           !map->mapView()->isAnimating() && !map->mapView()->annotations().empty();
}

// The pin in view with the most stops, so its strip has covers to choose from.
std::shared_ptr<IWClusterAnnotationView> fullestPinInView(const kit::MapView& map) {
    std::shared_ptr<IWClusterAnnotationView> best;
    // Only pins whose centre lies within the map's bounds inset by 30 and 60 are candidates.
    const kit::Rect inside = map.bounds().insetBy(30, 60);
    for (const auto& view : map.annotationViews()) {
        auto pin = std::dynamic_pointer_cast<IWClusterAnnotationView>(view);
        if (!pin || !inside.contains(pin->center())) continue;
        // A strictly larger size is needed to replace the best, so on a tie the pin met first
        // stays.
        if (!best || pin->size() > best->size()) best = pin;
    }
    return best;
}

}  // namespace

bool IWTourFootprintLeg(IWTourContext& ctx) {
    auto feed = IWTourFeedWithRows(ctx);
    if (!feed) return false;
    auto nav = IWTourRootNavigation(ctx);
    auto& loop = *ctx.loop;

    // Opens the first row's show; the feed was checked above to have at least one row.
    feed->tableView()->tapRow({0, 0});
    std::shared_ptr<IWJorvShowDetailViewController> detail;
    // The wait's result is not read directly; the checks just after it decide whether the detail
    // came.
    loop.runUntil(
        [&] {
            detail =
                std::dynamic_pointer_cast<IWJorvShowDetailViewController>(nav->topViewController());
            if (!detail || nav->isTransitioning() || !detail->engine()) return false;
            if (!detail->engine()->jorvShowDetail()) return false;
            // A loading view among the detail's direct subviews means the screen is still loading.
            for (const auto& v : detail->view()->subviews())
                if (std::dynamic_pointer_cast<IWDefaultLoadingView>(v)) return false;
            return true;
        },
        ctx.stepTimeout);
    if (!detail || !detail->engine() || !detail->engine()->jorvShowDetail())
        return ctx.notReached("the first row's show", "its detail answer");
    // The footprint belongs to a travel, so a show without a travel id ends the leg.
    if (!detail->engine()->jorvShowDetail()->travels_id)
        return ctx.fail("the first show is on no travel");

    // The footprint button at the foot of the show.
    kit::TouchInjector::tap(*kit::findView(*detail->view(), "footprint"));
    std::shared_ptr<IWFootPrintViewController> screen;
    // Besides a settled map, the panel must have slid fully into view: its bottom edge may not
    // pass the content view's height.
    auto shown = [&] {
        screen = std::dynamic_pointer_cast<IWFootPrintViewController>(nav->topViewController());
        if (!screen || nav->isTransitioning() || !settled(*screen)) return false;
        auto panel = screen->singleDetailView();
        return !screen->loading() &&
               panel->frame().maxY() <= screen->contentView()->bounds().height();
    };
    // Covers and pictures come from the media host, which may first have to make them; the
    // tour waits a while for them and goes on without them if they take longer.
    loop.runUntil(
        [&] {
            return shown() && picturesIn(*screen->singleDetailView()) &&
                   picturesIn(*screen->mapBackView());
        },
        ctx.stepTimeout);
    // Only the condition is required here; the pictures were waited for above.
    if (!ctx.reach("the show's footprint: the travel's stops as pins, the first stop in the panel",
                   shown, "the travel's answer and its first clustering"))
        return false;

    kit::TouchInjector::tap(*screen->timeLineButton());
    // The time line counts as open when its left edge sits within half a point of a third of the
    // screen width, and closed at the full width or beyond. On a 375-point screen that is 125 and
    // 375.
    const double third = kit::Screen::main().bounds().width() / 3;
    if (!ctx.reach("the calendar button: the numbered time line slides in over a veil", [&] {
            return std::abs(screen->timeLineView()->frame().origin.x - third) < 0.5 &&
                   screen->timeLineView()->layer().animationKeys().empty();
        }))
        return false;
    // A point 20 across lies left of the open time line's edge, so it lands on the veil.
    kit::TouchInjector::tap(*ctx.window, {20, 300});
    if (!ctx.reach("a tap on the veil closes the time line", [&] {
            return screen->timeLineView()->frame().origin.x >= 3 * third &&
                   screen->timeLineView()->layer().animationKeys().empty();
        }))
        return false;

    // Two fingers spread the map two levels in, about its middle.
    auto map = screen->mapBackView()->mapView();
    // The whole zoom level before the pinch; the clustering must then report two more. From 11.6
    // the floor is 11, so level 13 is expected.
    const int before = static_cast<int>(std::floor(map->zoomLevel()));
    kit::Rect mb = map->bounds();
    // A pinch scale of 4 about the map's middle; the check below expects it to raise the cluster
    // zoom by two.
    map->pinch(4, {mb.midX(), mb.midY()});
    auto spread = [&] {
        return screen->mapBackView()->clusterZoom() == before + 2 && settled(*screen);
    };
    loop.runUntil([&] { return spread() && picturesIn(*screen->mapBackView()); }, ctx.stepTimeout);
    if (!ctx.reach("spread two levels in: the pins of level " + std::to_string(before + 2), spread))
        return false;

    auto pin = fullestPinInView(*map);
    // No pin inside the inset bounds means nothing to tap, and the leg fails.
    if (!pin) return ctx.fail("no pin in view to select");
    kit::TouchInjector::tap(*pin);
    auto opened = [&] {
        auto strip = screen->mapBackView()->nailScrollView();
        // Opened means the map has stopped moving to the pin and the strip holds at least one
        // cover.
        return !map->isAnimating() && strip && !strip->subviews().empty();
    };
    loop.runUntil([&] { return opened() && picturesIn(*screen->mapBackView()->nailScrollView()); },
                  ctx.stepTimeout);
    if (!ctx.reach("a pin selected: the map centres on it, dims, and the strip shows its stops",
                   opened))
        return false;

    // The strip's first subview is taken as the first cover; the wait above required at least one.
    auto covers = screen->mapBackView()->nailScrollView()->subviews();
    // The point 20, 8 inside the first cover is converted out of the cover's coordinates before it
    // is tapped on the window.
    kit::TouchInjector::tap(*ctx.window, covers.front()->convertPointTo({20, 8}, nullptr));
    if (!ctx.reach("its first cover tapped: the stop's video loads over the map", [&] {
            auto player = screen->iwPlayer();
            auto item = player ? player->avPlayerItem() : nullptr;
            return item && item->status() == kit::PlayerItem::Status::readyToPlay;
        }))
        return false;
    // A player never started pauses on the first tap and plays on the second.
    kit::TouchInjector::tap(*screen->iwPlayer());
    kit::TouchInjector::tap(*screen->iwPlayer());
    if (!ctx.reach("tapped twice: the stop plays, the play sign gone", [&] {
            auto player = screen->iwPlayer();
            // A second in, so the picture shows the stop's video moving on.
            return player && player->state() == IWPlayer::kStatePlaying &&
                   screen->playIcon()->isHidden() && IWTourPlayedOn(*player, 1.0);
        }))
        return false;

    // The dismiss button closes the map's player; the pop then returns to the show, and the step
    // checks that the time line and the veil have left the window.
    kit::TouchInjector::tap(*screen->dismissButton());
    nav->pop(true);
    if (!ctx.reach(
            "closed and back on the show: the time line and the veil gone from the window", [&] {
                return nav->topViewController() == detail && !nav->isTransitioning() &&
                       !screen->timeLineView()->superview() && !screen->effectView()->superview();
            }))
        return false;
    // The next leg starts on the feed.
    nav->popToRoot(false);
    return true;
}
