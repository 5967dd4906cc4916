#include "root/IWPlaceScenes.h"

#include <memory>

#include "kit/ui/Storyboard.h"
#include "places/IWScenicShowsTableViewCell.h"
#include "places/IWScenicShowsViewController.h"
#include "places/IWScenicSixPrismSearchViewController.h"
#include "places/IWScenicSixPrismView.h"
#include "places/IWSingleVideoDetailView.h"

namespace {

constexpr const char* kMainStoryboard = "Main";
constexpr const char* kIndexScene = "idIWIndexViewController";
constexpr const char* kShowDetailScene = "idIWJorvShowDetailViewController";
constexpr const char* kScenicShowsScene = "idIWScenicShowsViewController";
constexpr const char* kSixPrismScene = "idIWScenicSixPrismSearchViewController";
constexpr const char* kIndexToSixPrismSegue =
    "idIWIndexViewControllerToIWScenicSixPrismSearchViewController";

}  // namespace

void IWRegisterPlaceScenes() {
    IWScenicShowsTableViewCell::registerNib();
    IWScenicSixPrismView::registerNib();
    IWSingleVideoDetailView::registerNib();
    auto board = kit::Storyboard::named(kMainStoryboard);
    if (!board) return;
    board->addScene(kScenicShowsScene,
                    [] { return std::make_shared<IWScenicShowsViewController>(); });
    board->addScene(kSixPrismScene,
                    [] { return std::make_shared<IWScenicSixPrismSearchViewController>(); });
    board->addSegue(kScenicShowsScene, IWScenicShowsViewController::kShowDetailSegue,
                    kShowDetailScene, kit::SegueKind::show);
    board->addSegue(kSixPrismScene, IWScenicSixPrismSearchViewController::kScenicShowsSegue,
                    kScenicShowsScene, kit::SegueKind::show);
    board->addSegue(kIndexScene, kIndexToSixPrismSegue, kSixPrismScene, kit::SegueKind::show);
}
