/*
 * Drives the capture road from the feed's record button to a recording screen holding three clips,
 * where the publishing leg goes on. Each clip is recorded by pressing the record button for a
 * second and a half, letting go, and delivering a simulated location once the screen asks for one.
 * The first clip is selected, given a subtitle and played in the preview. A long press then drags
 * the second clip in front of it, and the clip choice appends the earliest clip on the device.
 * Views are found on the screen by their IWRecordPart identifiers.
 */
#include <chrono>
#include <memory>

#include "capture/IWVideoChoiceViewController.h"
#include "capture/IWVideoRecordEngine.h"
#include "capture/IWVideoRecordViewController.h"
#include "demo/IWTourLegs.h"
#include "kit/location/LocationManager.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Finger.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "player/IWPlayer.h"
#include "shows/IWIndexViewController.h"

namespace {

using namespace std::chrono_literals;

// Null whenever the visible controller is not the recording screen.
std::shared_ptr<IWVideoRecordViewController> recordingScreen(IWTourContext& ctx) {
    return std::dynamic_pointer_cast<IWVideoRecordViewController>(ctx.visibleViewController());
}

// Lets the real clock run while the loop turns (a finger held on the record button).
void hold(IWTourContext& ctx, std::chrono::milliseconds time) {
    // The condition is never true, so the loop always turns for the full time; the result is
    // ignored.
    ctx.loop->runUntil([] { return false; }, time);
}

// Holds the record button for a second and a half, lets go, and plays the phone's position
// when the screen asks for it; reached once the clip is in the strip.
bool recordClip(IWTourContext& ctx, IWVideoRecordViewController& screen, size_t clips,
                const std::string& title) {
    {
        // The braces end the finger's life, and so its press, before the location wait below.
        auto finger =
            kit::Finger::press(*kit::findView<kit::Button>(*screen.view(), IWRecordPart::kRecord));
        // A running record timer shows the press has started recording.
        if (!ctx.loop->runUntil([&] { return screen.isRecordTimerRunning(); }, ctx.stepTimeout))
            return ctx.fail("the recording did not start");
        hold(ctx, 1500ms);
    }
    // A running map source means the screen has asked for the position.
    if (!ctx.loop->runUntil([] { return kit::LocationSimulator::runningMapSources() > 0; },
                            ctx.stepTimeout))
        return ctx.fail("the screen did not ask where the clip was made");
    kit::Location westLake;
    westLake.coordinate = {30.2590, 120.1388};
    // Stamped with the tour clock's current time before it is delivered.
    westLake.timestamp = kit::clock().now();
    kit::LocationSimulator::deliverUserLocation(westLake);
    return ctx.reach(title, [&] {
        // The step needs the screen idle and exactly the expected number of clips, 1 after the
        // first recording and 2 after the second.
        return !screen.isBusy() &&
               kit::findView<IWVideoEditScrollView>(*screen.view(), IWRecordPart::kClips)
                       ->itemAry()
                       .size() == clips;
    });
}

}  // namespace

bool IWTourRecordingLeg(IWTourContext& ctx) {
    auto feed = std::dynamic_pointer_cast<IWIndexViewController>(ctx.visibleViewController());
    if (!feed) return ctx.fail("the recording leg starts on the feed");
    auto items = feed->navigationItem().rightBarButtonItems();
    // The first right bar item is taken as the record button; a missing item or a tap that does
    // not go through ends the leg.
    if (items.empty() || !items.front()->tap()) return ctx.fail("the feed has no record button");
    if (!ctx.reach("the recording screen: the back camera running, no clips yet", [&] {
            auto screen = recordingScreen(ctx);
            // The recording screen counts as ready when its capture session exists and runs and
            // the screen has appeared.
            return screen && screen->engine().captureSession() &&
                   screen->engine().captureSession()->isRunning() &&
                   screen->appearanceState() == kit::AppearanceState::appeared;
        }))
        return false;
    auto screen = recordingScreen(ctx);

    if (!recordClip(ctx, *screen, 1, "held the record button: the first clip is in the strip"))
        return false;
    if (!recordClip(ctx, *screen, 2, "and a second clip beside it")) return false;

    auto strip = kit::findView<IWVideoEditScrollView>(*screen->view(), IWRecordPart::kClips);
    // at() throws when the strip holds fewer items; the two recordings above put two there.
    const auto first = strip->sortItemAry().at(0);
    const auto second = strip->sortItemAry().at(1);
    // The first tap selects the clip, which the subtitle typed next belongs to.
    kit::TouchInjector::tap(*first);
    kit::findView<kit::TextView>(*screen->view(), IWRecordPart::kSubtitleText)
        ->type("清晨的断桥，薄雾还没散");
    ctx.print("the first clip selected, its subtitle typed");
    // Tapped again, the selected clip plays in the preview over the screen.
    kit::TouchInjector::tap(*first);
    auto preview = kit::findView<IWPlayer>(*screen->view(), IWRecordPart::kClipPreviewPlayer);
    if (!ctx.reach("tapped again: the clip plays in the preview", [&] {
            return screen->videoPreview() && preview->state() == IWPlayer::kStatePlaying &&
                   IWTourPlayedOn(*preview, 1.0);
        }))
        return false;
    // The preview is closed through the screen's own handler rather than a tap.
    screen->outVideoPreviewClick();
    if (!ctx.reach("the preview closed", [&] { return !screen->videoPreview(); })) return false;

    {
        auto finger = kit::Finger::press(*second);
        hold(ctx, 700ms);  // long enough for the long press: edit mode, and the drag begins
        // The target is a quarter of the way across the first clip at half its height, in window
        // coordinates, where the slide ends.
        const auto target = first->convertPointTo(
            {first->bounds().size.width / 4, first->bounds().size.height / 2}, ctx.window.get());
        finger.slideTo(target, 8);
    }
    // A tap at the window's horizontal middle, 120 down, which the step expects to end edit mode.
    kit::TouchInjector::tap(*ctx.window, {ctx.window->bounds().size.width / 2, 120});
    if (!ctx.reach("dragged the second clip in front of the first, edit mode ended",
                   [&] { return !strip->editing() && strip->sortItemAry().front() == second; }))
        return false;

    kit::TouchInjector::tap(*kit::findView<kit::Button>(*screen->view(), IWRecordPart::kAddClip));
    std::shared_ptr<IWVideoChoiceViewController> choice;
    if (!ctx.reach("the clip choice: the clips of the device by day", [&] {
            choice =
                std::dynamic_pointer_cast<IWVideoChoiceViewController>(ctx.visibleViewController());
            return choice && choice->appearanceState() == kit::AppearanceState::appeared;
        }))
        return false;
    auto grid = choice->collectionView();
    // The step takes the last item of the last section as the earliest clip.
    const size_t lastDay = grid->numberOfSections() - 1;
    const size_t earliest = grid->numberOfItems(lastDay) - 1;
    grid->tapItem({lastDay, earliest});
    ctx.print("the earliest clip chosen");
    kit::TouchInjector::tap(*choice->doneButton());
    // The publishing leg goes on from here, with these clips.
    return ctx.reach("done: the chosen clip is appended to the strip", [&] {
        // Three clips, the two recorded and the one chosen, with the recording screen visible
        // again.
        return ctx.visibleViewController() == screen && strip->itemAry().size() == 3;
    });
}
