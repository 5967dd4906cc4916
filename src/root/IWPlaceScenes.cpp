/*
 * Adds the scenic shows screen and the honeycomb search to the "Main" storyboard and registers the
 * nibs of three scenic views. It links search to scenic shows, scenic shows to show detail, and
 * the feed to search. It must run after IWRegisterShowScenes defines Main.
 */
#include "root/IWPlaceScenes.h"

#include <memory>

#include "kit/ui/Storyboard.h"
#include "places/IWScenicShowsTableViewCell.h"
#include "places/IWScenicShowsViewController.h"
#include "places/IWScenicSixPrismSearchViewController.h"
#include "places/IWScenicSixPrismView.h"
#include "places/IWSingleVideoDetailView.h"
#include "root/IWShowScenes.h"
#include "shows/IWIndexViewController.h"
#include "shows/IWJorvShowDetailViewController.h"

void IWRegisterPlaceScenes() {
    using namespace IWPlaceScenes;
    using IWShowScenes::kIndexScene;
    // The nibs are registered before the board is checked, so they exist even when Main is missing
    // and nothing else is added.
    IWScenicShowsTableViewCell::registerNib();
    IWScenicSixPrismView::registerNib();
    IWSingleVideoDetailView::registerNib();
    auto board = kit::Storyboard::named(IWShowScenes::kStoryboard);
    if (!board) return;
    board->addScene(kScenicShowsScene,
                    [] { return std::make_shared<IWScenicShowsViewController>(); });
    board->addScene(kSixPrismScene,
                    [] { return std::make_shared<IWScenicSixPrismSearchViewController>(); });
    board->addSegue(kScenicShowsScene, IWScenicShowsViewController::kShowDetailSegue,
                    IWJorvShowDetailViewController::kSceneIdentifier, kit::SegueKind::show);
    board->addSegue(kSixPrismScene, IWScenicSixPrismSearchViewController::kScenicShowsSegue,
                    kScenicShowsScene, kit::SegueKind::show);
    // This segue starts from the feed scene that IWRegisterShowScenes put into Main.
    board->addSegue(kIndexScene, IWIndexViewController::kScenicSearchSegue, kSixPrismScene,
                    kit::SegueKind::show);
}
