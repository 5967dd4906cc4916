#include "app/IWBaseViewController.h"

void IWBaseViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<IWBaseViewController>(shared_from_this());
    // Both delegates default to the screen itself; a subclass may replace them after this call.
    baseDelegate_ = std::weak_ptr<IWBaseViewControllerDelegate>(self);
    loadingDelegate_ = std::weak_ptr<IWLoadingViewDataSource>(self);

    auto source = loadingDelegate();
    // Without a data source, or when it answers nullptr, no loading view is shown.
    if (!source) return;
    loadingView_ = source->getLoadingView();
    // For example, a screen answering nullopt passes kDefaultLoadingViewMaxWaitTime, 30 seconds.
    double maxWait = source->getLoadingViewMaxWaitTime().value_or(kDefaultLoadingViewMaxWaitTime);
    if (loadingView_) loadingView_->showLoadingViewIn(view(), maxWait);
}

void IWBaseViewController::checkUser(IWCheckUserCompletion done) {
    auto self = std::static_pointer_cast<IWBaseViewController>(shared_from_this());
    IWSignInGate::check(
        self,
        [self](std::shared_ptr<IWUser> user) {
            // self is held strongly until the sign-in report. refreshByUser goes to whatever base
            // delegate is current then, which need not be the screen.
            if (auto delegate = self->baseDelegate()) delegate->refreshByUser(std::move(user));
        },
        std::move(done));
}
