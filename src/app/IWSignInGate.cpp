/*
 * Decides at a screen's action whether a sign-in is needed. With a user cached in IWUC it answers
 * true at once. Otherwise it instantiates the auth navigation controller, arms its auth block and
 * presents it; when the controller goes away, the block reports the current user to refresh and
 * the outcome to done.
 */
#include "app/IWSignInGate.h"

#include "account/IWUC.h"
#include "app/IWAuthNavigationViewController.h"
#include "kit/ui/Storyboard.h"

std::shared_ptr<IWUser> IWSignInGate::signedInUser() {
    return IWUC::sharedInstance().user();
}

void IWSignInGate::check(const std::shared_ptr<kit::ViewController>& screen,
                         std::function<void(std::shared_ptr<IWUser>)> refresh,
                         IWCheckUserCompletion done) {
    IWUC& uc = IWUC::sharedInstance();
    if (uc.user()) {
        // done receives the shared IWUC along with the outcome.
        if (done) done(true, uc);
        return;
    }
    auto board = kit::Storyboard::named(kStoryboard);
    auto auth = std::dynamic_pointer_cast<IWAuthNavigationViewController>(
        board ? board->instantiateViewController(kScene) : nullptr);
    // A missing storyboard, a scene of the wrong type or a null screen fails at once with false,
    // without presenting anything.
    if (!auth || !screen) {
        if (done) done(false, uc);
        return;
    }
    // Holds the screen until the report: the screen must hear how its action came out.
    auth->setAuthBlock([screen, refresh = std::move(refresh), done](bool ok) {
        IWUC& uc = IWUC::sharedInstance();
        // The user is read again at report time, so refresh gets nullptr after a cancel.
        if (refresh) refresh(uc.user());
        if (done) done(ok, uc);
    });
    // When presenting fails, the block is cleared so that the controller's destructor does not
    // report a second time.
    if (!screen->present(auth, true)) {
        auth->setAuthBlock(nullptr);
        if (done) done(false, uc);
    }
}
