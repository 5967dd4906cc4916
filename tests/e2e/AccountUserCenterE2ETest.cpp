/*
 * End-to-end tests drive the user centre and the account screens reached from it (settings, about,
 * agreement, password set, profile editor) against a scripted peer server. Each test opens the
 * centre through the AccountRoadTest fixture, either signed out or signed in as the demo account.
 * It then walks the screens with openRow, tap and waitForScreen, and checks labels, alerts, HUDs,
 * opened URLs and what the peer now stores. Peer scripts set before a tap (delays, refusing
 * fields, failing statuses) choose which branch a screen takes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AccountRoadFixture.h"
#include "account/IWUC.h"
#include "config/IWConfig.h"
#include "kit/base/BundleInfo.h"
#include "kit/image/ImageCache.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/ProgressHUD.h"
#include "screens/account/IWAboutJorvistaTableViewController.h"
#include "screens/account/IWPasswordSetViewController.h"
#include "screens/account/IWSettingsViewController.h"
#include "screens/account/IWUserAgreementViewController.h"
#include "screens/account/IWUserInfoEditViewController.h"
#include "storage/IWCache.h"
#include "storage/IWResourceCache.h"
#include "ui/IWActionSheet.h"

namespace jvtest {
namespace {

class AccountUserCenterE2ETest : public AccountRoadTest {
protected:
    // Looks only at the view's direct subviews and returns the first IWActionSheet among them. It
    // returns nullptr when there is none, so a sheet nested deeper is not found.
    std::shared_ptr<IWActionSheet> sheetIn(const std::shared_ptr<kit::View>& view) {
        for (const auto& sub : view->subviews())
            if (auto sheet = std::dynamic_pointer_cast<IWActionSheet>(sub)) return sheet;
        return nullptr;
    }
};

TEST_F(AccountUserCenterE2ETest, ASignedOutUserGetsTheSignInInsteadOfAList) {
    auto centre = openUserCenter();
    ASSERT_TRUE(centre);
    EXPECT_FALSE(centre->regAndLoginButton()->isHidden());
    EXPECT_TRUE(centre->nicknameLabel()->isHidden());
    EXPECT_EQ(centre->videoButton()->currentTitle(), "视频");
    // Signed out, this row presents the login on the auth side instead of pushing onto the
    // centre's own stack, as the three checks below confirm.
    tap(centre->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(waitForScreen<IWLoginViewController>(On::auth));
    EXPECT_EQ(topOf<IWUserCenterViewController>(userCenterNav()), centre) << "the list opened";
    EXPECT_EQ(userCenterNav()->viewControllers().size(), 1u);
}

// The centre asks for the counters each time it appears; an answer asked for by a user who has
// signed out before it came is not shown on the signed-out centre.
TEST_F(AccountUserCenterE2ETest, ALateAnswerForAUserWhoHasSignedOutIsNotShown) {
    auto centre = signInAsDemo();
    ASSERT_TRUE(centre);
    // The titles change once the counters arrive, so the final "关注" check below sees a reset
    // rather than a title that was never filled.
    ASSERT_TRUE(waitFor([&] { return centre->attentionButton()->currentTitle() != "关注"; }))
        << "the demo account follows nobody";
    auto settings = openRow<IWSettingsViewController>(*centre->tableView(), {1, 0});
    ASSERT_TRUE(settings);
    jvpeer::PeerScript slow;
    // With times = 1 only the next get_user_info answer is delayed, so later requests answer at
    // once.
    slow.delaySeconds = 3;  // ample for the sign-out below, even under the sanitizers
    slow.times = 1;
    peer->script("api/jorv/user/get_user_info", slow);
    // Taken before the pop, so the wait further down can tell when exactly the delayed answer has
    // been handled.
    const size_t answered = centre->userInfoAnswers().answered();
    userCenterNav()->pop(false);  // back to the centre: it asks, and the answer is held up
    ASSERT_TRUE(waitForScreen<IWUserCenterViewController>(On::userCenter));

    settings = openRow<IWSettingsViewController>(*centre->tableView(), {1, 0});
    ASSERT_TRUE(settings);
    // The sign-out row; its confirmation alert must be the only one showing for index 1 to mean
    // "退出".
    tap(settings->tableView()->cellForRow({4, 0}));
    ASSERT_EQ(kit::AlertView::visibleAlerts().size(), 1u);
    kit::AlertView::visibleAlerts()[0]->tapButton(1);  // "退出"
    ASSERT_TRUE(waitFor([&] {
        return topOf<IWUserCenterViewController>(userCenterNav()) == centre &&
               centre->appearanceState() == kit::AppearanceState::appeared;
    }));
    EXPECT_FALSE(centre->regAndLoginButton()->isHidden());
    // Without this wait the three title checks could pass before the late answer lands, proving
    // nothing about it being dropped.
    ASSERT_TRUE(waitFor([&] { return centre->userInfoAnswers().answered() > answered; }))
        << "the held-up answer never came";
    EXPECT_EQ(centre->videoButton()->currentTitle(), "视频");
    EXPECT_EQ(centre->fansButton()->currentTitle(), "粉丝");
    EXPECT_EQ(centre->attentionButton()->currentTitle(), "关注");
}

TEST_F(AccountUserCenterE2ETest, PullingTheUserCentreDownStretchesItsHeader) {
    auto centre = openUserCenter();
    ASSERT_TRUE(centre);
    auto table = centre->tableView();
    const double resting = centre->headerView()->frame().size.height;
    ASSERT_EQ(resting, IWUserCenterViewController::kHeaderHeight);
    // A pull of 60 points above the top should add exactly 60 to the header, e.g. kHeaderHeight +
    // 60.
    table->setContentOffset({0, -60});
    EXPECT_EQ(centre->headerView()->frame().size.height, resting + 60);
    // Scrolling to a positive offset leaves the header at its last stretched height rather than
    // recomputing it.
    table->setContentOffset({0, 30});
    EXPECT_EQ(centre->headerView()->frame().size.height, resting + 60) << "changed at y >= 0";
}

TEST_F(AccountUserCenterE2ETest, TheSettingsMeasureAndClearRealCacheFiles) {
    auto centre = openUserCenter();
    ASSERT_TRUE(centre);
    // The feed's covers land in the image cache too; they must be in before measuring.
    kit::ImageLoader::shared().waitUntilIdle();
    // Lets the loaded covers reach the image cache on the main loop, so the sum below and the
    // label agree.
    runUntilIdle();
    auto image = std::make_shared<kit::Image>(64, 64, kit::PixelFormat::RGBA8);
    ASSERT_TRUE(kit::ImageCache::shared()->storeImage(image, "https://example.test/a.png"));
    // One MiB of bytes under "big", counted by the global cache's size.
    IWCache::globalCache()->setData(kit::Bytes(1048576, 7), "big");
    const auto resourceFile = IWResourceCache::getCacheDirectory() / "0123.mp4";
    // Half a MiB written straight into the resource cache's folder, found only by its directory
    // scan.
    std::ofstream(resourceFile, std::ios::binary) << std::string(524288, 'x');
    IWCache::globalCache()->setString("flush", "flush");  // waits for the write before
    // The exact total is not known because the feed's covers add to it; hence the lower bound of
    // 1048576 + 524288 = 1572864 bytes.
    const int64_t bytes = kit::ImageCache::shared()->getSize() +
                          IWCache::globalCache()->getCacheSize() + IWResourceCache::getCacheSize();
    ASSERT_GE(bytes, 1048576 + 524288);

    auto settings = openRow<IWSettingsViewController>(*centre->tableView(), {1, 0});
    ASSERT_TRUE(settings);
    // The label must report the same three caches summed, formatted by sizeText.
    EXPECT_EQ(settings->cacheSizeLabel()->text(), IWSettingsViewController::sizeText(bytes));
    EXPECT_EQ(settings->cells().size(), 3u) << "a signed-out user's settings lose two rows";

    // The clear-cache row.
    tap(settings->tableView()->cellForRow({0, 0}));
    // The caches report from their own threads; the label changes only on the main loop.
    EXPECT_EQ(settings->cacheSizeLabel()->text(), IWSettingsViewController::sizeText(bytes));
    // "0.00M" appears only after every cache has reported its clearing back on the main loop.
    ASSERT_TRUE(waitFor([&] { return settings->cacheSizeLabel()->text() == "0.00M"; }));
    EXPECT_EQ(kit::ImageCache::shared()->getSize(), 0);
    EXPECT_FALSE(std::filesystem::exists(resourceFile));
    EXPECT_FALSE(IWCache::globalCache()->hasCacheForKey("big"));
    EXPECT_EQ(IWCache::globalCache()->getCacheSize(), 0);
}

TEST_F(AccountUserCenterE2ETest, TheAboutScreenOffersAnUpdateOnlyForANewerStoreVersion) {
    const std::string mine = kit::BundleInfo::shortVersion();
    ASSERT_FALSE(mine.empty());
    const std::string id = IWConfig::storeAppId();
    const std::string page = "https://apps.jorvista.example/app/id" + id;
    struct Case {
        const char* name;
        // An inner nullopt lists the app in the store but with no version field; the outer nullopt
        // removes it from the store entirely.
        std::optional<std::optional<std::string>> version;  // outer nullopt: no result at all
        std::optional<std::string> address;
        int status;
        // An empty hud means the update alert is expected instead of a HUD message.
        std::string hud;    // the HUD's text, or "" when the alert comes
        bool opensAddress;  // after "确定"
    };
    const Case cases[] = {
        {"newer", mine + ".1", page, 200, "", true},
        {"newer, not a web address", mine + ".1", "itms-apps://apps/id1", 200, "", false},
        {"equal", mine, page, 200, "已是最新版本！", false},
        {"older", std::string("0.9"), page, 200, "已是最新版本！", false},
        {"no result", std::nullopt, page, 200, "版本获取失败！", false},
        {"no version", std::optional<std::string>(), page, 200, "版本获取失败！", false},
        {"no address", mine + ".1", std::nullopt, 200, "版本获取失败！", false},
        {"not a version", std::string("beta"), page, 200, "版本获取失败！", false},
        {"store down", mine, page, 503, "版本获取失败！", false},
    };
    auto centre = openUserCenter();
    ASSERT_TRUE(centre);
    auto settings = openRow<IWSettingsViewController>(*centre->tableView(), {1, 0});
    ASSERT_TRUE(settings);
    auto about = openRow<IWAboutJorvistaTableViewController>(*settings->tableView(), {1, 0});
    ASSERT_TRUE(about);
    // The label joins "V", the short version, a dot and the build number.
    EXPECT_EQ(about->versionLabel()->text(), "V" + mine + "." + kit::BundleInfo::buildNumber());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's scripts so a failing status never carries over into the next
        // case.
        peer->clearScripts();
        if (c.status != 200) {
            jvpeer::PeerScript fail;
            fail.status = c.status;
            // Only the lookup fails; the store still holds an equal version below, so the 503
            // alone must produce "版本获取失败！".
            peer->script("lookup", fail);
        }
        if (c.version)
            peer->appStore().setApp(id, *c.version, c.address);
        else
            peer->appStore().removeApp(id);
        // Baseline for this case only, since earlier cases may already have opened URLs.
        const size_t opened = kit::Application::shared().openedURLs().size();
        tap(about->tableView()->cellForRow({3, 0}));
        ASSERT_TRUE(about->hud());
        // The HUD shows this text at once on tap, before any lookup answer.
        EXPECT_EQ(about->hud()->labelText(), "版本获取中");
        if (c.hud.empty()) {
            ASSERT_TRUE(waitFor([] { return !kit::AlertView::visibleAlerts().empty(); }));
            auto alert = kit::AlertView::visibleAlerts().front();
            EXPECT_EQ(alert->message(), "检测到新的版本，是否更新？");
            EXPECT_EQ(alert->buttonTitle(0), "确定");
            alert->tapButton(0);
            const auto& urls = kit::Application::shared().openedURLs();
            // In the "newer, not a web address" case the alert is confirmed but nothing is opened.
            EXPECT_EQ(urls.size(), opened + (c.opensAddress ? 1 : 0));
            if (c.opensAddress) {
                EXPECT_EQ(urls.back(), page);
            }
        } else {
            ASSERT_TRUE(waitFor([&] { return about->hud()->labelText() == c.hud; }));
            EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
            EXPECT_EQ(kit::Application::shared().openedURLs().size(), opened);
        }
        // Both branches must end with the HUD removed from the about view once pending work
        // settles.
        settle();
        EXPECT_TRUE(kit::ProgressHUD::hudsIn(*about->view()).empty()) << "the HUD stayed";
    }
}

TEST_F(AccountUserCenterE2ETest, TheAgreementPageLoadsFromTheApiHost) {
    auto centre = openUserCenter();
    ASSERT_TRUE(centre);
    auto settings = openRow<IWSettingsViewController>(*centre->tableView(), {1, 0});
    ASSERT_TRUE(settings);
    auto agreement = openRow<IWUserAgreementViewController>(*settings->tableView(), {2, 0});
    ASSERT_TRUE(agreement);
    ASSERT_TRUE(waitFor([&] { return !agreement->webView()->isLoading(); }));
    // The page's address is built from the peer's base URL, so it follows whichever API host is
    // configured.
    EXPECT_EQ(agreement->webView()->loadedURL(), peer->baseUrl() + "wx/share/jorv/use_protocol");
    EXPECT_EQ(agreement->webView()->title(), "用户协议");
}

TEST_F(AccountUserCenterE2ETest, ChangingThePasswordFromTheSettingsReturnsToThem) {
    auto centre = signInAsDemo();
    ASSERT_TRUE(centre);
    auto settings = openRow<IWSettingsViewController>(*centre->tableView(), {1, 0});
    ASSERT_TRUE(settings);
    // Signed in, the settings list has five cells, against three when signed out.
    ASSERT_EQ(settings->cells().size(), 5u);
    auto password = openRow<IWPasswordSetViewController>(*settings->tableView(), {2, 0});
    ASSERT_TRUE(password);
    EXPECT_EQ(password->type(), 3);
    EXPECT_EQ(password->tipsLabel()->text(), "请设置您的新密码");
    EXPECT_FALSE(userCenterNav()->isNavigationBarHidden());

    jvpeer::PeerScript refuse;
    refuse.fields = {{"server_status", 500}, {"status", false}};
    // Refuses one save only; the second tap below reuses the typed password and succeeds without
    // retyping.
    refuse.times = 1;
    peer->script("uc/user/user/edit_user_info", refuse);
    type(password->passwordTextField(), "changed-99");
    tap(password->passwordSetButton());
    ASSERT_TRUE(waitFor([&] { return toastText(password->view()) == "密码设置失败！"; }));
    // A failed save shows a toast and leaves the password screen on top.
    EXPECT_EQ(topOf<IWPasswordSetViewController>(userCenterNav()), password) << "it closed";
    settle();

    tap(password->passwordSetButton());
    ASSERT_TRUE(
        waitFor([&] { return topOf<IWSettingsViewController>(userCenterNav()) == settings; }));
    settle(1);  // the pop's transition ends before the app goes
    EXPECT_EQ(settings->appearanceState(), kit::AppearanceState::appeared);
    // The peer's user centre now accepts the new password for the demo uid.
    EXPECT_TRUE(peer->userCentre().passwordMatches(kDemoUid, "changed-99"));
}

TEST_F(AccountUserCenterE2ETest, TheProfileEditorSendsTheChangedNicknameGenderAndRegion) {
    auto centre = signInAsDemo();
    ASSERT_TRUE(centre);
    tap(centre->userInfoNextButton());
    auto editor = waitForScreen<IWUserInfoEditViewController>(On::userCenter);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->nickNameTextField()->text(), "旅行的猫");
    EXPECT_EQ(editor->sexButton()->currentTitle(), "女");
    // Tag 2 stands for "女" here; after choosing "男" the server stores gender 1.
    EXPECT_EQ(editor->sexButton()->tag(), 2);
    EXPECT_EQ(editor->phoneLabel()->text(), "13800138000");
    EXPECT_FALSE(editor->nickNameTextField()->isEnabled());
    // One nickname on screen: the label while viewing, the field in its place while editing.
    EXPECT_FALSE(editor->nickNameLabel()->isHidden());
    EXPECT_TRUE(editor->nickNameTextField()->isHidden());

    tap(editor->editButton());
    ASSERT_TRUE(editor->isEditing());
    EXPECT_TRUE(editor->nickNameLabel()->isHidden());
    EXPECT_FALSE(editor->nickNameTextField()->isHidden());
    // While editing, the field takes the label's exact frame, so the nickname does not move.
    EXPECT_EQ(editor->nickNameTextField()->frame(), editor->nickNameLabel()->frame());
    type(editor->nickNameTextField(), "山里的猫");
    tap(editor->sexButton());
    auto sheet = sheetIn(editor->view());
    ASSERT_TRUE(sheet);
    // The sheet's first button.
    tap(sheet->buttonAry().at(0));  // "男"
    settle(1);
    EXPECT_EQ(editor->sexButton()->currentTitle(), "男");
    tap(editor->areaButton());
    ASSERT_TRUE(editor->areaPickView()->isShown());
    editor->areaPickView()->selectTitles({"浙江省", "杭州市", "西湖区"});
    tap(editor->areaPickView()->doneButton());
    // The picker's three chosen titles are joined with single spaces.
    EXPECT_EQ(editor->areaButton()->currentTitle(), "浙江省 杭州市 西湖区");

    // A second tap on the edit button saves and leaves editing once the answer comes.
    tap(editor->editButton());
    ASSERT_TRUE(waitFor([&] { return !editor->isEditing(); })) << "the save did not end";
    auto user = peer->userCentre().user(kDemoUid);
    ASSERT_TRUE(user);
    EXPECT_EQ((*user)["nick_name"], "山里的猫");
    EXPECT_EQ((*user)["address_normal"], "浙江省 杭州市 西湖区");
    EXPECT_EQ((*user)["gender"], 1);
    auto sent = peer->requestsTo("uc/user/user/edit_user_info").back().fields;
    EXPECT_EQ(sent.count("avatar_large"), 0u) << "no new avatar, no address for one";
    // The editor shows the account as the server now holds it.
    EXPECT_EQ(IWUC::sharedInstance().user()->nickName, "山里的猫");
    EXPECT_EQ(editor->nickNameLabel()->text(), "山里的猫");
}

TEST_F(AccountUserCenterE2ETest, AFailedProfileUpdateKeepsEditing) {
    auto centre = signInAsDemo();
    ASSERT_TRUE(centre);
    tap(centre->userInfoNextButton());
    auto editor = waitForScreen<IWUserInfoEditViewController>(On::userCenter);
    ASSERT_TRUE(editor);
    jvpeer::PeerScript refuse;
    refuse.fields = {{"server_status", 500}, {"status", false}};
    // With no times set, every edit_user_info request is refused.
    peer->script("uc/user/user/edit_user_info", refuse);
    tap(editor->editButton());
    // Only spaces, so the nickname counts as blank.
    type(editor->nickNameTextField(), "   ");
    tap(editor->editButton());
    ASSERT_TRUE(
        waitFor([&] { return editor->hud() && editor->hud()->labelText() == "用户信息更新失败"; }));
    EXPECT_TRUE(editor->isEditing());
    auto sent = peer->requestsTo("uc/user/user/edit_user_info").back().fields;
    // A blank nickname is left out of the request, while gender and region still go with their
    // current values, "2" and "杭州".
    EXPECT_EQ(sent.count("nick_name"), 0u) << "a blank nickname went";
    EXPECT_EQ(sent.at("gender"), "2");
    EXPECT_EQ(sent.at("address_normal"), "杭州");
}

}  // namespace
}  // namespace jvtest
