#include "app/IWSignInGate.h"

#include "app/IWAuthNavigationViewController.h"
#include "kit/runtime/ProcessReset.h"
#include "kit/ui/Storyboard.h"

namespace {

std::function<std::shared_ptr<IWUser>()>& userSource() {
    static std::function<std::shared_ptr<IWUser>()> source;
    return source;
}

const bool registered = [] {
    kit::registerProcessReset([] { userSource() = nullptr; });
    return true;
}();

}  // namespace

std::shared_ptr<IWUser> IWSignInGate::signedInUser() {
    auto source = userSource();
    return source ? source() : nullptr;
}

void IWSignInGate::setSignedInUserSource(std::function<std::shared_ptr<IWUser>()> source) {
    userSource() = std::move(source);
}

void IWSignInGate::check(const std::shared_ptr<kit::ViewController>& screen,
                         std::function<void(std::shared_ptr<IWUser>)> refresh,
                         IWCheckUserCompletion done) {
    if (signedInUser()) {
        if (done) done(true);
        return;
    }
    auto board = kit::Storyboard::named(kStoryboard);
    auto auth = std::dynamic_pointer_cast<IWAuthNavigationViewController>(
        board ? board->instantiateViewController(kScene) : nullptr);
    if (!auth || !screen) {
        if (done) done(false);
        return;
    }
    // Holds the screen until the report: the screen must hear how its action came out.
    auth->setAuthBlock([screen, refresh = std::move(refresh), done](bool ok) {
        if (refresh) refresh(signedInUser());
        if (done) done(ok);
    });
    if (!screen->present(auth, true)) {
        auth->setAuthBlock(nullptr);
        if (done) done(false);
    }
}
