#include "root/IWShowScenes.h"

#include <memory>

#include "app/IWBaseNavigationViewController.h"
#include "kit/ui/Storyboard.h"
#include "shows/IWIndexViewController.h"
#include "shows/IWPendingScreen.h"

namespace {

constexpr const char* kMainStoryboard = "Main";
constexpr const char* kIndexNavigationScene = "idIWIndexNavigationViewController";
constexpr const char* kIndexScene = "idIWIndexViewController";
constexpr const char* kShowDetailScene = "idIWJorvShowDetailViewController";
// Built with the other scenic screens (IWRegisterPlaceScenes).
constexpr const char* kScenicShowsScene = "idIWScenicShowsViewController";

kit::Storyboard::Builder pending(const char* destination) {
    return [destination] { return std::make_shared<IWPendingScreen>(destination); };
}

void definePendingStoryboard(const char* name, const char* scene) {
    if (kit::Storyboard::named(name)) return;
    kit::Storyboard::define(name)->addScene(scene, pending(name)).setInitialScene(scene);
}

}  // namespace

void IWRegisterShowScenes() {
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

    board->addScene(kShowDetailScene, pending("IWJorvShowDetailViewController"));
    board->addSegue(kIndexScene, IWIndexViewController::kShowDetailSegue, kShowDetailScene,
                    kit::SegueKind::show);
    board->addSegue(kIndexScene, IWIndexViewController::kScenicShowsSegue, kScenicShowsScene,
                    kit::SegueKind::show);

    definePendingStoryboard(IWIndexViewController::kRecordingStoryboard,
                            IWIndexViewController::kRecordingScene);
}
