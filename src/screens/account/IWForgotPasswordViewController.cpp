/*
 * Password recovery's answer to the phone check: a registered phone goes on to get a code, and an
 * unregistered one gets an alert offering registration.
 */
#include "screens/account/IWForgotPasswordViewController.h"

#include "kit/base/WhileAlive.h"
#include "kit/ui/AlertView.h"
#include "screens/account/IWRegisterViewController.h"
#include "ui/AlertCompletion.h"

bool IWForgotPasswordViewController::sendsCodeWhenRegistered(bool registered) {
    if (registered) return true;
    auto alert = std::make_shared<kit::AlertView>(
        std::nullopt, "该手机号码还没有注册，是否进行注册？",
        std::weak_ptr<kit::AlertViewDelegate>(), "取消", std::vector<std::string>{"注册"});
    IW::showWithCompleteBlock(
        *alert, kit::whileAlive(this, [](IWForgotPasswordViewController& self, int64_t index) {
            // Index 1 is the "注册" button; it swaps this screen for registration.
            if (index == 1) self.replaceByScene(IWRegisterViewController::kSceneId);
        }));
    // Returning false keeps the caller from sending a code.
    return false;
}
