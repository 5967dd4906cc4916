#pragma once
#include <memory>
#include <string>

#include "app/IWBaseViewControllerDelegate.h"
#include "app/IWLoadingViewDataSource.h"
#include "app/IWSignInGate.h"
#include "kit/base/TypeName.h"
#include "kit/ui/ViewController.h"

// The base of the app's plain screens: the sign-in gate, and a loading view that covers the
// screen from the moment its view loads until the screen's data has come (the screen sends its
// loadingView remove() then). A screen that wants one answers getLoadingView, usually with
// IWDefaultLoadingView::fromNib().
class IWBaseViewController : public kit::ViewController,
                             public IWBaseViewControllerDelegate,
                             public IWLoadingViewDataSource {
public:
    static constexpr double kDefaultLoadingViewMaxWaitTime = 30;

    KIT_TYPE_NAME(IWBaseViewController)

    // Subclasses call this first in their own viewDidLoad: it makes the screen its own base and
    // loading delegate and shows the loading view, if the screen has one.
    void viewDidLoad() override;

    // Runs done at once with true when somebody is signed in; otherwise presents the sign-in
    // screens and, once they are dismissed, sends the base delegate refreshByUser (the user, or
    // nullptr) and then done with the outcome. See IWSignInGate.
    void checkUser(IWCheckUserCompletion done);

    std::shared_ptr<IWLoadingViewDelegate> loadingView() const { return loadingView_; }
    void setLoadingView(std::shared_ptr<IWLoadingViewDelegate> view) {
        loadingView_ = std::move(view);
    }
    std::shared_ptr<IWBaseViewControllerDelegate> baseDelegate() const {
        return baseDelegate_.lock();
    }
    void setBaseDelegate(std::weak_ptr<IWBaseViewControllerDelegate> delegate) {
        baseDelegate_ = std::move(delegate);
    }
    std::shared_ptr<IWLoadingViewDataSource> loadingDelegate() const {
        return loadingDelegate_.lock();
    }
    void setLoadingDelegate(std::weak_ptr<IWLoadingViewDataSource> delegate) {
        loadingDelegate_ = std::move(delegate);
    }

private:
    std::shared_ptr<IWLoadingViewDelegate> loadingView_;
    std::weak_ptr<IWBaseViewControllerDelegate> baseDelegate_;
    std::weak_ptr<IWLoadingViewDataSource> loadingDelegate_;
};
