/*
 * Defines the "Main" storyboard and the share panel's nib. Its initial scene is a navigation
 * controller holding the feed. The show detail and comment list are added, with their segues from
 * the feed. One feed segue targets the scenic shows scene, which IWRegisterPlaceScenes adds to
 * this board afterwards.
 */
#include "root/IWShowScenes.h"

#include <memory>

#include "app/IWBaseNavigationViewController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "root/IWPlaceScenes.h"
#include "shows/IWCommentListViewController.h"
#include "shows/IWIndexViewController.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "shows/IWUMengShare.h"

void IWRegisterShowScenes() {
    using namespace IWShowScenes;
    constexpr kit::SceneId kShowDetailScene = IWJorvShowDetailViewController::kSceneIdentifier;
    // Built with the other scenic screens (IWRegisterPlaceScenes).
    using IWPlaceScenes::kScenicShowsScene;
    kit::Nib::define(IWUMengShare::kNibName, &IWUMengShare::buildNib);
    auto board = kit::Storyboard::define(kStoryboard);
    board->addScene(kIndexScene, [] { return std::make_shared<IWIndexViewController>(); });
    // The builder looks up "Main" by name each time the scene is built. If the board or the feed
    // cannot be built, the navigation controller starts empty.
    board->addScene(kIndexNavigationScene, [] {
        auto nav = std::make_shared<IWBaseNavigationViewController>();
        auto main = kit::Storyboard::named(kStoryboard);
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
    // The related-show segue leads from the detail scene back to itself, so one detail can be
    // pushed on another.
    board->addSegue(kShowDetailScene, IWJorvShowDetailViewController::kRelatedShowSegue,
                    kShowDetailScene, kit::SegueKind::show);
    board->addSegue(kIndexScene, IWIndexViewController::kShowDetailSegue, kShowDetailScene,
                    kit::SegueKind::show);
    board->addSegue(kIndexScene, IWIndexViewController::kScenicShowsSegue, kScenicShowsScene,
                    kit::SegueKind::show);
}
