/*
 * The shared flow of registration and password recovery: enter a phone, get a code, verify it,
 * sign in by phone and go on to the password screen. Subclasses supply the title, the
 * sendsCodeWhenRegistered hook, the failure text, the password segue and the type. The phone
 * check, code sending and countdown share checkingPhone_, timer_ and count_. Resending is disabled
 * while a check or countdown runs, and is re-enabled when the countdown ends or when a check sends
 * nothing.
 */
#include "screens/account/IWPhoneCheckViewController.h"

#include "account/IWUC.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "kit/ui/Storyboard.h"
#include "screens/account/IWAccountForms.h"
#include "screens/account/IWPasswordSetViewController.h"

namespace {

std::string resendTitle(int64_t seconds) {
    return "重发(" + std::to_string(seconds) + ")";
}

}  // namespace

IWPhoneCheckViewController::~IWPhoneCheckViewController() {
    // Stops the timer so it does not fire after the screen is gone.
    stopCountdown();
}

void IWPhoneCheckViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    IWAccountForms::fillScreen(root);
    const double w = root->bounds().size.width;

    phoneTextField_ = std::make_shared<kit::TextField>(kit::Rect{20, 90, w - 40, 44});
    phoneTextField_->setPlaceholder("请输入手机号码");
    phoneTextField_->setKeyboardType(kit::KeyboardType::numberPad);
    root->addSubview(phoneTextField_);
    checkCodeBigButton_ = IWAccountForms::addButton(root, {20, 190, w - 40, 44}, "获取验证码");

    // The code row holds the code field with the resend button on its right; it stays hidden until
    // the get-code tap.
    checkCodeOutView_ = std::make_shared<kit::View>(kit::Rect{20, 144, w - 40, 44});
    checkCodeTextField_ = std::make_shared<kit::TextField>(kit::Rect{0, 0, w - 150, 44});
    checkCodeTextField_->setPlaceholder("请输入验证码");
    checkCodeOutView_->addSubview(checkCodeTextField_);
    reSendButton_ = IWAccountForms::addButton(checkCodeOutView_, {w - 140, 0, 100, 44},
                                              resendTitle(kCountdownSeconds));
    root->addSubview(checkCodeOutView_);
    checkButton_ = IWAccountForms::addButton(root, {20, 200, w - 40, 44}, "验证");
}

void IWPhoneCheckViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    setTitle(screenTitle());
    using F = IWPhoneCheckViewController;
    IWAccountForms::on(*phoneTextField_, kit::ControlEvent::editingChanged, this,
                       &F::phoneTextFieldChange);
    IWAccountForms::on(*checkCodeTextField_, kit::ControlEvent::editingChanged, this,
                       &F::checkCodeTextFieldChange);
    IWAccountForms::onTap(*checkCodeBigButton_, this, &F::checkCodeBigBtnClick);
    IWAccountForms::onTap(*reSendButton_, this, &F::reSendCheckCodeBtnClick);
    IWAccountForms::onTap(*checkButton_, this, &F::checkBtnClick);

    // Phone entry first; the code row comes with the get-code tap.
    checkCodeOutView_->setHidden(true);
    checkButton_->setHidden(true);
    reSendButton_->setHidden(true);
    // Verify stays disabled until the code field holds more than 3 code points.
    enableBtn(*checkButton_, false);
    // The phone field is still empty, so get-code starts disabled.
    refreshGetCodeButton();
}

bool IWPhoneCheckViewController::canGetCode() const {
    return IWAccountForms::isPhoneNumber(phoneTextField_->text());
}

void IWPhoneCheckViewController::refreshGetCodeButton() {
    enableBtn(*checkCodeBigButton_, canGetCode());
}

void IWPhoneCheckViewController::phoneTextFieldChange() {
    refreshGetCodeButton();
}

void IWPhoneCheckViewController::checkCodeTextFieldChange() {
    enableBtn(*checkButton_, IWAccountForms::isCheckCode(checkCodeTextField_->text()));
}

void IWPhoneCheckViewController::showError(const std::string& text) {
    IWAccountForms::showError(view(), text);
}

void IWPhoneCheckViewController::enableBtn(kit::Button& button, bool enable) {
    IWAccountForms::enableBtn(button, enable);
}

void IWPhoneCheckViewController::checkCodeBigBtnClick() {
    // Guards the send even if the tap arrives with an invalid number.
    if (!canGetCode()) return;
    showPhoneEntryExtras(false);
    checkCodeBigButton_->setHidden(true);
    checkCodeOutView_->setHidden(false);
    checkButton_->setHidden(false);
    reSendButton_->setHidden(false);
    sendPhoneCheckCode();
}

