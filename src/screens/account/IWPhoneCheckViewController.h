#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/IWBaseViewController.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"

// What registration and password recovery share: a phone number, an SMS code sent to it with a
// 60-second resend countdown, the code checked and the phone authorised with the user centre,
// then the password screen. The two screens differ in the agreement tick, in which answer of the
// phone check sends the code, in their failure text and in the link to the password screen.
//
// The countdown runs on the main loop's clock and belongs to the screen: it is cancelled when a
// new one starts and when the screen goes. Main thread only.
class IWPhoneCheckViewController : public IWBaseViewController {
public:
    static constexpr int64_t kCountdownSeconds = 60;
    static constexpr const char* kResendTitleFormat = "重发(%d)";

    ~IWPhoneCheckViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    void phoneTextFieldChange();
    void checkCodeTextFieldChange();
    void checkCodeBigBtnClick();
    void reSendCheckCodeBtnClick();
    void checkBtnClick();

    void showError(const std::string& text);
    void enableBtn(kit::Button& button, bool enable);
    void sendPhoneCheckCode();

    std::shared_ptr<kit::TextField> phoneTextField() const { return phoneTextField_; }
    std::shared_ptr<kit::Button> checkCodeBigButton() const { return checkCodeBigButton_; }
    std::shared_ptr<kit::Button> checkButton() const { return checkButton_; }
    std::shared_ptr<kit::Button> reSendButton() const { return reSendButton_; }
    std::shared_ptr<kit::View> checkCodeOutView() const { return checkCodeOutView_; }
    std::shared_ptr<kit::TextField> checkCodeTextField() const { return checkCodeTextField_; }
    bool isCountingDown() const { return timer_ != nullptr; }

protected:
    // The screen's own title, get-code enabling rule, phone-check outcome, failure text of the
    // phone authorisation, link to the password screen and the password screen's type.
    virtual std::string screenTitle() const = 0;
    virtual bool canGetCode() const;
    // Answers whether the code is to be sent; otherwise the screen has shown its alert.
    virtual bool sendsCodeWhenRegistered(bool registered) = 0;
    virtual std::string authFailureText() const = 0;
    virtual kit::SegueId passwordSegue() const = 0;
    virtual int64_t passwordType() const = 0;
    // Views of the phone-entry step beyond the get-code button (the agreement row).
    virtual void showPhoneEntryExtras(bool shown) { (void)shown; }
    void refreshGetCodeButton();
    // Pops the sign-in navigation to its first screen and pushes the scene, without animation.
    void replaceByScene(kit::SceneId sceneIdentifier);

private:
    void startCountdown();
    void tick();
    void stopCountdown();

    std::shared_ptr<kit::TextField> phoneTextField_;
    std::shared_ptr<kit::Button> checkCodeBigButton_;
    std::shared_ptr<kit::Button> checkButton_;
    std::shared_ptr<kit::Button> reSendButton_;
    std::shared_ptr<kit::View> checkCodeOutView_;
    std::shared_ptr<kit::TextField> checkCodeTextField_;
    std::unique_ptr<kit::Timer> timer_;
    int64_t count_ = kCountdownSeconds;
    bool checkingPhone_ = false;
};
