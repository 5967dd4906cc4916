#include "demo/IWShots.h"

#include <sstream>

#include "app/IWLaunchScreenView.h"
#include "demo/IWTour.h"
#include "demo/IWTourLegs.h"
#include "kit/render/Renderer.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextView.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "root/AppDelegate.h"
#include "shows/IWCommentListTableViewCell.h"
#include "shows/IWCommentListViewController.h"
#include "shows/IWJorvShowDetailViewController.h"

namespace {

struct Shot {
    const char* name;
    // Walks the launched app to the screen; false when it did not come (reported on err).
    bool (*reach)(IWTourContext&);
};

// Walks the tour's legs in order until the step whose title starts with `step`, and leaves the
// app on it.
bool walkTo(IWTourContext& ctx, std::initializer_list<IWTourLeg> legs, const char* step) {
    ctx.stopAt = step;
    if (!IWTourReachFeed(ctx)) return false;
    for (IWTourLeg leg : legs) {
        const bool went = leg(ctx);
        if (ctx.stopped) return true;
        if (!went) return false;
    }
    return ctx.fail(std::string("the tour has no step \"") + step + "\"");
}

// Closes whatever the feed has presented (the capture road after the recording leg), so a leg
// that starts on the feed can follow.
bool closeToFeed(IWTourContext& ctx) {
    auto root = ctx.window->rootViewController();
    if (root && root->presentedViewController()) root->dismiss(false);
    return ctx.loop->runUntil([&] { return root && !root->presentedViewController(); },
                              ctx.stepTimeout);
}

template <const char* Step, IWTourLeg... Legs>
bool tourStep(IWTourContext& ctx) {
    return walkTo(ctx, {Legs...}, Step);
}

constexpr char kDetailLiked[] = "back on the show";
constexpr char kComments[] = "all comments";
constexpr char kFootprint[] = "the show's footprint";
constexpr char kScenic[] = "the first row's scenic button";
constexpr char kScenicScrolled[] = "scrolled to the tab's end";
constexpr char kHoneycomb[] = "the feed's search";
constexpr char kRecording[] = "dragged the second clip";
constexpr char kClipChoice[] = "the clip choice";
constexpr char kPublishing[] = "the second track chosen";
constexpr char kShare[] = "published: the share screen";
constexpr char kUserCentre[] = "signed in as the demo account";
constexpr char kSignIn[] = "the sign-in screen";
constexpr char kTravelNote[] = "done: the photos belong";
constexpr char kPhotoPicker[] = "two photos ticked";

// The show detail, liked, with its table scrolled to its end under the video: what scrolls
// stays below the video.
bool detailScrolled(IWTourContext& ctx) {
    if (!walkTo(ctx, {IWTourShowDetailLeg}, kDetailLiked)) return false;
    auto screen =
        std::dynamic_pointer_cast<IWJorvShowDetailViewController>(ctx.visibleViewController());
    if (!screen) return ctx.fail("the show detail is not on screen");
    auto table = kit::findView<kit::TableView>(*screen->view(), "list");
    if (!table) return ctx.fail("the show detail has no list");
    table->setContentOffset({0, std::max(0.0, table->maxContentOffset().y)});
    return true;
}

// The comment list after a reply to its first comment: the reply row quotes that comment.
bool commentReply(IWTourContext& ctx) {
    if (!walkTo(ctx, {IWTourShowDetailLeg}, kComments)) return false;
    auto list = std::dynamic_pointer_cast<IWCommentListViewController>(ctx.visibleViewController());
    if (!list) return ctx.fail("the comment list is not on screen");
    auto first = std::dynamic_pointer_cast<IWCommentListTableViewCell>(
        list->tableView()->cellForRow({0, 0}));
    if (!first) return ctx.fail("the comment list has no comment to reply to");
    kit::TouchInjector::tap(*first->replyButton());
    list->cmntTextView()->setText("同意，下次一起去！");
    kit::TouchInjector::tap(*list->sendButton());
    auto replied = [&] {
        auto top = std::dynamic_pointer_cast<IWCommentListTableViewCell>(
            list->tableView()->cellForRow({0, 0}));
        return top && top->replyLabel() && top->replyLabel()->text() &&
               !list->tableView()->isDragging();
    };
    if (!ctx.loop->runUntil(replied, ctx.stepTimeout))
        return ctx.fail("the reply did not come back in the list");
    if (!ctx.settle()) return ctx.fail("the list did not come to rest after the reply");
    return true;
}

// The launch overlay once its marks have loaded (they come a turn after the overlay itself).
bool launchScreen(IWTourContext& ctx) {
    auto marksIn = [&] {
        auto overlay = ctx.delegate->launchView();
        return overlay && overlay->logoImageView() && overlay->logoImageView()->image() &&
               overlay->companyImageView() && overlay->companyImageView()->image();
    };
    if (!ctx.loop->runUntil(marksIn, ctx.stepTimeout))
        return ctx.fail("the launch overlay's marks did not load");
    return true;
}

// Each screen the tour reaches can have a shot: a name and a way there.
const Shot kShots[] = {
    {"launch", launchScreen},
    {"feed", IWTourReachFeed},
    {"feed-further-down", IWTourReachFeedFurtherDown},
    {"show-detail", tourStep<kDetailLiked, IWTourShowDetailLeg>},
    {"show-detail-scrolled", detailScrolled},
    {"comments", tourStep<kComments, IWTourShowDetailLeg>},
    {"comment-reply", commentReply},
    {"footprint", tourStep<kFootprint, IWTourFootprintLeg>},
    {"scenic-shows", tourStep<kScenic, IWTourScenicLeg>},
    {"scenic-shows-scrolled", tourStep<kScenicScrolled, IWTourScenicLeg>},
    {"honeycomb-search", tourStep<kHoneycomb, IWTourScenicLeg>},
    {"recording", tourStep<kRecording, IWTourRecordingLeg>},
    {"clip-choice", tourStep<kClipChoice, IWTourRecordingLeg>},
    {"publishing", tourStep<kPublishing, IWTourRecordingLeg, IWTourPublishingLeg>},
    {"share-screen", tourStep<kShare, IWTourAccountLeg, IWTourRecordingLeg, IWTourPublishingLeg>},
    {"user-centre", tourStep<kUserCentre, IWTourAccountLeg>},
    {"sign-in", tourStep<kSignIn, IWTourAccountLeg>},
    {"photo-picker", tourStep<kPhotoPicker, IWTourRecordingLeg, closeToFeed, IWTourTravelNoteLeg>},
    {"travel-note", tourStep<kTravelNote, IWTourRecordingLeg, closeToFeed, IWTourTravelNoteLeg>},
    {"show-playing", IWTourReachShowPlaying},
};

}  // namespace

std::vector<std::string> IWShotNames() {
    std::vector<std::string> names;
    for (const auto& shot : kShots)
        names.emplace_back(shot.name);
    return names;
}

int IWRunShot(const std::string& screen, const std::filesystem::path& png, std::ostream& err,
              std::chrono::milliseconds stepTimeout) {
    const Shot* shot = nullptr;
    for (const auto& s : kShots)
        if (screen == s.name) shot = &s;
    if (!shot) {
        err << "jorvista shot: no screen named " << screen << "\n";
        return 1;
    }
    std::ostringstream quiet;  // the steps' view trees are not wanted here
    const int result = IWWithLaunchedApp(quiet, err, stepTimeout, [&](IWTourContext& ctx) {
        if (!shot->reach(ctx)) return false;
        ctx.window->layoutIfNeeded();
        std::error_code ec;
        if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path(), ec);
        if (!kit::Renderer::shared().writePng(*ctx.window, png))
            return ctx.fail("the picture could not be written to " + png.string());
        return true;
    });
    return IWTourInterrupted() ? IWTourInterruptedCode() : result;
}
