#pragma once
#include <memory>
#include <string>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/share/ShareSDK.h"
#include "kit/ui/Button.h"
#include "kit/ui/ReturnKeyHandler.h"
#include "kit/ui/TextField.h"

// The sign-in screen, first in the sign-in navigation ("Auth"): a user name and password, or a
// Weibo, QQ or WeChat account through the share SDK. A sign-in that succeeds closes the whole
// sign-in navigation; failures show a toast after shaking the two field outlines. Registration
// and password recovery are pushed from here. Main thread only.
class IWLoginViewController : public IWBaseViewController {
public:
    static constexpr kit::SegueId kRegisterSegue{
        "idIWLoginViewControllerToIWRegisterViewController"};
    static constexpr kit::SegueId kForgotPasswordSegue{
        "idIWLoginViewControllerToIWForgotPasswordViewController"};

    KIT_TYPE_NAME(IWLoginViewController)
    void loadView() override;
    void viewDidLoad() override;

    void loginBtnClick();
    void weiboBtnClick();
    void qqBtnClick();
    void wxBtnClick();
    void closeBtnClick();
    void registerBtnClick();
    void forgotBtnClick();

    void showError(const std::string& text);  // shakes the outlines, then the toast
    void closeAuth();                         // dismisses the sign-in navigation, animated

    std::shared_ptr<kit::View> usernameOutView() const { return usernameOutView_; }
    std::shared_ptr<kit::View> passwordOutView() const { return passwordOutView_; }
    std::shared_ptr<kit::TextField> usernameTextField() const { return usernameTextField_; }
    std::shared_ptr<kit::TextField> passwordTextField() const { return passwordTextField_; }
    std::shared_ptr<kit::Button> loginButton() const { return loginButton_; }
    std::shared_ptr<kit::Button> weiboButton() const { return weiboButton_; }
    std::shared_ptr<kit::Button> qqButton() const { return qqButton_; }
    std::shared_ptr<kit::Button> wxButton() const { return wxButton_; }
    std::shared_ptr<kit::Button> closeButton() const { return closeButton_; }
    std::shared_ptr<kit::Button> registerButton() const { return registerButton_; }
    std::shared_ptr<kit::Button> forgotButton() const { return forgotButton_; }
    std::shared_ptr<kit::ReturnKeyHandler> returnHandler() const { return returnHandler_; }

private:
    void socialLogin(kit::ShareSDK::Platform platform);

    std::shared_ptr<kit::View> usernameOutView_;
    std::shared_ptr<kit::View> passwordOutView_;
    std::shared_ptr<kit::TextField> usernameTextField_;
    std::shared_ptr<kit::TextField> passwordTextField_;
    std::shared_ptr<kit::Button> loginButton_;
    std::shared_ptr<kit::Button> weiboButton_;
    std::shared_ptr<kit::Button> qqButton_;
    std::shared_ptr<kit::Button> wxButton_;
    std::shared_ptr<kit::Button> closeButton_;
    std::shared_ptr<kit::Button> registerButton_;
    std::shared_ptr<kit::Button> forgotButton_;
    std::shared_ptr<kit::ReturnKeyHandler> returnHandler_;
};
