/*
 * Holds the process-wide application object, reached through shared(), and moves it through the
 * life cycle. launch builds the main window from the storyboard and hands it to the delegate. The
 * life-cycle moves guard on active_, tell the delegate first, then post on the default
 * notification centre. Windows and the key window are held weakly, so a window dropped elsewhere
 * simply vanishes from windows(). reset returns every field to its starting value for the process
 * reset hook.
 */
#include "kit/ui/Application.h"

#include <algorithm>

#include "kit/base/ProcessReset.h"
#include "kit/runtime/MainThread.h"
#include "kit/runtime/NotificationCenter.h"
#include "kit/runtime/RunLoop.h"
#include "kit/runtime/WorkInFlight.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

Application& Application::shared() {
    static Application app;
    // The lambda runs once, on the first call, so the reset hook is registered a single time
    // however often shared() is called.
    static const bool registered = [] {
        registerProcessReset([] { app.reset(); });
        return true;
    }();
    (void)registered;
    return app;
}

void Application::reset() {
    // Moved out first: releasing the delegate releases its windows, whose views may call back.
    auto delegate = std::move(delegate_);
    delegate_.reset();
    windows_.clear();
    key_.reset();
    opened_.clear();
    mainStoryboard_ = "Main";
    active_ = false;
    statusBarHidden_ = false;
    activityIndicator_ = false;
}

bool Application::launch() {
    KIT_ASSERT_MAIN_THREAD();
    // Copied so the delegate stays alive through its own callbacks even if one of them replaces
    // it.
    auto d = delegate_;
    std::shared_ptr<Window> window;
    // A window is built only when the storyboard exists, a delegate is set and the storyboard has
    // an initial scene; otherwise the delegate keeps whatever window it had.
    if (auto board = Storyboard::named(mainStoryboard_); board && d) {
        if (auto root = board->instantiateInitialViewController()) {
            window = std::make_shared<Window>();
            window->setRootViewController(root);
            d->setWindow(window);
        }
    }
    bool ok = d ? d->didFinishLaunching(*this) : true;
    // Runs after didFinishLaunching, so a delegate that showed the window itself is not shown
    // again.
    if (window && window->isHidden()) window->makeKeyAndVisible();
    becomeActive();
    return ok;
}

int Application::main(std::shared_ptr<ApplicationDelegate> delegate) {
    Application& app = shared();
    app.setDelegate(std::move(delegate));
    // The launch answer is not used; main returns 0 once the run loop stops.
    app.launch();
    RunLoop::main().run();
    return 0;
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    KIT_ASSERT_MAIN_THREAD();
    auto d = delegate_;
    return d ? d->openURL(*this, url, sourceApplication) : false;
}

bool Application::openURL(const std::string& url) {
    KIT_ASSERT_MAIN_THREAD();
    auto colon = url.find(':');
    // Needs a scheme before the colon: "tel:123" (colon at 3) is recorded, while "123" and ":x"
    // are refused and not recorded.
    if (colon == std::string::npos || colon == 0) return false;
    opened_.push_back(url);
    return true;
}

void Application::resignActive() {
    KIT_ASSERT_MAIN_THREAD();
    if (!active_) return;
    // Cleared before the delegate hears it, so a nested call returns at the guard above and the
    // notice is posted once.
    active_ = false;
    if (auto d = delegate_) d->willResignActive(*this);
    NotificationCenter::defaultCenter().post(willResignActiveNotification, this);
}

void Application::enterBackground() {
    KIT_ASSERT_MAIN_THREAD();
    // The delegate hears willResignActive before didEnterBackground; if the app was already
    // inactive, it hears only the latter.
    resignActive();
    if (auto d = delegate_) d->didEnterBackground(*this);
}

void Application::enterForeground() {
    KIT_ASSERT_MAIN_THREAD();
    if (auto d = delegate_) d->willEnterForeground(*this);
    becomeActive();
}

void Application::becomeActive() {
    KIT_ASSERT_MAIN_THREAD();
    if (active_) return;
    active_ = true;
    if (auto d = delegate_) d->didBecomeActive(*this);
    NotificationCenter::defaultCenter().post(didBecomeActiveNotification, this);
}

void Application::terminate() {
    KIT_ASSERT_MAIN_THREAD();
    // In-flight work is ended before willTerminate, so the delegate hears it after the
    // cancellations have been started.
    endWorkInFlight();
    if (auto d = delegate_) d->willTerminate(*this);
}

void Application::receiveMemoryWarning() {
    KIT_ASSERT_MAIN_THREAD();
    if (auto d = delegate_) d->didReceiveMemoryWarning(*this);
    NotificationCenter::defaultCenter().post(didReceiveMemoryWarningNotification, this);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& w : windows_) {
        // Windows already destroyed are skipped, not returned as null.
        if (auto s = w.lock()) out.push_back(s);
    }
    return out;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    KIT_ASSERT_MAIN_THREAD();
    // Expired entries are pruned first, so the duplicate check below compares only live windows
    // and the list does not grow with dead ones.
    std::erase_if(windows_, [](const auto& w) { return w.expired(); });
    for (const auto& w : windows_) {
        if (w.lock() == window) return;
    }
    windows_.push_back(window);
}

void Application::makeKey(const std::shared_ptr<Window>& window) {
    KIT_ASSERT_MAIN_THREAD();
    // The key window is added to the list too, so keyWindow() is always one of windows() while it
    // lives.
    addWindow(window);
    key_ = window;
}

void Application::perform(Duration after, std::function<void()> task) {
    RunLoop::main().postDelayed(after, std::move(task));
}

}  // namespace kit
