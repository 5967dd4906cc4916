#pragma once
#include <functional>
#include <string>

#include "app/IWBaseNavigationViewController.h"
#include "kit/base/TypeName.h"

// The navigation controller that hosts the sign-in screens; the gate presents it and the
// sign-in screens dismiss it when they are done or cancelled. Its authBlock hears, once, whether
// somebody is signed in when it is dismissed; a screen presented over it (a social login) coming
// and going does not count. Storyboard "Auth", scene "idIWAuthNavigationViewController".
class IWAuthNavigationViewController : public IWBaseNavigationViewController {
public:
    using AuthBlock = std::function<void(bool signedIn)>;

    ~IWAuthNavigationViewController() override;
    KIT_TYPE_NAME(IWAuthNavigationViewController)

    const AuthBlock& authBlock() const { return authBlock_; }
    void setAuthBlock(AuthBlock block) { authBlock_ = std::move(block); }

    void viewWillDisappear(bool animated) override;

private:
    AuthBlock authBlock_;
};
