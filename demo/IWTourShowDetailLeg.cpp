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

bool loaded(const IWJorvShowDetailViewController& screen) {
    auto engine = screen.engine();
    if (!engine || !engine->jorvShowDetail() || screen.loadingView()) return false;
    if (!engine->cmntList() || !engine->recommendList()) return false;
    auto item = screen.videoPlayer()->player()->avPlayerItem();
    return item && item->status() == kit::PlayerItem::Status::readyToPlay;
}

bool playing(const IWJorvShowDetailViewController& screen) {
    auto music = screen.videoPlayer()->audioPlay();
    return screen.videoPlayer()->player()->state() == IWPlayer::kStatePlaying &&
           screen.coverWapperView()->isHidden() && music &&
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

    kit::TouchInjector::tap(*screen->playButton());
    // A second in, so the picture shows the video moving on from its first frame.
    const auto& layer = screen->videoPlayer()->player()->playerLayer();
    if (!ctx.reach("play tapped: the video plays with its music, the cover gone",
                   [&] { return playing(*screen) && layer.currentFrameTime() >= 1.0; }))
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
    const auto& layer = screen->videoPlayer()->player()->playerLayer();
    screen->fullscreenBtnClick();
    const double enteredAt = layer.currentFrameTime();
    if (!ctx.reach("full screen: the wide video turned across the screen, still playing",
                   [&] { return playing(*screen) && layer.currentFrameTime() >= enteredAt + 0.5; }))
        return false;
    screen->videoPlayer()->backBtnClick();
    if (!ctx.reach("back from full screen: the video in its place again", [&] {
            return screen->videoPlayer()->player()->superview() == screen->videoPlayer();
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
    kit::TouchInjector::tap(*screen->likeButton());
    if (!ctx.reach("liked by the demo account: the heart and the count change at once", [&] {
            return screen->likeButton()->isSelected() && screen->engine()->showLiked();
        }))
        return false;

    kit::TouchInjector::tap(*screen->countCmntButton());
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
                   screen->videoPlayer()->player()->state() == IWPlayer::kStateStopped &&
                   !screen->coverWapperView()->isHidden();
        }))
        return false;
    // The next leg starts on the feed.
    nav->popToRoot(false);
    return true;
}
