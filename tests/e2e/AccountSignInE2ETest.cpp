/*
 * End-to-end tests of the sign-in road: password sign-in and its failures, a token the local
 * database refuses to store, social sign-in with outcomes set through ShareSDK, registration and
 * password recovery with codes read back from the peer, the alerts that lead between registration
 * and recovery, a failing phone check, and the resend countdown. Each test starts from the
 * fixture's launched, signed-out app and reaches the sign-in screen through the user centre.
 * Results are checked against what the screens show, the peer's records and requests, and the
 * shared IWUC user.
 */
#include <gtest/gtest.h>

#include "AccountRoadFixture.h"
#include "account/IWUC.h"
#include "kit/share/ShareSDK.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/KeyboardManager.h"
#include "screens/account/IWForgotPasswordViewController.h"
#include "screens/account/IWPasswordSetViewController.h"
#include "screens/account/IWRegisterViewController.h"
#include "screens/account/IWSettingsViewController.h"
#include "storage/IWDBService.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using Platform = kit::ShareSDK::Platform;

class AccountSignInE2ETest : public AccountRoadTest {
protected:
    // The peer's own counters for the demo account, as the user centre should show them.
    nlohmann::json demoCounters() { return peer->shows().userInfo({{"user_id", "20001"}}); }
    // Counter title the user centre should show: the word alone when the peer's count is 0 or
    // missing, otherwise the word, a space and the count, so a count of 12 gives the word then "
    // 12".
    std::string counter(const char* word, const char* key) {
        auto info = demoCounters();
        int64_t n = info.value(key, int64_t{0});
        return n >= 1 ? std::string(word) + " " + std::to_string(n) : std::string(word);
    }

    // Registration or recovery: types the phone, asks for the code, reads it from the peer's
    // loopback hook, types it and verifies; the password screen comes up.
    std::shared_ptr<IWPasswordSetViewController> verifyPhone(IWPhoneCheckViewController& screen,
                                                             const std::string& phone) {
        type(screen.phoneTextField(), phone);
        // Once a phone is typed the code button must be enabled; on registration the agreement
        // must already be ticked.
        EXPECT_TRUE(screen.checkCodeBigButton()->isEnabled());
        tap(screen.checkCodeBigButton());
        // The peer's SMS hook holds the code only once the request for it has arrived.
        EXPECT_TRUE(waitFor([&] { return peer->lastSmsCode(phone).has_value(); }))
            << "no code was sent";
        EXPECT_TRUE(screen.isCountingDown());
        type(screen.checkCodeTextField(), peer->lastSmsCode(phone).value_or(""));
        tap(screen.checkButton());
        return waitForScreen<IWPasswordSetViewController>(On::auth);
    }
};

TEST_F(AccountSignInE2ETest, SigningInFromTheGateFillsTheUserCentre) {
    auto login = openSignIn();
    ASSERT_TRUE(login);
    // The two fields sit in boxes the keyboard toolbar walks as one group, with a return-key
    // handler over them.
    EXPECT_EQ(login->usernameOutView()->typeName(), "IWKeyboardSubView");
    EXPECT_EQ(login->passwordOutView()->typeName(), "IWKeyboardSubView");
    EXPECT_TRUE(kit::KeyboardManager::shared().groupsToolbarIn("IWKeyboardSubView"));
    ASSERT_TRUE(login->returnHandler());
    // Both the name and the password field sit under the return-key handler.
    EXPECT_EQ(login->returnHandler()->fieldCount(), 2u);
    signIn(kDemoUser, kDemoPassword);
    auto centre = topOf<IWUserCenterViewController>(userCenterNav());
    ASSERT_TRUE(centre);
    // All three counters must match the peer before the other checks run.
    ASSERT_TRUE(waitFor([&] {
        return centre->videoButton()->currentTitle() == counter("视频", "count_shows") &&
               centre->fansButton()->currentTitle() == counter("粉丝", "count_fans") &&
               centre->attentionButton()->currentTitle() == counter("关注", "count_attention");
    })) << "the counters did not come";
    EXPECT_TRUE(centre->regAndLoginButton()->isHidden());
    EXPECT_FALSE(centre->nicknameLabel()->isHidden());
    EXPECT_EQ(centre->nicknameLabel()->text(), "旅行的猫");
    EXPECT_FALSE(centre->userInfoNextButton()->isHidden());
    // The signed-in user is held by the shared IWUC instance.
    EXPECT_EQ(IWUC::sharedInstance().user()->uid, kDemoUid);
}

