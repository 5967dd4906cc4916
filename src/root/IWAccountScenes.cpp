#include "root/IWAccountScenes.h"

#include <memory>
#include <string>

#include "app/IWAuthNavigationViewController.h"
#include "app/IWBaseNavigationViewController.h"
#include "app/IWSignInGate.h"
#include "kit/ui/Storyboard.h"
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

namespace {

constexpr const char* kUserCenterStoryboard = "UserCenter";
constexpr const char* kUserCenterNavigationScene = "idIWUserCenterNavigationViewController";

template <class T>
kit::Storyboard::Builder make() {
    return [] { return std::make_shared<T>(); };
}

// A navigation controller of the storyboard whose first screen is the root scene.
template <class Nav>
void addNavigationScene(kit::Storyboard& board, const std::string& scene,
                        const std::string& rootScene) {
    board.addScene(scene, [name = board.name(), rootScene] {
        auto nav = std::make_shared<Nav>();
        auto owner = kit::Storyboard::named(name);
        auto root = owner ? owner->instantiateViewController(rootScene) : nullptr;
        if (root) nav->setViewControllers({root}, false);
        return nav;
    });
    board.setInitialScene(scene);
}

void defineAuthStoryboard() {
    auto board = kit::Storyboard::define(IWSignInGate::kStoryboard);
    board->addScene("idIWLoginViewController", make<IWLoginViewController>());
    board->addScene("idIWRegisterViewController", make<IWRegisterViewController>());
    board->addScene("idIWForgotPasswordViewController", make<IWForgotPasswordViewController>());
    board->addScene("idIWPasswordSetViewController", make<IWPasswordSetViewController>());
    board->addScene("idIWUserAgreementViewController", make<IWUserAgreementViewController>());
    addNavigationScene<IWAuthNavigationViewController>(*board, IWSignInGate::kScene,
                                                       "idIWLoginViewController");

    using kit::SegueKind;
    board->addSegue("idIWLoginViewController", IWLoginViewController::kRegisterSegue,
                    "idIWRegisterViewController", SegueKind::show);
    board->addSegue("idIWLoginViewController", IWLoginViewController::kForgotPasswordSegue,
                    "idIWForgotPasswordViewController", SegueKind::show);
    board->addSegue("idIWRegisterViewController", IWRegisterViewController::kPasswordSegue,
                    "idIWPasswordSetViewController", SegueKind::show);
    board->addSegue("idIWForgotPasswordViewController",
                    IWForgotPasswordViewController::kPasswordSegue, "idIWPasswordSetViewController",
                    SegueKind::show);
    board->addSegue("idIWRegisterViewController", IWRegisterViewController::kAgreementSegue,
                    "idIWUserAgreementViewController", SegueKind::show);
}

void defineUserCenterStoryboard() {
    auto board = kit::Storyboard::define(kUserCenterStoryboard);
    board->addScene("idIWUserCenterViewController", make<IWUserCenterViewController>());
    board->addScene("idIWUserInfoEditViewController", make<IWUserInfoEditViewController>());
    board->addScene("idIWSettingsViewController", make<IWSettingsViewController>());
    board->addScene("idIWPasswordSetViewController", make<IWPasswordSetViewController>());
    board->addScene("idIWAboutJorvistaTableViewController",
                    make<IWAboutJorvistaTableViewController>());
    board->addScene("idIWContactUsViewController", make<IWContactUsViewController>());
    board->addScene("idIWUserAgreementViewController", make<IWUserAgreementViewController>());
    addNavigationScene<IWBaseNavigationViewController>(*board, kUserCenterNavigationScene,
                                                       "idIWUserCenterViewController");

    using kit::SegueKind;
    using UC = IWUserCenterViewController;
    const std::pair<const char*, const char*> fromCentre[] = {
        {UC::kSettingsSegue, "idIWSettingsViewController"},
        {UC::kUserInfoSegue, "idIWUserInfoEditViewController"},
        {UC::kMyVideosSegue, "idIWMyVideosViewController"},
        {UC::kMyCollectSegue, "idIWMyCollectViewController"},
        {UC::kMyAttentionSegue, "idIWMyAttentionTabelViewController"},
    };
    for (const auto& [segue, scene] : fromCentre)
        board->addSegue("idIWUserCenterViewController", segue, scene, SegueKind::show);
    board->addSegue("idIWSettingsViewController", IWSettingsViewController::kPasswordSegue,
                    "idIWPasswordSetViewController", SegueKind::show);
    board->addSegue("idIWSettingsViewController", IWSettingsViewController::kAboutSegue,
                    "idIWAboutJorvistaTableViewController", SegueKind::show);
    board->addSegue("idIWSettingsViewController", IWSettingsViewController::kAgreementSegue,
                    "idIWUserAgreementViewController", SegueKind::show);
    board->addSegue("idIWAboutJorvistaTableViewController",
                    IWAboutJorvistaTableViewController::kAgreementSegue,
                    "idIWUserAgreementViewController", SegueKind::show);
    board->addSegue("idIWAboutJorvistaTableViewController",
                    IWAboutJorvistaTableViewController::kContactSegue,
                    "idIWContactUsViewController", SegueKind::show);
}

}  // namespace

void IWRegisterAccountScenes() {
    defineAuthStoryboard();
    defineUserCenterStoryboard();
}
