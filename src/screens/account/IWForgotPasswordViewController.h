#pragma once
#include <string>

#include "kit/base/TypeName.h"
#include "screens/account/IWPhoneCheckViewController.h"

// Password recovery: a registered eleven-digit phone gets a code; an unregistered one is offered
// registration instead; a verified code signs the phone in and leads to the password screen
// (type 2). Storyboard "Auth".
class IWForgotPasswordViewController : public IWPhoneCheckViewController {
public:
    static constexpr kit::SceneId kSceneId{"idIWForgotPasswordViewController"};
    static constexpr kit::SegueId kPasswordSegue{
        "idIWForgotPasswordViewControllerToIWPasswordSetViewController"};

    KIT_TYPE_NAME(IWForgotPasswordViewController)

protected:
    std::string screenTitle() const override { return "找回密码"; }
    bool sendsCodeWhenRegistered(bool registered) override;
    std::string authFailureText() const override { return "用户认证异常！"; }
    kit::SegueId passwordSegue() const override { return kPasswordSegue; }
    int64_t passwordType() const override { return 2; }
};
