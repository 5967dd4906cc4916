/*
 * Defines the account storyboards in the kit's registries: one for signing in and registering, and
 * one for the user centre. Each board gets a builder per scene, a navigation scene set as its
 * initial scene, and the push segues between its screens. Scenes are built only when a storyboard
 * instantiates them. IWRegisterMyListScenes must run after this, because it looks up the
 * user-centre board by name and adds the list screens that this file's segues already point to.
 */
#include "root/IWAccountScenes.h"

#include <memory>
#include <string>

#include "app/IWAuthNavigationViewController.h"
#include "app/IWBaseNavigationViewController.h"
#include "app/IWEntryScenes.h"
#include "app/IWSignInGate.h"
#include "kit/ui/Storyboard.h"
#include "root/IWMyListScenes.h"
#include "screens/account/IWAboutJorvistaTableViewController.h"
#include "screens/account/IWContactUsViewController.h"
#include "screens/account/IWForgotPasswordViewController.h"
#include "screens/account/IWLoginViewController.h"
#include "screens/account/IWPasswordSetViewController.h"
#include "screens/account/IWRegisterViewController.h"
#include "screens/account/IWSettingsViewController.h"
#include "screens/account/IWUserAgreementViewController.h"
#include "screens/account/IWUserCenterViewController.h"
#include "screens/account/IWUserInfoEditViewController.h"

// The helpers live in the family's namespace: a using-directive at file scope would reach every
// file a unity build puts in the same batch.
namespace IWAccountScenes {
namespace {

using namespace IWMyListScenes;
using IWEntryScenes::kUserCenterNavigationScene;
using IWEntryScenes::kUserCenterStoryboard;
// The sign-in storyboard's name and its three scene identifiers come from the classes that open
// them, so the identifiers registered here are the same ones those screens ask for.
constexpr const char* kAuthStoryboard = IWSignInGate::kStoryboard;
constexpr kit::SceneId kAuthNavigationScene = IWSignInGate::kScene;
constexpr kit::SceneId kRegisterScene = IWRegisterViewController::kSceneId;
constexpr kit::SceneId kForgotPasswordScene = IWForgotPasswordViewController::kSceneId;

// A builder that makes a new T each time the scene is instantiated. It captures nothing, so one
// helper serves every plain scene.
template <class T>
kit::Storyboard::Builder make() {
    return [] { return std::make_shared<T>(); };
}

// A navigation controller of the storyboard whose first screen is the root scene.
template <class Nav>
void addNavigationScene(kit::Storyboard& board, kit::SceneId scene, kit::SceneId rootScene) {
    // The builder keeps the board's name, not the board, and looks it up again each time the
    // navigation scene is built. So the lambda stored in the board holds no pointer back to it. If
    // no storyboard of that name exists then, or the root scene cannot be built, the navigation
    // controller comes back with no screens.
    board.addScene(scene, [name = board.name(), rootScene] {
        auto nav = std::make_shared<Nav>();
        auto owner = kit::Storyboard::named(name);
        auto root = owner ? owner->instantiateViewController(rootScene) : nullptr;
        if (root) nav->setViewControllers({root}, false);
        return nav;
    });
    // Each call makes its navigation scene the board's initial scene, so the storyboard opens
    // inside that navigation controller.
    board.setInitialScene(scene);
}

void defineAuthStoryboard() {
    auto board = kit::Storyboard::define(kAuthStoryboard);
    board->addScene(kLoginScene, make<IWLoginViewController>());
    board->addScene(kRegisterScene, make<IWRegisterViewController>());
    board->addScene(kForgotPasswordScene, make<IWForgotPasswordViewController>());
    // The password and agreement screens are registered in this board and again in the user-centre
    // board. Each board's segues lead to its own copy.
    board->addScene(kPasswordSetScene, make<IWPasswordSetViewController>());
    board->addScene(kUserAgreementScene, make<IWUserAgreementViewController>());
    addNavigationScene<IWAuthNavigationViewController>(*board, kAuthNavigationScene, kLoginScene);

    using kit::SegueKind;
    board->addSegue(kLoginScene, IWLoginViewController::kRegisterSegue, kRegisterScene,
                    SegueKind::show);
    board->addSegue(kLoginScene, IWLoginViewController::kForgotPasswordSegue, kForgotPasswordScene,
                    SegueKind::show);
    board->addSegue(kRegisterScene, IWRegisterViewController::kPasswordSegue, kPasswordSetScene,
                    SegueKind::show);
    board->addSegue(kForgotPasswordScene, IWForgotPasswordViewController::kPasswordSegue,
                    kPasswordSetScene, SegueKind::show);
    board->addSegue(kRegisterScene, IWRegisterViewController::kAgreementSegue, kUserAgreementScene,
                    SegueKind::show);
}

void defineUserCenterStoryboard() {
    auto board = kit::Storyboard::define(kUserCenterStoryboard);
    board->addScene(kUserCenterScene, make<IWUserCenterViewController>());
    board->addScene(kUserInfoEditScene, make<IWUserInfoEditViewController>());
    board->addScene(kSettingsScene, make<IWSettingsViewController>());
    board->addScene(kPasswordSetScene, make<IWPasswordSetViewController>());
    board->addScene(kAboutScene, make<IWAboutJorvistaTableViewController>());
    board->addScene(kContactUsScene, make<IWContactUsViewController>());
    board->addScene(kUserAgreementScene, make<IWUserAgreementViewController>());
    addNavigationScene<IWBaseNavigationViewController>(*board, kUserCenterNavigationScene,
                                                       kUserCenterScene);

    using kit::SegueKind;
    using UC = IWUserCenterViewController;
    // Five pushes from the user centre. The three list scenes are not added here;
    // IWRegisterMyListScenes adds them to this board later.
    const std::pair<kit::SegueId, kit::SceneId> fromCentre[] = {
        {UC::kSettingsSegue, kSettingsScene},       {UC::kUserInfoSegue, kUserInfoEditScene},
        {UC::kMyVideosSegue, kMyVideosScene},       {UC::kMyCollectSegue, kMyCollectScene},
        {UC::kMyAttentionSegue, kMyAttentionScene},
    };
    for (const auto& [segue, scene] : fromCentre)
        board->addSegue(kUserCenterScene, segue, scene, SegueKind::show);
    board->addSegue(kSettingsScene, IWSettingsViewController::kPasswordSegue, kPasswordSetScene,
                    SegueKind::show);
    board->addSegue(kSettingsScene, IWSettingsViewController::kAboutSegue, kAboutScene,
                    SegueKind::show);
    board->addSegue(kSettingsScene, IWSettingsViewController::kAgreementSegue, kUserAgreementScene,
                    SegueKind::show);
    board->addSegue(kAboutScene, IWAboutJorvistaTableViewController::kAgreementSegue,
                    kUserAgreementScene, SegueKind::show);
    board->addSegue(kAboutScene, IWAboutJorvistaTableViewController::kContactSegue, kContactUsScene,
                    SegueKind::show);
}

}  // namespace
}  // namespace IWAccountScenes

// The sign-in board is defined first, then the user-centre board. IWRegisterMyListScenes finds
// nothing to extend unless the user-centre board exists.
void IWRegisterAccountScenes() {
    IWAccountScenes::defineAuthStoryboard();
    IWAccountScenes::defineUserCenterStoryboard();
}
