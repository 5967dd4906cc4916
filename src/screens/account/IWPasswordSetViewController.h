#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

// Sets the signed-in account's password. type says who opened it: 1 registration, 2 password
// recovery (both close the whole sign-in navigation when done), 3 the settings (the screen
// goes back to the settings: popped when pushed, dismissed when presented). Any other type shows
// no tip and closing does nothing. The screen closes only when the password was set; a refused
// or failed request shows "密码设置失败！" and the screen stays. Main thread only.
class IWPasswordSetViewController : public IWBaseViewController {
public:
    KIT_TYPE_NAME(IWPasswordSetViewController)
    void loadView() override;
    void viewDidLoad() override;

    int64_t type() const { return type_; }
    void setType(int64_t type) { type_ = type; }

    void passwordSetBtnClick();
    void closeBtnClick();
    void closeAuth();
    void showError(const std::string& text);

    std::shared_ptr<kit::TextField> passwordTextField() const { return passwordTextField_; }
    std::shared_ptr<kit::Label> tipsLabel() const { return tipsLabel_; }
    std::shared_ptr<kit::Button> passwordSetButton() const { return passwordSetButton_; }
    std::shared_ptr<kit::Button> closeButton() const { return closeButton_; }

private:
    int64_t type_ = 0;
    bool saving_ = false;
    std::shared_ptr<kit::TextField> passwordTextField_;
    std::shared_ptr<kit::Label> tipsLabel_;
    std::shared_ptr<kit::Button> passwordSetButton_;
    std::shared_ptr<kit::Button> closeButton_;
};
