/*
 * Registration's own part of the shared phone-check flow. It adds an agreement row under the phone
 * entry and makes the tick a condition of the get-code button. It answers the phone check by
 * sending a code only for an unregistered number; for a registered one it offers password recovery
 * in an alert. The base class drives the flow and calls these overrides at its own steps.
 */
#include "screens/account/IWRegisterViewController.h"

#include "kit/base/WhileAlive.h"
#include "kit/ui/AlertView.h"
#include "screens/account/IWAccountForms.h"
#include "screens/account/IWForgotPasswordViewController.h"
#include "ui/AlertCompletion.h"

void IWRegisterViewController::loadView() {
    IWPhoneCheckViewController::loadView();
    auto root = view();
    const double w = root->bounds().size.width;
    // The row sits at y 144 with 20 points of margin on each side; on a 320-wide root it is 280
    // wide.
    agressOutView_ = std::make_shared<kit::View>(kit::Rect{20, 144, w - 40, 30});
    agressButton_ = IWAccountForms::addButton(agressOutView_, {0, 0, 30, 30}, "");
    IWAccountForms::addLabel(agressOutView_, {34, 0, 100, 30}, "我已阅读并同意", 12);
    agreementButton_ = IWAccountForms::addButton(agressOutView_, {134, 0, 120, 30}, "《用户协议》");
    root->addSubview(agressOutView_);
}

void IWRegisterViewController::viewDidLoad() {
    IWPhoneCheckViewController::viewDidLoad();
    IWAccountForms::onTap(*agressButton_, this, &IWRegisterViewController::agressBtnClick);
    IWAccountForms::onTap(*agreementButton_, this, &IWRegisterViewController::agreementBtnClick);
    // Runs after the tick's handler is attached, so the get-code button reflects the tick's state
    // from the start.
    refreshGetCodeButton();
}

bool IWRegisterViewController::canGetCode() const {
    // The null test covers a call made before loadView has built the tick, which then counts as
    // unticked.
    return agressButton_ && agressButton_->isSelected() && IWPhoneCheckViewController::canGetCode();
}

void IWRegisterViewController::agressBtnClick() {
    agressButton_->setSelected(!agressButton_->isSelected());
    refreshGetCodeButton();
}

void IWRegisterViewController::agreementBtnClick() {
    triggerSegue(kAgreementSegue);
}

void IWRegisterViewController::showPhoneEntryExtras(bool shown) {
    agressOutView_->setHidden(!shown);
}

bool IWRegisterViewController::sendsCodeWhenRegistered(bool registered) {
    // Returning false after showing the alert tells the base not to send. Choosing "找回密码" (index
    // 1) replaces this screen with password recovery.
    if (!registered) return true;
    auto alert = std::make_shared<kit::AlertView>(
        std::nullopt, "该手机号码已经被注册，是否找回密码？",
        std::weak_ptr<kit::AlertViewDelegate>(), "取消", std::vector<std::string>{"找回密码"});
    IW::showWithCompleteBlock(
        *alert, kit::whileAlive(this, [](IWRegisterViewController& self, int64_t index) {
            if (index == 1) self.replaceByScene(IWForgotPasswordViewController::kSceneId);
        }));
    return false;
}
