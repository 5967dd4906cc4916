/*
 * Defines the recording storyboard and registers the clip tile's nib. The board's initial scene is
 * a navigation controller whose root is the recording screen. From there, segues push show
 * publishing and its share screen, and the travel-note editor and its publisher. The clip choice
 * is presented modally from both the recording screen and the note editor. Each scene builder
 * makes a new controller when the storyboard instantiates it.
 */
#include "root/IWCaptureScenes.h"

#include <memory>

#include "app/IWBaseNavigationViewController.h"
#include "capture/IWVideoChoiceViewController.h"
#include "capture/IWVideoEditItemView.h"
#include "capture/IWVideoRecordViewController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "publishing/IWJorvShowPubShareViewController.h"
#include "publishing/IWJorvShowPubViewController.h"
#include "publishing/IWLookUpMarkEditViewController.h"
#include "publishing/IWLookUpMarkUploadPubViewController.h"

void IWRegisterCaptureScenes() {
    using namespace IWCaptureScenes;
    kit::Nib::define(IWVideoEditItemView::kNibName, &IWVideoEditItemView::buildNib);

    auto board = kit::Storyboard::define(kStoryboard);
    board->addScene(kRecordScene, [] { return std::make_shared<IWVideoRecordViewController>(); });
    // The builder looks the storyboard up by name when the scene is built. If the board or the
    // recording scene is missing then, it returns an empty navigation controller.
    board->addScene(kNavigationScene, [] {
        auto nav = std::make_shared<IWBaseNavigationViewController>();
        auto recording = kit::Storyboard::named(kStoryboard);
        auto root = recording ? recording->instantiateViewController(kRecordScene) : nullptr;
        if (root) nav->setViewControllers({root}, false);
        return nav;
    });
    board->setInitialScene(kNavigationScene);
    board->addScene(kChoiceScene, [] { return std::make_shared<IWVideoChoiceViewController>(); });
    board->addScene(kPubScene, [] { return std::make_shared<IWJorvShowPubViewController>(); });
    board->addScene(kPubShareScene,
                    [] { return std::make_shared<IWJorvShowPubShareViewController>(); });
    board->addSegue(kRecordScene, IWVideoRecordViewController::kPubSegue, kPubScene,
                    kit::SegueKind::show);
    // The clip choice is presented rather than pushed, both here and from the note editor. So it
    // appears over the recording navigation instead of joining its stack.
    board->addSegue(kRecordScene, IWVideoRecordViewController::kChoiceSegue, kChoiceScene,
                    kit::SegueKind::present);
    board->addSegue(kPubScene, IWJorvShowPubViewController::kShareSegue, kPubShareScene,
                    kit::SegueKind::show);

    board->addScene(kMarkEditScene,
                    [] { return std::make_shared<IWLookUpMarkEditViewController>(); });
    board->addScene(kMarkPubScene,
                    [] { return std::make_shared<IWLookUpMarkUploadPubViewController>(); });
    // The travel-note branch: the recording screen pushes the editor, and the editor presents the
    // clip choice and pushes its own publisher.
    board->addSegue(kRecordScene, IWVideoRecordViewController::kMarkSegue, kMarkEditScene,
                    kit::SegueKind::show);
    board->addSegue(kMarkEditScene, IWLookUpMarkEditViewController::kChoiceSegue, kChoiceScene,
                    kit::SegueKind::present);
    board->addSegue(kMarkEditScene, IWLookUpMarkEditViewController::kPubSegue, kMarkPubScene,
                    kit::SegueKind::show);
}