void IWPhoneCheckViewController::reSendCheckCodeBtnClick() {
    // Disabled at once, so a second tap cannot start a second check and countdown.
    enableBtn(*reSendButton_, false);
    sendPhoneCheckCode();
}

void IWPhoneCheckViewController::sendPhoneCheckCode() {
    // A call made while a check is in flight is ignored, so taps cannot start two checks.
    if (checkingPhone_) return;
    checkingPhone_ = true;
    enableBtn(*reSendButton_, false);
    // The phone is captured now and the lambdas use this copy, so edits to the field while the
    // check runs do not change where the code goes.
    const std::string phone = phoneTextField_->text();
    auto service = IWUC::sharedInstance().userService();
    service->checkPhone(
        phone, std::nullopt,
        kit::whileAlive(this, [phone](IWPhoneCheckViewController& self, bool registered,
                                      std::optional<kit::Error> error) {
            self.checkingPhone_ = false;
            // A failed check says nothing about the phone: only a toast.
            if (error) {
                self.showError("手机号码检查失败，请重试！");
                // A running countdown enables the button itself when it ends.
                if (!self.isCountingDown()) self.enableBtn(*self.reSendButton_, true);
                return;
            }
            // The subclass decides whether this registration state allows a code; for recovery, a
            // registered phone is required.
            if (!self.sendsCodeWhenRegistered(registered)) {
                if (!self.isCountingDown()) self.enableBtn(*self.reSendButton_, true);
                return;
            }
            // The request's outcome is not shown; the countdown runs anyway.
            IWUC::sharedInstance().userService()->sendPhoneCode(
                phone, std::nullopt, [](bool, std::optional<kit::Error>) {});
            self.startCountdown();
        }));
}

void IWPhoneCheckViewController::startCountdown() {
    // Any earlier timer is stopped first, so only one timer drives the title.
    stopCountdown();
    count_ = kCountdownSeconds;
    enableBtn(*reSendButton_, false);
    timer_ = std::make_unique<kit::Timer>(std::chrono::seconds(1), true,
                                          kit::whileAlive(this, &IWPhoneCheckViewController::tick));
    // Trace with N = kCountdownSeconds: the ticks at 0 to N-1 seconds show N down to 1. The tick
    // at N seconds finds count_ at 0, stops the timer, restores "重发(N)" and enables the button.
    tick();  // the first firing comes at once
}

void IWPhoneCheckViewController::tick() {
    if (count_ >= 1) {
        reSendButton_->setTitle(resendTitle(count_));
        --count_;
        return;
    }
    stopCountdown();
    reSendButton_->setTitle(resendTitle(kCountdownSeconds));
    enableBtn(*reSendButton_, true);
}

void IWPhoneCheckViewController::stopCountdown() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void IWPhoneCheckViewController::checkBtnClick() {
    const std::string phone = phoneTextField_->text();
    const std::string code = checkCodeTextField_->text();
    IWUC::sharedInstance().userService()->checkPhoneCode(
        code, phone, std::nullopt,
        kit::whileAlive(this, [phone, code](IWPhoneCheckViewController& self, bool ok,
                                            std::optional<kit::Error>) {
            // Any failure, request errors included, reads as a wrong code.
            if (!ok) {
                self.showError("验证码错误！");
                return;
            }
            // The verified code signs the phone in, so the password screen acts on a signed-in
            // account.
            IWUC::sharedInstance().authorizeByPhone(
                phone, std::nullopt, code,
                kit::whileAlive(&self, [](IWPhoneCheckViewController& me, bool authorized,
                                          std::optional<kit::Error> error) {
                    // The segue reaches prepareForSegue below, which hands the password screen its
                    // type.
                    if (authorized)
                        me.performSegue(me.passwordSegue());
                    else
                        me.showError(
                            IWAccountForms::signInFailureText(error, me.authFailureText()));
                }));
        }));
}

void IWPhoneCheckViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() != passwordSegue()) return;
    // Other segues and destinations are left untouched.
    if (auto password = std::dynamic_pointer_cast<IWPasswordSetViewController>(segue.destination()))
        password->setType(passwordType());
}

void IWPhoneCheckViewController::replaceByScene(kit::SceneId sceneIdentifier) {
    auto nav = navigationController();
    auto board = kit::Storyboard::named(IWSignInGate::kStoryboard);
    if (!nav || !board) return;
    auto scene = board->instantiateViewController(sceneIdentifier);
    if (!scene) return;
    // The stack is popped to the root and the scene pushed without animation, so the new scene
    // sits straight above the root. For example, recovery turned into registration goes from
    // [login, recovery] to [login, registration].
    nav->popToRoot(false);
    nav->push(scene, false);
}
