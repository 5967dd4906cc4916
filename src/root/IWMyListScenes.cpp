#include "root/IWMyListScenes.h"

#include <memory>

#include "kit/ui/Storyboard.h"
#include "shows/IWMyAttentionTabelViewController.h"
#include "shows/IWMyCollectViewController.h"
#include "shows/IWMyVideosViewController.h"

namespace {

constexpr const char* kMyListsBoard = "UserCenter";
constexpr const char* kMyListsMainBoard = "Main";
constexpr const char* kMyListsShowDetailScene = "idIWJorvShowDetailViewController";

}  // namespace

void IWRegisterMyListScenes() {
    auto board = kit::Storyboard::named(kMyListsBoard);
    if (!board) return;
    board->addScene("idIWMyVideosViewController",
                    [] { return std::make_shared<IWMyVideosViewController>(); });
    board->addScene("idIWMyCollectViewController",
                    [] { return std::make_shared<IWMyCollectViewController>(); });
    board->addScene("idIWMyAttentionTabelViewController",
                    [] { return std::make_shared<IWMyAttentionTabelViewController>(); });
    // The show detail scene is the main storyboard's own, made when the link is followed.
    board->addScene(kMyListsShowDetailScene, []() -> std::shared_ptr<kit::ViewController> {
        auto main = kit::Storyboard::named(kMyListsMainBoard);
        return main ? main->instantiateViewController(kMyListsShowDetailScene) : nullptr;
    });
    board->addSegue("idIWMyVideosViewController", IWMyVideosViewController::kShowDetailSegue,
                    kMyListsShowDetailScene, kit::SegueKind::show);
    board->addSegue("idIWMyCollectViewController", IWMyCollectViewController::kShowDetailSegue,
                    kMyListsShowDetailScene, kit::SegueKind::show);
}
