/*
 * Extends the "UserCenter" storyboard with the three list screens and the show detail scene. It
 * links the videos and collection lists to that detail scene. If "UserCenter" is not defined yet,
 * it returns without adding anything.
 */
#include "root/IWMyListScenes.h"

#include <memory>

#include "app/IWEntryScenes.h"
#include "kit/ui/Storyboard.h"
#include "root/IWShowScenes.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "shows/IWMyAttentionTabelViewController.h"
#include "shows/IWMyCollectViewController.h"
#include "shows/IWMyVideosViewController.h"

void IWRegisterMyListScenes() {
    using namespace IWMyListScenes;
    auto board = kit::Storyboard::named(IWEntryScenes::kUserCenterStoryboard);
    // This is skipped silently when the account scenes have not run, so the user centre's segues
    // to these lists would have no scene to reach.
    if (!board) return;
    board->addScene(kMyVideosScene, [] { return std::make_shared<IWMyVideosViewController>(); });
    board->addScene(kMyCollectScene, [] { return std::make_shared<IWMyCollectViewController>(); });
    board->addScene(kMyAttentionScene,
                    [] { return std::make_shared<IWMyAttentionTabelViewController>(); });
    // The show detail scene is the main storyboard's own, made when the link is followed.
    board->addScene(IWJorvShowDetailViewController::kSceneIdentifier,
                    []() -> std::shared_ptr<kit::ViewController> {
                        // Main is looked up when the link is followed, not at registration, so it
                        // can be defined after this runs. If it is missing then, the scene builds
                        // nothing.
                        auto main = kit::Storyboard::named(IWShowScenes::kStoryboard);
                        return main ? main->instantiateViewController(
                                          IWJorvShowDetailViewController::kSceneIdentifier)
                                    : nullptr;
                    });
    // Only the videos and collection lists lead to the show detail; the followed-users list gets
    // no segue here.
    board->addSegue(kMyVideosScene, IWMyVideosViewController::kShowDetailSegue,
                    IWJorvShowDetailViewController::kSceneIdentifier, kit::SegueKind::show);
    board->addSegue(kMyCollectScene, IWMyCollectViewController::kShowDetailSegue,
                    IWJorvShowDetailViewController::kSceneIdentifier, kit::SegueKind::show);
}
