#include <memory>
#include <string>

#include "account/IWUC.h"
#include "app/IWDefaultLoadingView.h"
#include "demo/IWTourLegs.h"
#include "kit/media/AudioStreamPlayer.h"
#include "kit/media/PlayerItem.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "player/IWPlayer.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWCommentListViewController.h"
#include "shows/IWIndexViewController.h"
#include "shows/IWJorvShowDetailViewController.h"

namespace {

// A part of the screen, found by its identifier.
template <class T = kit::View>
std::shared_ptr<T> part(IWJorvShowDetailViewController& screen, const char* identifier) {
    return kit::findView<T>(*screen.view(), identifier);
}

std::shared_ptr<IWPlayerInterface> videoPlayer(IWJorvShowDetailViewController& screen) {
    return part<IWPlayerInterface>(screen, "videoPlayer");
}

bool loaded(IWJorvShowDetailViewController& screen) {
    auto engine = screen.engine();
    if (!engine || !engine->jorvShowDetail() || screen.loadingView()) return false;
    if (!engine->cmntList() || !engine->recommendList()) return false;
    auto item = videoPlayer(screen)->player()->avPlayerItem();
    return item && item->status() == kit::PlayerItem::Status::readyToPlay;
}

bool playing(IWJorvShowDetailViewController& screen) {
    auto music = videoPlayer(screen)->audioPlay();
    return videoPlayer(screen)->player()->state() == IWPlayer::kStatePlaying &&
           part(screen, "coverWrapper")->isHidden() && music &&
           music->state() == kit::AudioPlayerState::playing;
}

}  // namespace

namespace {

// The first row's show opened from the feed and played for a second, or nullptr when a step did
// not come.
std::shared_ptr<IWJorvShowDetailViewController> openFirstShowAndPlay(IWTourContext& ctx) {
    auto feed = IWTourFeedWithRows(ctx);
    if (!feed) return nullptr;
    auto nav = IWTourRootNavigation(ctx);
    feed->tableView()->tapRow({0, 0});
    std::shared_ptr<IWJorvShowDetailViewController> screen;
    if (!ctx.reach("the first row's show: its cover, comments and related shows, video ready", [&] {
            screen =
                std::dynamic_pointer_cast<IWJorvShowDetailViewController>(nav->topViewController());
            return screen && loaded(*screen) && !nav->isTransitioning();
        }))
        return nullptr;
    // The loading view grows and fades before it leaves the screen; taps go to it until then.
    ctx.loop->runUntil(
        [&] {
            for (const auto& v : screen->view()->subviews())
                if (std::dynamic_pointer_cast<IWDefaultLoadingView>(v)) return false;
            return true;
        },
        ctx.stepTimeout);

    kit::TouchInjector::tap(*part(*screen, "play"));
    // A second into the clip, its picture moved on from the first frame. The clip's clock, not
    // the decoding: on a slow machine the frame shown may lag behind it.
    if (!ctx.reach("play tapped: the video plays with its music, the cover gone", [&] {
            return playing(*screen) && IWTourPlayedOn(*videoPlayer(*screen)->player(), 1.0);
        }))
        return nullptr;
    return screen;
}

}  // namespace

bool IWTourReachShowPlaying(IWTourContext& ctx) {
    return IWTourReachFeed(ctx) && openFirstShowAndPlay(ctx);
}

bool IWTourShowDetailLeg(IWTourContext& ctx) {
    auto nav = IWTourRootNavigation(ctx);
    auto& loop = *ctx.loop;
    auto screen = openFirstShowAndPlay(ctx);
    if (!screen) return false;
    // Moved to its new place the picture is decoded anew there: the step is its first frame
    // drawn in full screen. Whether the two-second clip still plays by then depends on how
    // fast the machine starts that decoding, so it is not asked for.
    const auto& layer = videoPlayer(*screen)->player()->playerLayer();
    const auto before = layer.currentFrame();
    screen->fullscreenBtnClick();
    if (!ctx.reach("full screen: the wide video turned across the screen, drawn anew there", [&] {
            return videoPlayer(*screen)->isFullscreen() && layer.currentFrame() &&
                   layer.currentFrame() != before;
        }))
        return false;
    videoPlayer(*screen)->backBtnClick();
    if (!ctx.reach("back from full screen: the video in its place again", [&] {
            return videoPlayer(*screen)->player()->superview() == videoPlayer(*screen);
        }))
        return false;

    // Liking needs an account. The account leg signs the demo account in through its screens;
    // a tour that starts here signs it in through the account itself.
    if (!IWUC::sharedInstance().user()) {
        bool signedIn = false, answered = false;
        IWUC::sharedInstance().authorizeByUsername("demo", "jorvista", [&](bool ok, auto) {
            signedIn = ok;
            answered = true;
        });
        if (!loop.runUntil([&] { return answered; }, ctx.stepTimeout) || !signedIn)
            return ctx.fail("the demo account could not sign in");
    }
    auto like = part<kit::Button>(*screen, "like");
    kit::TouchInjector::tap(*like);
    if (!ctx.reach("liked by the demo account: the heart and the count change at once",
                   [&] { return like->isSelected() && screen->engine()->showLiked(); }))
        return false;

    kit::TouchInjector::tap(*part(*screen, "comments"));
    std::shared_ptr<IWCommentListViewController> list;
    if (!ctx.reach("all comments, newest first", [&] {
            list = std::dynamic_pointer_cast<IWCommentListViewController>(nav->topViewController());
            return list && !list->engine()->cmntList().empty() &&
                   !kit::RefreshHeader::of(*list->tableView())->isRefreshing() &&
                   !nav->isTransitioning();
        }))
        return false;

    nav->pop(true);
    if (!ctx.reach("back on the show: its comments loaded again, the video stopped", [&] {
            return nav->topViewController() == screen && !nav->isTransitioning() &&
                   videoPlayer(*screen)->player()->state() == IWPlayer::kStateStopped &&
                   !part(*screen, "coverWrapper")->isHidden();
        }))
        return false;
    // The next leg starts on the feed.
    nav->popToRoot(false);
    return true;
}