TEST_F(AccountSignInE2ETest, SignInFailuresShowTheirToastAndKeepTheScreen) {
    struct Case {
        const char* name;
        std::string username, password, toast;
    };
    const Case cases[] = {
        {"blank name", "   ", "jorvista", "请输入用户名和密码！"},
        {"no password", "demo", "", "请输入用户名和密码！"},
        {"wrong password", "demo", "not-it", "用户名或密码错误！"},
    };
    auto login = openSignIn();
    ASSERT_TRUE(login);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Request count before each case, so the empty-field cases can show that nothing was sent.
        const size_t asked = peer->requestsTo("uc/oauth2/authorize").size();
        type(login->usernameTextField(), c.username);
        type(login->passwordTextField(), c.password);
        tap(login->loginButton());
        ASSERT_TRUE(waitFor([&] { return toastText(login->view()) == c.toast; }));
        // A failure shakes the box around the name field.
        EXPECT_TRUE(login->usernameOutView()->layer().animationForKey("kit.shake"));
        EXPECT_EQ(topOf<IWLoginViewController>(authNav()), login);
        if (c.toast == "请输入用户名和密码！") {
            EXPECT_EQ(peer->requestsTo("uc/oauth2/authorize").size(), asked) << "a request went";
        }
        // Lets the toast run out so the next case does not match the one before it; the first two
        // cases share a toast text.
        settle();
    }
    // None of the failures may leave a signed-in user.
    EXPECT_FALSE(IWUC::sharedInstance().user());
}

TEST_F(AccountSignInE2ETest, ASignInTheDeviceCannotStoreSaysSoRatherThanBlameThePassword) {
    auto login = openSignIn();
    ASSERT_TRUE(login);
    // A trigger aborts every insert into uc_access_token, so the server accepts the password but
    // the token cannot be kept; the storage toast must show, the screen stay and no user be set.
    ASSERT_TRUE(IWDBService::sharedInstance().db()->database().executeStatements(
        "CREATE TRIGGER refuse_token BEFORE INSERT ON uc_access_token "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    type(login->usernameTextField(), kDemoUser);
    type(login->passwordTextField(), kDemoPassword);
    tap(login->loginButton());
    ASSERT_TRUE(waitFor([&] { return toastText(login->view()) == "登录信息保存失败！"; }))
        << toastText(login->view());
    EXPECT_EQ(topOf<IWLoginViewController>(authNav()), login);
    EXPECT_FALSE(IWUC::sharedInstance().user());
}

TEST_F(AccountSignInE2ETest, ASocialAccountSignsInThroughTheShareSdk) {
    struct Case {
        const char* name;
        Platform platform;
        int code;
        std::string socialUid;
        std::string toast;  // "" when it signs in
    };
    // A 403 from the platform gives the platform failure toast, a 200 with a social id the server
    // does not know gives the server failure toast, and the last case signs in.
    const Case cases[] = {
        {"WeChat refused by the platform", Platform::wechatSession, 403, "", "授权失败！"},
        {"QQ account the server does not know", Platform::qq, 200, "qq-nobody", "服务器授权失败！"},
        {"Weibo", Platform::sinaWeibo, 200, "xl-u-demo", ""},
    };
    auto login = openSignIn();
    ASSERT_TRUE(login);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "qq" for QQ, "xl" for the others; the prefix is used in the token handed back with the
        // outcome.
        const std::string type = c.platform == Platform::qq ? "qq" : "xl";
        // The outcome is set before the tap, so the login the button starts gets it.
        kit::ShareSDK::shared().setLoginOutcome(c.platform,
                                                {c.code, {c.socialUid, type + "-token-u-demo"}});
        auto button = c.platform == Platform::sinaWeibo ? login->weiboButton()
                      : c.platform == Platform::qq      ? login->qqButton()
                                                        : login->wxButton();
        tap(button);
        // Failure cases wait for their toast, let it run out and go on with the next case on the
        // same screen.
        if (!c.toast.empty()) {
            ASSERT_TRUE(waitFor([&] { return toastText(login->view()) == c.toast; }));
            settle();
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !authNav(); }));
        auto centre = topOf<IWUserCenterViewController>(userCenterNav());
        ASSERT_TRUE(centre);
        EXPECT_EQ(centre->nicknameLabel()->text(), "旅行的猫");
    }
    auto asked = kit::ShareSDK::shared().loginRequests();
    // One login request per case, failed ones included; the first is presented over the sign-in
    // screen.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].presenterType, "IWLoginViewController");
    EXPECT_TRUE(asked[0].presentsOver);
}

