/*
 * Tests the launch sequence run by AppShellTest's launch(). snapshot reads the state of each
 * shared service. Observers on the share SDK, the map manager and the launch overlay's nib take a
 * snapshot at the moment each one is reached. Together they show the order: the network indicator,
 * reachability, account config and keyboard are set before the four share registrations, the map
 * starts after them, and the overlay is built once the window is visible. Other tests check the
 * registration arguments, the form of the shipped constants, date reading, and which opened URLs
 * are handled.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "AppShellTest.h"
#include "account/IWUC.h"
#include "app/IWLaunchScreenView.h"
#include "config/IWConfig.h"
#include "kit/base/DateFormat.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/base/Settings.h"
#include "kit/map/MapManager.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/net/Reachability.h"
#include "kit/share/ShareSDK.h"
#include "kit/ui/Application.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/Nib.h"

namespace jvtest {
namespace {

using Registration = kit::ShareSDK::Registration;

// What the other services looked like when one stand-in heard from the app.
struct Snapshot {
    bool indicatorEnabled = false;
    std::shared_ptr<IWUCConfig> accountConfig;
    bool monitoring = false;
    bool keyboardConfigured = false;
    // The number of registrations made so far, so at the i-th share observer it equals i + 1.
    size_t shareCalls = 0;
    int mapStarts = 0;
    bool windowVisible = false;
};

class StartUpTest : public AppShellTest {
protected:
    Snapshot snapshot() {
        const auto& keyboard = kit::KeyboardManager::shared();
        Snapshot s;
        s.indicatorEnabled = kit::NetworkActivityIndicator::shared().isEnabled();
        s.monitoring = kit::Reachability::shared().isMonitoring();
        s.accountConfig = IWUC::sharedInstance().config();
        // The keyboard counts as configured only when all four settings hold. The test first turns
        // two of them off, so a launch that skipped them would be caught.
        s.keyboardConfigured = keyboard.shouldResignOnTouchOutside() &&
                               keyboard.canAdjustTextView() && keyboard.isAutoToolbarEnabled() &&
                               keyboard.keyboardDistanceFromTextField() == 10;
        s.shareCalls = kit::ShareSDK::shared().calls().size();
        s.mapStarts = kit::MapManager::startCount();
        auto d = kit::Application::shared().delegate();
        // The window counts as visible only when the delegate and its window exist and the window
        // is not hidden.
        s.windowVisible = d && d->window() && !d->window()->isHidden();
        return s;
    }
};

TEST_F(StartUpTest, ServicesAreConfiguredInOrderBeforeTheOverlayIsShown) {
    kit::Settings::shared().set("api.root", "https://api.example.org/v2/");
    kit::Settings::shared().set("uc.clientId", "0123456789abcdef0123456789abcdef");
    kit::Settings::shared().set("uc.clientSecret", "fedcba9876543210fedcba9876543210fedcba98");
    // The config as it was before launch, so the snapshots can show that launch replaced it.
    const auto configBefore = IWUC::sharedInstance().config();
    kit::KeyboardManager::shared().setShouldResignOnTouchOutside(false);
    kit::KeyboardManager::shared().setCanAdjustTextView(false);
    std::vector<Snapshot> atShare;
    std::vector<Snapshot> atMap;
    std::vector<Snapshot> atOverlay;
    kit::ShareSDK::shared().setObserver([&](const auto&) { atShare.push_back(snapshot()); });
    kit::MapManager::setStartObserver([&](const auto&) { atMap.push_back(snapshot()); });
    // Redefining the overlay's nib records the moment the overlay is built while still building
    // the real overlay.
    kit::Nib::define(IWLaunchScreenView::kNibName, [&](const kit::Nib::Owner& owner) {
        atOverlay.push_back(snapshot());
        return IWLaunchScreenView::buildNib(owner);
    });

    ASSERT_TRUE(launch());

    ASSERT_EQ(atShare.size(), 4u);
    for (size_t i = 0; i < atShare.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& s = atShare[i];
        EXPECT_TRUE(s.indicatorEnabled);
        EXPECT_TRUE(s.monitoring);
        EXPECT_NE(s.accountConfig, configBefore);
        // Every share snapshot already holds the final config, the same one still in place after
        // launch.
        EXPECT_EQ(s.accountConfig, IWUC::sharedInstance().config());
        EXPECT_TRUE(s.keyboardConfigured);
        EXPECT_EQ(s.shareCalls, i + 1);
        EXPECT_EQ(s.mapStarts, 0);
        EXPECT_FALSE(s.windowVisible);
    }
    ASSERT_EQ(atMap.size(), 1u);
    EXPECT_EQ(atMap[0].shareCalls, 4u);
    EXPECT_FALSE(atMap[0].windowVisible);
    ASSERT_EQ(atOverlay.size(), 1u);
    // By the time the overlay is built, the map has started once and the window is visible.
    EXPECT_EQ(atOverlay[0].mapStarts, 1);
    EXPECT_TRUE(atOverlay[0].windowVisible);

    // The account talks to the API root with the app's own client.
    auto config = IWUC::sharedInstance().config();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->oauthHost(), "https://api.example.org/v2/");
    EXPECT_EQ(config->ucHost(), "https://api.example.org/v2/");
    EXPECT_EQ(config->clientId(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(config->clientSecret(), "fedcba9876543210fedcba9876543210fedcba98");

    // The manager is the delegate's for the life of the process.
    ASSERT_NE(delegate->mapManager(), nullptr);
    EXPECT_TRUE(delegate->mapManager()->isStarted());
    // Exactly one manager exists after launch.
    EXPECT_EQ(kit::MapManager::liveCount(), 1);

    // The overlay lies on top of the first screen and fills the window.
    auto overlay = delegate->launchView();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->superview(), window());
    // The overlay is the window's last subview, above the root screen's view.
    EXPECT_EQ(window()->subviews().back(), overlay);
    EXPECT_EQ(window()->rootViewController()->view()->superview(), window());
    EXPECT_TRUE(window()->isKeyWindow());
    window()->layoutIfNeeded();
    EXPECT_EQ(overlay->frame(), window()->bounds());
}

TEST_F(StartUpTest, ShareRegistrationsCarryTheConfiguredValuesInOrder) {
    kit::Settings::shared().set("share.appKey", "aaaaaaaaaaaaaaaaaaaaaaaa");
    kit::Settings::shared().set("share.qq.appId", "1000000001");
    kit::Settings::shared().set("share.webUrl", "https://example.org/jv/");
    ASSERT_TRUE(launch());

    const auto calls = kit::ShareSDK::shared().calls();
    ASSERT_EQ(calls.size(), 4u);
    struct Want {
        Registration what;
        std::vector<std::string> arguments;
    };
    // The app key, the qq id and the web address come from settings. The weibo values, the wechat
    // pair and the qq key are the shipped constants.
    const Want want[] = {
        {Registration::appKey, {"aaaaaaaaaaaaaaaaaaaaaaaa"}},
        {Registration::weiboSSO,
         {IWConfig::weiboAppKey(), IWConfig::weiboAppSecret(), IWConfig::weiboRedirectUrl()}},
        {Registration::wechat,
         {IWConfig::wechatAppId(), IWConfig::wechatAppSecret(), "https://example.org/jv/"}},
        {Registration::qq, {"1000000001", IWConfig::qqAppKey(), "https://example.org/jv/"}},
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].what, want[i].what);
        EXPECT_EQ(calls[i].arguments, want[i].arguments);
    }
}

TEST_F(StartUpTest, ShippedConstantsHaveTheirForms) {
    struct Case {
        const char* name;
        std::string value;
        const char* pattern;
    };
    const Case cases[] = {
        {"share app key", IWConfig::shareAppKey(), "^[0-9a-f]{24}$"},
        {"weibo key", IWConfig::weiboAppKey(), "^[0-9]{10}$"},
        {"weibo secret", IWConfig::weiboAppSecret(), "^[0-9a-f]{32}$"},
        {"wechat id", IWConfig::wechatAppId(), "^wx[0-9a-f]{16}$"},
        {"wechat secret", IWConfig::wechatAppSecret(), "^[0-9a-f]{32}$"},
        {"qq id", IWConfig::qqAppId(), "^[0-9]{10}$"},
        {"qq key", IWConfig::qqAppKey(), "^[0-9A-Za-z]{16}$"},
        {"weibo redirect", IWConfig::weiboRedirectUrl(), "^https://"},
        {"web address", IWConfig::shareWebUrl(), "^https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(std::regex_search(c.value, std::regex(c.pattern))) << c.value;
    }
}

TEST_F(StartUpTest, DatesInAnswersAreReadInTheDeviceTimeZoneAfterLaunch) {
    const std::string text = "2026-06-15 14:00:00";
    ASSERT_TRUE(launch());
    // The text has no zone, so it is read in the device's zone after launch.
    auto date = kit::modelDateFromText(text);
    ASSERT_TRUE(date.has_value());
    // 14:00 in the device zone (UTC+8) is 06:00 UTC.
    EXPECT_EQ(date->timeIntervalSince1970(), 1781503200);
    // Formatting gives back exactly the text that was read.
    EXPECT_EQ(kit::modelDateToText(*date), text);
}

TEST_F(StartUpTest, OnlySocialCallbacksAreHandled) {
    struct Case {
        const char* name;
        std::string url;
        bool handled;
    };
    const std::string qqHex = "QQ41E3A266";  // 1105437286 in hexadecimal
    // The qq hex scheme matches in either case. A different wechat id, a missing qq id, or text
    // with no "://" is refused.
    const Case cases[] = {
        {"wechat", IWConfig::wechatAppId() + "://oauth?code=1&state=s", true},
        {"qq", "tencent" + IWConfig::qqAppId() + "://qzapp/mqzone/0", true},
        {"qq hex", qqHex + "://response_from_qq?source=qq", true},
        {"qq hex lower case", "qq41e3a266://response_from_qq", true},
        {"weibo", "wb" + IWConfig::weiboAppKey() + "://response?id=1", true},
        {"other wechat app", "wx0000000000000000://oauth?code=1", false},
        {"qq without its id", "tencent://qzapp", false},
        {"web page", "https://www.jorvista.cn/wx/share/jorv/share_jorv_one?show_id=1", false},
        {"own scheme", "jorvista://show/12", false},
        {"no scheme", "wb2948561730", false},
        {"empty", "", false},
    };
    // The hex case holds only for this id, so the test stops if the id changes.
    ASSERT_EQ(IWConfig::qqAppId(), "1105437286");
    ASSERT_TRUE(launch());
    const auto windowsBefore = kit::Application::shared().windows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case passes the same source application, so only the URL differs between handled
        // and refused.
        EXPECT_EQ(kit::Application::shared().handleOpenURL(c.url, "com.tencent.xin"), c.handled);
    }
    std::vector<std::string> handled;
    for (const auto& c : cases) {
        if (c.handled) handled.push_back(c.url);
    }
    // Handled URLs reach the share SDK in the same order, and refused ones never do.
    EXPECT_EQ(kit::ShareSDK::shared().handledURLs(), handled);
    // Handling a callback opens no window, presents no screen and hands no URL on to be opened.
    EXPECT_EQ(kit::Application::shared().windows(), windowsBefore);
    EXPECT_EQ(window()->rootViewController()->presentedViewController(), nullptr);
    EXPECT_TRUE(kit::Application::shared().openedURLs().empty());
}

TEST_F(StartUpTest, CallbacksAreNotHandledBeforeTheRegistrations) {
    // A new delegate is set without launch(), so none of the share registrations have been made.
    delegate = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    EXPECT_FALSE(
        kit::Application::shared().handleOpenURL("wb" + IWConfig::weiboAppKey() + "://response"));
}

}  // namespace
}  // namespace jvtest
