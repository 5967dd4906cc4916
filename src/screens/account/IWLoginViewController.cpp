/*
 * Builds the sign-in screen in code, wires each button to its handler, and sends either the
 * entered credentials or a share SDK account to IWUC. Every result comes back through
 * kit::whileAlive, which does not keep the screen alive. Success closes the sign-in navigation;
 * failure shakes both outlines before the toast. loadView must run before viewDidLoad, which
 * dereferences the buttons that loadView made.
 */
#include "screens/account/IWLoginViewController.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/KeyboardManager.h"
#include "screens/account/IWKeyboardSubView.h"

#include "account/IWUC.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewShake.h"
#include "screens/account/IWAccountForms.h"
#include "ui/StringIW.h"

namespace {

using Platform = kit::ShareSDK::Platform;

// The outline is of IWKeyboardSubView kind so that the keyboard toolbar, told about this kind in
// viewDidLoad, walks the fields inside these outlines as one group.
std::shared_ptr<kit::View> outline(const std::shared_ptr<kit::View>& parent, kit::Rect frame) {
    auto box = std::make_shared<IWKeyboardSubView>(frame);
    box->layer().setBorderWidth(1);
    box->layer().setBorderColor(kit::Color::fromRGB(204, 204, 204));
    box->layer().setCornerRadius(4);
    parent->addSubview(box);
    return box;
}

}  // namespace

void IWLoginViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    IWAccountForms::fillScreen(root);
    const double w = root->bounds().size.width;

    closeButton_ = IWAccountForms::addButton(root, {w - 54, 24, 44, 44}, "关闭");
    IWAccountForms::addLabel(root, {20, 80, w - 40, 30}, "登录", 22);

    usernameOutView_ = outline(root, {20, 140, w - 40, 44});
    // The frame is relative to the outline: inset 10 points and 20 points narrower than it.
    usernameTextField_ = std::make_shared<kit::TextField>(kit::Rect{10, 0, w - 60, 44});
    usernameTextField_->setPlaceholder("用户名/手机号");
    usernameOutView_->addSubview(usernameTextField_);
    passwordOutView_ = outline(root, {20, 194, w - 40, 44});
    passwordTextField_ = std::make_shared<kit::TextField>(kit::Rect{10, 0, w - 60, 44});
    passwordTextField_->setPlaceholder("密码");
    passwordTextField_->setSecureTextEntry(true);
    passwordOutView_->addSubview(passwordTextField_);

    loginButton_ = IWAccountForms::addButton(root, {20, 258, w - 40, 44}, "登录");
    registerButton_ = IWAccountForms::addButton(root, {20, 312, 100, 30}, "注册账号");
    forgotButton_ = IWAccountForms::addButton(root, {w - 120, 312, 100, 30}, "忘记密码");

    IWAccountForms::addLabel(root, {20, 420, w - 40, 20}, "第三方账号登录", 12);
    // Three equal buttons span the margins. On a 375-point screen each is about 111.7 points wide,
    // starting at 20, 131.7 and 243.3.
    const double third = (w - 40) / 3;
    weiboButton_ = IWAccountForms::addButton(root, {20, 450, third, 60}, "微博");
    qqButton_ = IWAccountForms::addButton(root, {20 + third, 450, third, 60}, "QQ");
    wxButton_ = IWAccountForms::addButton(root, {20 + 2 * third, 450, third, 60}, "微信");
}

void IWLoginViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    using F = IWLoginViewController;
    IWAccountForms::onTap(*loginButton_, this, &F::loginBtnClick);
    IWAccountForms::onTap(*weiboButton_, this, &F::weiboBtnClick);
    IWAccountForms::onTap(*qqButton_, this, &F::qqBtnClick);
    IWAccountForms::onTap(*wxButton_, this, &F::wxBtnClick);
    IWAccountForms::onTap(*closeButton_, this, &F::closeBtnClick);
    IWAccountForms::onTap(*registerButton_, this, &F::registerBtnClick);
    IWAccountForms::onTap(*forgotButton_, this, &F::forgotBtnClick);
    // This string must match the outline's KIT_TYPE_NAME.
    kit::KeyboardManager::shared().addToolbarGroupingKind("IWKeyboardSubView");
    // Kept in a member so the handler lives as long as the screen.
    returnHandler_ = kit::ReturnKeyHandler::make(view());
}

void IWLoginViewController::showError(const std::string& text) {
    kit::shake(*usernameOutView_);
    kit::shake(*passwordOutView_);
    IWAccountForms::showError(view(), text);
}

void IWLoginViewController::closeAuth() {
    IWAccountForms::dismissNavigation(*this);
}

void IWLoginViewController::closeBtnClick() {
    closeAuth();
}

void IWLoginViewController::registerBtnClick() {
    triggerSegue(kRegisterSegue);
}

void IWLoginViewController::forgotBtnClick() {
    triggerSegue(kForgotPasswordSegue);
}

void IWLoginViewController::loginBtnClick() {
    const std::string username = usernameTextField_->text();
    const std::string password = passwordTextField_->text();
    // Only emptiness is checked here; the server judges the rest.
    if (IW::isEmpty(username) || IW::isEmpty(password)) {
        showError("请输入用户名和密码！");
        return;
    }
    IWUC::sharedInstance().authorizeByUsername(
        username, password,
        kit::whileAlive(
            this, [](IWLoginViewController& self, bool ok, std::optional<kit::Error> error) {
                // A refused password and a failed request read the same to the user.
                if (ok)
                    self.closeAuth();
                else
                    self.showError(IWAccountForms::signInFailureText(error, "用户名或密码错误！"));
            }));
}

void IWLoginViewController::weiboBtnClick() {
    socialLogin(Platform::sinaWeibo);
}

void IWLoginViewController::qqBtnClick() {
    socialLogin(Platform::qq);
}

void IWLoginViewController::wxBtnClick() {
    socialLogin(Platform::wechatSession);
}

void IWLoginViewController::socialLogin(Platform platform) {
    // Runs when the share SDK answers. Only code 200 with a stored account for the platform counts
    // as authorised; the uid and access token then go to IWUC's sign-in for that platform.
    auto signedIn = [platform](IWLoginViewController& self, int code) {
        auto account = kit::ShareSDK::shared().socialAccount(platform);
        if (code != 200 || !account) {
            self.showError("授权失败！");
            return;
        }
        auto done = kit::whileAlive(
            &self, [](IWLoginViewController& me, bool ok, std::optional<kit::Error> error) {
                if (ok)
                    me.closeAuth();
                else
                    me.showError(IWAccountForms::signInFailureText(error, "服务器授权失败！"));
            });
        auto& uc = IWUC::sharedInstance();
        // A platform other than these three sends no sign-in request.
        switch (platform) {
            case Platform::sinaWeibo:
                uc.authorizeByWeibo(account->uid, account->accessToken, done);
                break;
            case Platform::qq:
                uc.authorizeByQQ(account->uid, account->accessToken, done);
                break;
            case Platform::wechatSession:
                uc.authorizeByWechat(account->uid, account->accessToken, done);
                break;
        }
    };
    // Answers through whileAlive, so the SDK does not keep a screen alive after it has been
    // closed.
    kit::ShareSDK::shared().login(platform, shared_from_this(), true,
                                  kit::whileAlive(this, signedIn));
}
