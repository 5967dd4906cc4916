#include "root/IWMyListScenes.h"

#include <memory>

#include "kit/ui/Storyboard.h"
#include "shows/IWMyAttentionTabelViewController.h"
#include "shows/IWMyCollectViewController.h"
#include "shows/IWMyVideosViewController.h"

namespace {

constexpr const char* kUserCenterStoryboard = "UserCenter";
constexpr const char* kMainStoryboard = "Main";
constexpr const char* kShowDetailScene = "idIWJorvShowDetailViewController";

}  // namespace

void IWRegisterMyListScenes() {
    auto board = kit::Storyboard::named(kUserCenterStoryboard);
    if (!board) return;
    board->addScene("idIWMyVideosViewController",
                    [] { return std::make_shared<IWMyVideosViewController>(); });
    board->addScene("idIWMyCollectViewController",
                    [] { return std::make_shared<IWMyCollectViewController>(); });
    board->addScene("idIWMyAttentionTabelViewController",
                    [] { return std::make_shared<IWMyAttentionTabelViewController>(); });
    // The show detail scene is the main storyboard's own, made when the link is followed.
    board->addScene(kShowDetailScene, []() -> std::shared_ptr<kit::ViewController> {
        auto main = kit::Storyboard::named(kMainStoryboard);
        return main ? main->instantiateViewController(kShowDetailScene) : nullptr;
    });
    board->addSegue("idIWMyVideosViewController", IWMyVideosViewController::kShowDetailSegue,
                    kShowDetailScene, kit::SegueKind::show);
    board->addSegue("idIWMyCollectViewController", IWMyCollectViewController::kShowDetailSegue,
                    kShowDetailScene, kit::SegueKind::show);
}
