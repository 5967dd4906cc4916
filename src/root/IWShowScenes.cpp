#include "root/IWShowScenes.h"

#include <memory>

#include "app/IWBaseNavigationViewController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "shows/IWCommentListViewController.h"
#include "shows/IWIndexViewController.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "shows/IWUMengShare.h"

namespace {

constexpr const char* kMainStoryboard = "Main";
constexpr const char* kIndexNavigationScene = "idIWIndexNavigationViewController";
constexpr const char* kIndexScene = "idIWIndexViewController";
constexpr const char* kShowDetailScene = IWJorvShowDetailViewController::kSceneIdentifier;
constexpr const char* kCommentListScene = "idIWCommentListViewController";
// Built with the other scenic screens (IWRegisterPlaceScenes).
constexpr const char* kScenicShowsScene = "idIWScenicShowsViewController";

}  // namespace

void IWRegisterShowScenes() {
    kit::Nib::define(IWUMengShare::kNibName, &IWUMengShare::buildNib);
    auto board = kit::Storyboard::define(kMainStoryboard);
    board->addScene(kIndexScene, [] { return std::make_shared<IWIndexViewController>(); });
    board->addScene(kIndexNavigationScene, [] {
        auto nav = std::make_shared<IWBaseNavigationViewController>();
        auto main = kit::Storyboard::named(kMainStoryboard);
        auto index = main ? main->instantiateViewController(kIndexScene) : nullptr;
        if (index) nav->setViewControllers({index}, false);
        return nav;
    });
    board->setInitialScene(kIndexNavigationScene);

    board->addScene(kShowDetailScene,
                    [] { return std::make_shared<IWJorvShowDetailViewController>(); });
    board->addScene(kCommentListScene,
                    [] { return std::make_shared<IWCommentListViewController>(); });
    board->addSegue(kShowDetailScene, IWJorvShowDetailViewController::kCommentListSegue,
                    kCommentListScene, kit::SegueKind::show);
    board->addSegue(kShowDetailScene, IWJorvShowDetailViewController::kRelatedShowSegue,
                    kShowDetailScene, kit::SegueKind::show);
    board->addSegue(kIndexScene, IWIndexViewController::kShowDetailSegue, kShowDetailScene,
                    kit::SegueKind::show);
    board->addSegue(kIndexScene, IWIndexViewController::kScenicShowsSegue, kScenicShowsScene,
                    kit::SegueKind::show);
}