TEST_F(AccountSignInE2ETest, RegisteringAPhoneThenSigningOutAndInWithItsPassword) {
    const std::string phone = "13912345678";
    auto login = openSignIn();
    ASSERT_TRUE(login);
    tap(login->registerButton());
    auto reg = waitForScreen<IWRegisterViewController>(On::auth);
    ASSERT_TRUE(reg);
    type(reg->phoneTextField(), phone);
    // The code button stays disabled until the agreement is ticked.
    EXPECT_FALSE(reg->checkCodeBigButton()->isEnabled()) << "enabled without the agreement";
    tap(reg->agressButton());
    EXPECT_TRUE(reg->checkCodeBigButton()->isEnabled());

    auto password = verifyPhone(*reg, phone);
    ASSERT_TRUE(password);
    // Type 1 is the password screen for registration; recovery gives type 2.
    EXPECT_EQ(password->type(), 1);
    EXPECT_EQ(password->tipsLabel()->text(), "验证成功，设置密码完成注册");
    type(password->passwordTextField(), "新的密码123");
    tap(password->passwordSetButton());
    ASSERT_TRUE(waitFor([&] { return !authNav(); })) << "the sign-in screens did not close";
    auto user = IWUC::sharedInstance().user();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phone, phone);

    // Signing out from the settings, then in with the new password.
    auto centre = topOf<IWUserCenterViewController>(userCenterNav());
    ASSERT_TRUE(centre);
    ASSERT_TRUE(
        waitFor([&] { return centre->appearanceState() == kit::AppearanceState::appeared; }));
    // Settings sit at section 1, row 0 of the user centre's table.
    tap(centre->tableView()->cellForRow({1, 0}));
    auto settings = waitForScreen<IWSettingsViewController>(On::userCenter);
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->cells().size(), 5u);
    // Sign-out is the last of the five settings rows.
    tap(settings->tableView()->cellForRow({4, 0}));
    auto alerts = kit::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "确定要退出登录？");
    // Here button 1 confirms the sign-out.
    alerts[0]->tapButton(1);
    ASSERT_TRUE(
        waitFor([&] { return topOf<IWUserCenterViewController>(userCenterNav()) == centre; }));
    settle(1);
    EXPECT_FALSE(IWUC::sharedInstance().user());
    EXPECT_FALSE(centre->regAndLoginButton()->isHidden());

    tap(centre->regAndLoginButton());
    // After signing out, the same button opens sign-in again; settle lets it finish appearing
    // before signIn types.
    ASSERT_TRUE(waitFor([&] { return topOf<IWLoginViewController>(authNav()) != nullptr; }));
    settle(1);
    signIn(phone, "新的密码123");
    ASSERT_TRUE(IWUC::sharedInstance().user());
    EXPECT_EQ(IWUC::sharedInstance().user()->phone, phone);
}

TEST_F(AccountSignInE2ETest, RecoveringAPasswordSetsANewOne) {
    const std::string phone = "13800138000";  // the demo account's phone
    auto login = openSignIn();
    ASSERT_TRUE(login);
    tap(login->forgotButton());
    auto forgot = waitForScreen<IWForgotPasswordViewController>(On::auth);
    ASSERT_TRUE(forgot);
    auto password = verifyPhone(*forgot, phone);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->type(), 2);
    EXPECT_EQ(password->tipsLabel()->text(), "验证成功，请设置您的新密码");
    // "short" is refused with the format toast and the screen stays, so a second password can be
    // typed.
    type(password->passwordTextField(), "short");
    tap(password->passwordSetButton());
    EXPECT_EQ(toastText(password->view()), "密码格式错误！");
    settle();
    type(password->passwordTextField(), "recovered-1");
    tap(password->passwordSetButton());
    ASSERT_TRUE(waitFor([&] { return !authNav(); }));
    // The peer's stored password is the new one and the old one no longer matches.
    EXPECT_TRUE(peer->userCentre().passwordMatches(kDemoUid, "recovered-1"));
    EXPECT_FALSE(peer->userCentre().passwordMatches(kDemoUid, kDemoPassword));
}

