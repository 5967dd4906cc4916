#include "app/IWAuthNavigationViewController.h"

#include "app/IWSignInGate.h"
#include "kit/runtime/RunLoop.h"

IWAuthNavigationViewController::~IWAuthNavigationViewController() {
    // Dismissed while covered by a screen of its own (both went at once): it was never told it
    // would disappear, so the report is still owed. Posted, so no caller code runs while this
    // controller is being destroyed.
    if (auto block = std::move(authBlock_)) {
        kit::RunLoop::main().post([block] { block(IWSignInGate::signedInUser() != nullptr); });
    }
}

void IWAuthNavigationViewController::viewWillDisappear(bool animated) {
    if (authBlock_ && isBeingDismissed()) {
        auto block = std::move(authBlock_);
        authBlock_ = nullptr;
        block(IWSignInGate::signedInUser() != nullptr);
    }
    IWBaseNavigationViewController::viewWillDisappear(animated);
}
