#include "root/AppDelegate.h"

#include "account/IWUC.h"
#include "account/IWUCConfig.h"
#include "app/IWLaunchScreenView.h"
#include "config/IWConfig.h"
#include "kit/base/WhileAlive.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/net/Reachability.h"
#include "kit/share/ShareSDK.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Window.h"
#include "shows/IWIndexViewController.h"
#include "storage/IWCache.h"
#include "storage/IWDBService.h"
#include "ui/JsonDateInstaller.h"
#include "ui/Toast.h"

namespace {

// The recommended feed when the main storyboard made it the window's first screen.
std::shared_ptr<IWIndexViewController> firstScreen(const std::shared_ptr<kit::Window>& window) {
    auto root = window ? window->rootViewController() : nullptr;
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(root)) {
        auto stack = nav->viewControllers();
        root = stack.empty() ? nullptr : stack.front();
    }
    return std::dynamic_pointer_cast<IWIndexViewController>(root);
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::current() {
    return std::dynamic_pointer_cast<AppDelegate>(kit::Application::shared().delegate());
}

void AppDelegate::willTerminate(kit::Application&) {
    // A commit still on its way (a fetched token's) lands before the log is folded in.
    IWDBService::sharedInstance().waitForWritesBehind();
    auto& database = IWDBService::sharedInstance().db()->database();
    // Nothing is left to tell at exit: a commit or checkpoint that fails here changes nothing.
    if (database.inTransaction()) (void)database.commit();
    (void)database.executeStatements("PRAGMA wal_checkpoint(TRUNCATE)");
    IWCache::globalCache()->flush();
}

bool AppDelegate::didFinishLaunching(kit::Application&) {
    // Read before anything can store into it: a file the app cannot use as it stands would
    // otherwise fail later, at sign-in or a recording, where nothing points at it.
    if (auto why = IWDBService::sharedInstance().unusable()) {
        launchRefusal_ = std::move(why);
        return false;
    }
    // Answers and rows carry local dates; the mapper must read them so before the first answer.
    IWInstallJsonDateConversion();

    kit::NetworkActivityIndicator::shared().setEnabled(true);
    auto& reachability = kit::Reachability::shared();
    reachability.setStatusChangeHandler([self = shared_from_this()](auto status) {
        if (status == kit::Reachability::Status::NotReachable) self->showNetworkLossToast();
    });
    reachability.startMonitoring();

    // Both hosts at the API root, with the app's OAuth client.
    IWUC::sharedInstance().setConfig(IWUCConfig::fromSettings());

    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setShouldResignOnTouchOutside(true);
    keyboard.setKeyboardDistanceFromTextField(10);
    keyboard.setCanAdjustTextView(true);
    keyboard.setEnableAutoToolbar(true);

    auto& share = kit::ShareSDK::shared();
    share.registerApp(IWConfig::shareAppKey());
    share.connectSinaWeiboSSO(IWConfig::weiboAppKey(), IWConfig::weiboAppSecret(),
                              IWConfig::weiboRedirectUrl());
    share.connectWechat(IWConfig::wechatAppId(), IWConfig::wechatAppSecret(),
                        IWConfig::shareWebUrl());
    share.connectQQ(IWConfig::qqAppId(), IWConfig::qqAppKey(), IWConfig::shareWebUrl());

    mapManager_ = std::make_shared<kit::MapManager>();
    mapManager_->start();

    auto window = this->window();
    if (window) window->makeKeyAndVisible();

    auto views =
        kit::Nib::instantiate(IWLaunchScreenView::kNibName, std::make_shared<IWLaunchScreenView>());
    launchView_ =
        views.empty() ? nullptr : std::dynamic_pointer_cast<IWLaunchScreenView>(views.back());
    if (launchView_) {
        launchView_->setRemovalCompletion(
            kit::whileAlive(this, [](AppDelegate& self) { self.launchView_ = nullptr; }));
        if (auto feed = firstScreen(window)) feed->setLaunchView(launchView_);
        if (window) {
            window->addSubview(launchView_);
            launchView_->makeConstraints(
                [&](kit::ConstraintMaker& make) { make.edges().equalTo(window); });
        }
        launchView_->launchAnimate();
    }
    // Said once, over the overlay: what the user had stored is gone from the app's view (the
    // file itself is kept beside the fresh one), or a log that was not its own went aside.
    if (auto aside = IWDBService::sharedInstance().takeMovedAside()) {
        showToast(aside->kind == IWDBMovedAside::Kind::Log ? kForeignLogMovedText
                                                           : kLocalDataResetText);
    }
    return true;
}

bool AppDelegate::openURL(kit::Application&, const std::string& url, const std::string&) {
    return kit::ShareSDK::shared().handleOpenURL(url);
}

void AppDelegate::showNetworkLossToast() {
    showToast(kNetworkLossText);
}

void AppDelegate::showToast(const char* text) {
    IW::showToast(window(), text,
                  {.shownFor = kNetworkLossShownFor,
                   .margin = kNetworkLossMargin,
                   .fontSize = kNetworkLossFontSize});
}
