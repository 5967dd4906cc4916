#include "root/IWCaptureScenes.h"

#include <memory>

#include "app/IWBaseNavigationViewController.h"
#include "capture/IWJorvShowPubHandover.h"
#include "capture/IWVideoChoiceViewController.h"
#include "capture/IWVideoEditItemView.h"
#include "capture/IWVideoRecordViewController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "shows/IWPendingScreen.h"

using namespace IWCaptureScenes;

namespace {

// Publishing until its screen is built: keeps what the recording screen hands over, under the
// publisher's property names.
class PendingPub : public IWPendingScreen, public IWJorvShowPubHandover {
public:
    PendingPub() : IWPendingScreen("IWJorvShowPubViewController") {}
    void setVideos(std::vector<IWDBJvVideos> videos) override { set("videos", std::move(videos)); }
    void setSubtitles(Subtitles subtitles) override { set("subtitles", std::move(subtitles)); }
};

}  // namespace

void IWRegisterCaptureScenes() {
    kit::Nib::define(IWVideoEditItemView::kNibName, &IWVideoEditItemView::buildNib);

    auto board = kit::Storyboard::define(kStoryboard);
    board->addScene(kRecordScene, [] { return std::make_shared<IWVideoRecordViewController>(); });
    board->addScene(kNavigationScene, [] {
        auto nav = std::make_shared<IWBaseNavigationViewController>();
        auto recording = kit::Storyboard::named(kStoryboard);
        auto root = recording ? recording->instantiateViewController(kRecordScene) : nullptr;
        if (root) nav->setViewControllers({root}, false);
        return nav;
    });
    board->setInitialScene(kNavigationScene);
    board->addScene(kChoiceScene, [] { return std::make_shared<IWVideoChoiceViewController>(); });
    // Publishing comes with its own screens; until then the segues lead to what keeps the
    // hand-over for inspection.
    board->addScene(kPubScene, [] { return std::make_shared<PendingPub>(); });
    board->addScene(kPubShareScene, [] {
        return std::make_shared<IWPendingScreen>("IWJorvShowPubShareViewController");
    });
    board->addSegue(kRecordScene, IWVideoRecordViewController::kPubSegue, kPubScene,
                    kit::SegueKind::show);
    board->addSegue(kRecordScene, IWVideoRecordViewController::kChoiceSegue, kChoiceScene,
                    kit::SegueKind::present);
    board->addSegue(kPubScene, kPubShareSegue, kPubShareScene, kit::SegueKind::show);
}
