/*
 * The tour leg publishes a travel note through the capture screens: the feed's first right bar
 * button opens the recorder, its mark button opens the note editor, two clips are chosen, a
 * description is typed for each, two photos are attached to the second clip, and the publisher
 * takes an introduction, publishes and is confirmed, closing back over the feed. Each screen is
 * found as the context's visible controller cast to its type, and a step waits in ctx.reach until
 * that screen has appeared and shows what the next tap needs. The demo photos are filled in first
 * so the clip and photo grids have items to tap.
 */
#include <memory>

#include "capture/IWVideoChoiceViewController.h"
#include "capture/IWVideoRecordViewController.h"
#include "demo/IWDemoPhotos.h"
#include "demo/IWTourLegs.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "publishing/IWLookUpMarkEditViewController.h"
#include "publishing/IWLookUpMarkUploadPubViewController.h"
#include "publishing/IWShowAndPickerViewController.h"
#include "publishing/MyCollectionCell.h"
#include "shows/IWIndexViewController.h"

namespace {

// Null when the visible controller is not a Screen.
template <class Screen>
std::shared_ptr<Screen> visible(IWTourContext& ctx) {
    return std::dynamic_pointer_cast<Screen>(ctx.visibleViewController());
}

template <class Screen>
bool appeared(const std::shared_ptr<Screen>& screen) {
    return screen && screen->appearanceState() == kit::AppearanceState::appeared;
}

// Every photo in view shows its thumbnail (they load on the image manager's queue).
bool thumbnailsIn(IWShowAndPickerViewController& picker) {
    // Unlike a missing card elsewhere, any visible cell that is not a photo cell, or an empty
    // grid, counts as not loaded.
    const auto cells = picker.collectionview()->visibleCells();
    if (cells.empty()) return false;
    for (const auto& cell : cells) {
        auto photo = std::dynamic_pointer_cast<MyCollectionCell>(cell);
        if (!photo || !photo->imageview()->image()) return false;
    }
    return true;
}

}  // namespace

bool IWTourTravelNoteLeg(IWTourContext& ctx) {
    // The demo phone's photos, also when the app talks to a server of its own.
    IWFillDemoPhotos();
    auto feed = visible<IWIndexViewController>(ctx);
    if (!feed) return ctx.fail("the travel-note leg starts on the feed");
    auto items = feed->navigationItem().rightBarButtonItems();
    // A tap the button refuses fails the leg the same way as a missing button.
    if (items.empty() || !items.front()->tap()) return ctx.fail("the feed has no record button");
    std::shared_ptr<IWVideoRecordViewController> recorder;
    if (!ctx.reach("the recording screen again, with its travel-note button", [&] {
            recorder = visible<IWVideoRecordViewController>(ctx);
            return appeared(recorder);
        }))
        return false;

    kit::TouchInjector::tap(*kit::findView<kit::Button>(*recorder->view(), IWRecordPart::kMark));
    std::shared_ptr<IWLookUpMarkEditViewController> editor;
    if (!ctx.reach("the travel-note editor over the map, no clips yet", [&] {
            editor = visible<IWLookUpMarkEditViewController>(ctx);
            return appeared(editor);
        }))
        return false;

    kit::TouchInjector::tap(*editor->addVideoButton());
    std::shared_ptr<IWVideoChoiceViewController> choice;
    if (!ctx.reach("add clips: the clip choice", [&] {
            choice = visible<IWVideoChoiceViewController>(ctx);
            return appeared(choice);
        }))
        return false;
    auto grid = choice->collectionView();
    // Items 0 and 1 of the first section are tapped next, so the grid needs at least two.
    if (grid->numberOfSections() == 0 || grid->numberOfItems(0) < 2)
        return ctx.fail("the device has fewer than two clips");
    grid->tapItem({0, 0});
    grid->tapItem({0, 1});
    kit::TouchInjector::tap(*choice->doneButton());
    if (!ctx.reach("two clips chosen: their tiles, the first one selected", [&] {
            // Done must bring back the same editor, now holding one mark per chosen clip.
            return visible<IWLookUpMarkEditViewController>(ctx) == editor &&
                   editor->marks().size() == 2;
        }))
        return false;

    // The first text is typed while the first clip is selected; tapping the second mark selects
    // it, so the second text and the photos added next belong to that clip.
    kit::TouchInjector::tap(*editor->contentTextView());
    editor->contentTextView()->type("断桥边的清晨，游人还很少");
    kit::TouchInjector::tap(*editor->marks()[1]);
    editor->contentTextView()->type("苏堤上走到雷峰塔");
    ctx.print("a description for each clip, the second clip selected");

    kit::TouchInjector::tap(*editor->addBtn());
    std::shared_ptr<IWShowAndPickerViewController> picker;
    if (!ctx.reach("add photos: the photo grid of all photos, over the album list", [&] {
            picker = visible<IWShowAndPickerViewController>(ctx);
            return appeared(picker) && thumbnailsIn(*picker);
        }))
        return false;
    picker->collectionview()->tapItem({0, 0});
    // Items 0 and 2 are ticked, two photos that are not side by side in the grid.
    picker->collectionview()->tapItem({0, 2});
    if (!ctx.reach("two photos ticked: the bar with their count slides up", [&] {
            // The bar has slid up once its top edge lies above the bottom of the picker's view.
            return picker->selectedImagesArray().size() == 2 &&
                   picker->showAndSureBtnView()->frame().minY() <
                       picker->view()->bounds().size.height;
        }))
        return false;
    kit::TouchInjector::tap(*picker->OKButton());
    if (!ctx.reach("done: the photos belong to the second clip", [&] {
            // The editor must be back on top with the picker gone, and the selected mark, the
            // second clip, must carry exactly the two photos.
            return visible<IWLookUpMarkEditViewController>(ctx) == editor &&
                   !editor->presentedViewController() && editor->selectedMark() &&
                   editor->selectedMark()->dataModel()->photos &&
                   editor->selectedMark()->dataModel()->photos->size() == 2;
        }))
        return false;

    kit::TouchInjector::tap(*editor->nextButton());
    std::shared_ptr<IWLookUpMarkUploadPubViewController> pub;
    if (!ctx.reach("next: the travel-note publisher", [&] {
            pub = visible<IWLookUpMarkUploadPubViewController>(ctx);
            // The publisher counts as ready only once its background music list is there.
            return appeared(pub) && pub->bkMusicList();
        }))
        return false;
    kit::TouchInjector::tap(*pub->showIntrTextView());
    pub->showIntrTextView()->type("一天走完西湖");
    kit::TouchInjector::tap(*pub->pubButton());
    if (!ctx.reach(
            "published: the note is registered, a confirmation says so",
            [&] { return pub->confirmation() && pub->confirmation()->isVisible(); },
            "the uploads and the publication"))
        return false;
    // Button 0 of the confirmation closes it.
    pub->confirmation()->tapButton(0);
    // The leg's result is this last step's outcome: the feed visible with nothing presented over
    // it.
    return ctx.reach("confirmed: the capture road closes over the feed", [&] {
        auto f = visible<IWIndexViewController>(ctx);
        return f && !f->presentedViewController();
    });
}
