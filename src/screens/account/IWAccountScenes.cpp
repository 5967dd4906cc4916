/*
 * Defines the sign-in storyboard: each scene identifier maps to a builder, the sign-in gate scene
 * is the initial one, and the pushes between screens are declared as show segues.
 * IWRegisterAccountScenes must run before any code instantiates from this storyboard.
 */
#include "screens/account/IWAccountScenes.h"

#include <memory>

#include "app/IWAuthNavigationViewController.h"
#include "app/IWSignInGate.h"
#include "kit/ui/Storyboard.h"
#include "screens/account/IWForgotPasswordViewController.h"
#include "screens/account/IWLoginViewController.h"
#include "screens/account/IWPasswordSetViewController.h"
#include "screens/account/IWRegisterViewController.h"

namespace {

template <class T>
kit::Storyboard::Builder make() {
    // Each call of the builder makes a new screen.
    return [] { return std::make_shared<T>(); };
}

void defineAuthStoryboard() {
    auto board = kit::Storyboard::define(IWSignInGate::kStoryboard);
    board->addScene("idIWLoginViewController", make<IWLoginViewController>());
    board->addScene("idIWRegisterViewController", make<IWRegisterViewController>());
    board->addScene("idIWForgotPasswordViewController", make<IWForgotPasswordViewController>());
    board->addScene("idIWPasswordSetViewController", make<IWPasswordSetViewController>());
    // The gate scene is a navigation whose root is a fresh login screen, taken from this same
    // storyboard when the builder runs. If the login scene cannot be made, the navigation starts
    // empty.
    board->addScene(IWSignInGate::kScene, [] {
        auto nav = std::make_shared<IWAuthNavigationViewController>();
        auto auth = kit::Storyboard::named(IWSignInGate::kStoryboard);
        auto login = auth ? auth->instantiateViewController("idIWLoginViewController") : nullptr;
        if (login) nav->setViewControllers({login}, false);
        return nav;
    });
    board->setInitialScene(IWSignInGate::kScene);

    using kit::SegueKind;
    board->addSegue("idIWLoginViewController", IWLoginViewController::kRegisterSegue,
                    "idIWRegisterViewController", SegueKind::show);
    board->addSegue("idIWLoginViewController", IWLoginViewController::kForgotPasswordSegue,
                    "idIWForgotPasswordViewController", SegueKind::show);
    // Registration and recovery both lead to the same password scene; each phone check screen
    // gives it its own type in prepareForSegue.
    board->addSegue("idIWRegisterViewController", IWRegisterViewController::kPasswordSegue,
                    "idIWPasswordSetViewController", SegueKind::show);
    board->addSegue("idIWForgotPasswordViewController",
                    IWForgotPasswordViewController::kPasswordSegue, "idIWPasswordSetViewController",
                    SegueKind::show);
}

}  // namespace

void IWRegisterAccountScenes() {
    defineAuthStoryboard();
}