TEST_F(AccountSignInE2ETest, TheRegisteredAndUnregisteredAlertsLeadToTheOtherScreen) {
    auto login = openSignIn();
    ASSERT_TRUE(login);
    tap(login->registerButton());
    auto reg = waitForScreen<IWRegisterViewController>(On::auth);
    ASSERT_TRUE(reg);
    // A registered number brings the alert before any code is sent, so no countdown starts.
    type(reg->phoneTextField(), "13800138000");  // registered already
    tap(reg->agressButton());
    tap(reg->checkCodeBigButton());
    ASSERT_TRUE(waitFor([] { return !kit::AlertView::visibleAlerts().empty(); }));
    auto alert = kit::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->message(), "该手机号码已经被注册，是否找回密码？");
    EXPECT_FALSE(reg->isCountingDown());
    EXPECT_FALSE(peer->lastSmsCode("13800138000").has_value()) << "a code was sent";
    // Button 1 takes the other road: the stack stays at two with the sign-in screen at the bottom
    // and recovery on top.
    alert->tapButton(1);
    auto nav = authNav();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->viewControllers()[0], login);
    auto forgot = topOf<IWForgotPasswordViewController>(nav);
    ASSERT_TRUE(forgot);

    type(forgot->phoneTextField(), "13700000001");  // nobody's
    tap(forgot->checkCodeBigButton());
    ASSERT_TRUE(waitFor([] { return !kit::AlertView::visibleAlerts().empty(); }));
    alert = kit::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->message(), "该手机号码还没有注册，是否进行注册？");
    // The same the other way: registration replaces recovery and the stack stays at two.
    alert->tapButton(1);
    EXPECT_TRUE(topOf<IWRegisterViewController>(nav));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(AccountSignInE2ETest, AFailedPhoneCheckOnlyShowsAToast) {
    jvpeer::PeerScript fail;
    fail.status = 500;
    fail.body = "oops";
    // A 500 on the phone check must show a toast and not be read as "not registered", which would
    // bring the registration alert.
    peer->script("uc/user/user/check_phone", fail);
    auto login = openSignIn();
    ASSERT_TRUE(login);
    tap(login->forgotButton());
    auto forgot = waitForScreen<IWForgotPasswordViewController>(On::auth);
    ASSERT_TRUE(forgot);
    type(forgot->phoneTextField(), "13700000001");
    tap(forgot->checkCodeBigButton());
    ASSERT_TRUE(waitFor([&] { return toastText(forgot->view()) == "手机号码检查失败，请重试！"; }));
    EXPECT_TRUE(kit::AlertView::visibleAlerts().empty()) << "taken as not registered";
    EXPECT_FALSE(forgot->isCountingDown());
    // Resend stays enabled so the check can be tried again, and no SMS request may go out.
    EXPECT_TRUE(forgot->reSendButton()->isEnabled()) << "no way to try again";
    EXPECT_TRUE(peer->requestsTo("uc/sms/sms/send_phone_code").empty());
}

TEST_F(AccountSignInE2ETest, TheResendCountdownRunsSixtySecondsAndEndsWithItsScreen) {
    auto login = openSignIn();
    ASSERT_TRUE(login);
    tap(login->registerButton());
    auto reg = waitForScreen<IWRegisterViewController>(On::auth);
    ASSERT_TRUE(reg);
    type(reg->phoneTextField(), "13911112222");
    tap(reg->agressButton());
    tap(reg->checkCodeBigButton());
    EXPECT_TRUE(reg->agressOutView()->isHidden());
    EXPECT_FALSE(reg->checkCodeOutView()->isHidden());
    // Resend is disabled while the phone check is under way.
    EXPECT_FALSE(reg->reSendButton()->isEnabled()) << "enabled while the phone is checked";
    // Turns the loop without stepping the clock, so the countdown is caught at its start.
    ASSERT_TRUE(loop().runUntil([&] { return reg->isCountingDown(); }, std::chrono::seconds(10)));
    EXPECT_EQ(reg->reSendButton()->currentTitle(), "重发(60)");
    EXPECT_FALSE(reg->reSendButton()->isEnabled());
    // The countdown shows 60 at its start and 1 after 59 seconds; after 60 the title goes back to
    // 60 and the button is enabled again.
    advance(59s);
    EXPECT_EQ(reg->reSendButton()->currentTitle(), "重发(1)");
    EXPECT_FALSE(reg->reSendButton()->isEnabled());
    advance(1s);
    EXPECT_EQ(reg->reSendButton()->currentTitle(), "重发(60)");
    EXPECT_TRUE(reg->reSendButton()->isEnabled());
    EXPECT_FALSE(reg->isCountingDown());

    // A resend starts a new countdown in place of the old one.
    tap(reg->reSendButton());
    EXPECT_FALSE(reg->reSendButton()->isEnabled()) << "not disabled on the tap";
    ASSERT_TRUE(loop().runUntil([&] { return reg->isCountingDown(); }, std::chrono::seconds(10)));
    // Ten seconds into the new countdown the title reads 50.
    advance(10s);
    EXPECT_EQ(reg->reSendButton()->currentTitle(), "重发(50)");
    // The countdown starts as the code's request leaves, not when it arrives.
    EXPECT_TRUE(
        loop().runUntil([&] { return peer->requestsTo("uc/sms/sms/send_phone_code").size() == 2u; },
                        std::chrono::seconds(10)));

    // Leaving the screen ends the countdown with it.
    std::weak_ptr<IWRegisterViewController> gone = reg;
    reg.reset();
    authNav()->pop(false);
    settle(1);
    EXPECT_TRUE(gone.expired()) << "the countdown keeps the screen alive";
    // Steps the clock past a whole countdown after the screen has gone.
    advance(60s);
}

}  // namespace
}  // namespace jvtest
