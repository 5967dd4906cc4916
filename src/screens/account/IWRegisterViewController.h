#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "screens/account/IWPhoneCheckViewController.h"

// Registration: the agreement tick and an eleven-digit phone enable the get-code button; a phone
// that is already registered is offered password recovery instead of a code; a verified code
// signs the phone in and leads to the password screen (type 1). Storyboard "Auth".
class IWRegisterViewController : public IWPhoneCheckViewController {
public:
    static constexpr kit::SceneId kSceneId{"idIWRegisterViewController"};
    static constexpr kit::SegueId kPasswordSegue{
        "idIWRegisterViewControllerToIWPasswordSetViewController"};
    static constexpr kit::SegueId kAgreementSegue{
        "idIWRegisterViewControllerToIWUserAgreementViewController"};

    KIT_TYPE_NAME(IWRegisterViewController)
    void loadView() override;
    void viewDidLoad() override;

    void agressBtnClick();  // toggles the tick and checks the get-code button again
    void agreementBtnClick();

    std::shared_ptr<kit::View> agressOutView() const { return agressOutView_; }
    std::shared_ptr<kit::Button> agressButton() const { return agressButton_; }
    std::shared_ptr<kit::Button> agreementButton() const { return agreementButton_; }

protected:
    std::string screenTitle() const override { return "注册"; }
    bool canGetCode() const override;
    bool sendsCodeWhenRegistered(bool registered) override;
    std::string authFailureText() const override { return "验证码错误或者已经注册！"; }
    kit::SegueId passwordSegue() const override { return kPasswordSegue; }
    int64_t passwordType() const override { return 1; }
    void showPhoneEntryExtras(bool shown) override;

private:
    std::shared_ptr<kit::View> agressOutView_;
    std::shared_ptr<kit::Button> agressButton_;
    std::shared_ptr<kit::Button> agreementButton_;
};
