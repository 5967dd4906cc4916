/*
 * Builds the password screen, picks its tip and title from type in viewDidLoad, and sends the new
 * password to the user service. The type must be set before the view loads, as the phone check
 * screens do in prepareForSegue. closeAuth uses the same type to choose how to leave.
 */
#include "screens/account/IWPasswordSetViewController.h"

#include "account/IWUC.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "screens/account/IWAccountForms.h"

void IWPasswordSetViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    IWAccountForms::fillScreen(root);
    const double w = root->bounds().size.width;
    closeButton_ = IWAccountForms::addButton(root, {w - 54, 24, 44, 44}, "关闭");
    tipsLabel_ = IWAccountForms::addLabel(root, {20, 80, w - 40, 30}, "", 14);
    // The label starts empty until viewDidLoad picks a tip.
    tipsLabel_->setText(std::nullopt);
    passwordTextField_ = std::make_shared<kit::TextField>(kit::Rect{20, 120, w - 40, 44});
    passwordTextField_->setPlaceholder("6-16位密码");
    passwordTextField_->setSecureTextEntry(true);
    root->addSubview(passwordTextField_);
    passwordSetButton_ = IWAccountForms::addButton(root, {20, 184, w - 40, 44}, "完成");
}

void IWPasswordSetViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    IWAccountForms::onTap(*passwordSetButton_, this,
                          &IWPasswordSetViewController::passwordSetBtnClick);
    IWAccountForms::onTap(*closeButton_, this, &IWPasswordSetViewController::closeBtnClick);
    switch (type_) {
        case 1:
            tipsLabel_->setText("验证成功，设置密码完成注册");
            break;
        case 2:
            tipsLabel_->setText("验证成功，请设置您的新密码");
            break;
        case 3:
            tipsLabel_->setText("请设置您的新密码");
            // Reached from the settings inside their navigation, whose bar it keeps showing.
            setTitle("修改密码");
            if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
            break;
        default:
            break;
    }
}

void IWPasswordSetViewController::showError(const std::string& text) {
    IWAccountForms::showError(view(), text);
}

void IWPasswordSetViewController::passwordSetBtnClick() {
    const std::string password = passwordTextField_->text();
    // The password is checked before the busy flag, so a bad password always gets its toast.
    if (!IWAccountForms::isPassword(password)) {
        showError("密码格式错误！");
        return;
    }
    // Only one request runs at a time; further taps are ignored until the answer clears the flag.
    if (saving_) return;
    saving_ = true;
    IWUC::sharedInstance().userService()->editUserInfo(
        {{"password", password}}, kit::whileAlive(this, [](IWPasswordSetViewController& self,
                                                           bool ok, std::optional<kit::Error>) {
            // The flag is cleared first, so a failed attempt can be retried.
            self.saving_ = false;
            if (ok)
                self.closeAuth();
            else
                self.showError("密码设置失败！");
        }));
}

void IWPasswordSetViewController::closeBtnClick() {
    closeAuth();
}

void IWPasswordSetViewController::closeAuth() {
    auto nav = navigationController();
    switch (type_) {
        case 1:
        case 2:
            IWAccountForms::dismissNavigation(*this);
            break;
        case 3:
            // The screen is popped only when it is on top of a navigation with something under it;
            // otherwise it was presented and is dismissed.
            if (nav && nav->viewControllers().size() > 1 && nav->topViewController().get() == this)
                nav->pop(true);
            else
                dismiss(true);
            break;
        default:
            break;
    }
}
