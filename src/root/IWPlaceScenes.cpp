#include "root/IWPlaceScenes.h"

#include <memory>

#include "kit/ui/Storyboard.h"
#include "places/IWScenicShowsTableViewCell.h"
#include "places/IWScenicShowsViewController.h"
#include "places/IWScenicSixPrismSearchViewController.h"
#include "places/IWScenicSixPrismView.h"
#include "places/IWSingleVideoDetailView.h"

namespace {

constexpr const char* kPlacesMainBoard = "Main";
constexpr const char* kPlacesIndexScene = "idIWIndexViewController";
constexpr const char* kPlacesShowDetailScene = "idIWJorvShowDetailViewController";
constexpr const char* kPlacesScenicShowsScene = "idIWScenicShowsViewController";
constexpr const char* kSixPrismScene = "idIWScenicSixPrismSearchViewController";
constexpr const char* kIndexToSixPrismSegue =
    "idIWIndexViewControllerToIWScenicSixPrismSearchViewController";

}  // namespace

void IWRegisterPlaceScenes() {
    IWScenicShowsTableViewCell::registerNib();
    IWScenicSixPrismView::registerNib();
    IWSingleVideoDetailView::registerNib();
    auto board = kit::Storyboard::named(kPlacesMainBoard);
    if (!board) return;
    board->addScene(kPlacesScenicShowsScene,
                    [] { return std::make_shared<IWScenicShowsViewController>(); });
    board->addScene(kSixPrismScene,
                    [] { return std::make_shared<IWScenicSixPrismSearchViewController>(); });
    board->addSegue(kPlacesScenicShowsScene, IWScenicShowsViewController::kShowDetailSegue,
                    kPlacesShowDetailScene, kit::SegueKind::show);
    board->addSegue(kSixPrismScene, IWScenicSixPrismSearchViewController::kScenicShowsSegue,
                    kPlacesScenicShowsScene, kit::SegueKind::show);
    board->addSegue(kPlacesIndexScene, kIndexToSixPrismSegue, kSixPrismScene, kit::SegueKind::show);
}
