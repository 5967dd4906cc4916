#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/runtime/Duration.h"
#include "kit/runtime/MemoryWarning.h"

namespace kit {

class Application;
class Window;

// The app's side of the process life cycle. Every operation has a default that does nothing.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // The main window, which the application sets from the main storyboard before launching.
    virtual std::shared_ptr<Window> window() const { return window_; }
    virtual void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }
    virtual bool didFinishLaunching(Application& app) {
        (void)app;
        return true;
    }
    // The app was opened with a URL by another app; answers whether it was handled.
    virtual bool openURL(Application& app, const std::string& url,
                         const std::string& sourceApplication) {
        (void)app;
        (void)url;
        (void)sourceApplication;
        return false;
    }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}

private:
    std::shared_ptr<Window> window_;
};

// The running application: its delegate, its windows, URL hand-offs in both directions and the
// active/inactive notices. Main thread only; the test reset forgets everything.
class Application {
public:
    static constexpr const char* willResignActiveNotification =
        "ApplicationWillResignActiveNotification";
    static constexpr const char* didBecomeActiveNotification =
        "ApplicationDidBecomeActiveNotification";
    static constexpr const char* didReceiveMemoryWarningNotification = kMemoryWarningNotification;

    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The storyboard whose initial scene becomes the main window's root at launch.
    const std::string& mainStoryboardName() const { return mainStoryboard_; }
    void setMainStoryboardName(std::string name) { mainStoryboard_ = std::move(name); }

    // Launch: when the main storyboard is defined, a window with its initial scene as root is
    // handed to the delegate; then didFinishLaunching; then that window is shown if the
    // delegate left it hidden, and the app becomes active. Returns the delegate's answer.
    bool launch();
    // The program's main: launch with the delegate, then run the main loop until stopped.
    static int main(std::shared_ptr<ApplicationDelegate> delegate);
    // Another app opens this one with a URL: handed to the delegate, whose answer is returned.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = "");
    // The app asks the system to open a URL (a phone number, the store page). Recorded for
    // tests; answers whether the URL had a scheme.
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return opened_; }

    // Life-cycle moves; each tells the delegate, then posts its notice on the default
    // notification centre (sender: this application).
    void resignActive();  // will resign active
    void enterBackground();
    void enterForeground();
    void becomeActive();  // did become active
    // The end: work still in flight (requests, uploads) ends as cancelled and its answers reach
    // the screens that asked, on the main loop while they still exist (kit::endWorkInFlight);
    // then the delegate hears willTerminate.
    void terminate();
    // The system says memory runs short: the delegate hears it, then the notice is posted.
    void receiveMemoryWarning();
    bool isActive() const { return active_; }

    // Visible windows, in the order they were first shown; the key window.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return key_.lock(); }
    void addWindow(const std::shared_ptr<Window>& window);
    void makeKey(const std::shared_ptr<Window>& window);

    // Full-screen video hides the status bar; held for tests and the renderer.
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }

    bool isNetworkActivityIndicatorVisible() const { return activityIndicator_; }
    void setNetworkActivityIndicatorVisible(bool visible) { activityIndicator_ = visible; }

    // Runs the task on the main run loop after a delay on the kit clock.
    void perform(Duration after, std::function<void()> task);

    void reset();

private:
    std::shared_ptr<ApplicationDelegate> delegate_;
    bool statusBarHidden_ = false;
    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> key_;
    std::vector<std::string> opened_;
    std::string mainStoryboard_ = "Main";
    bool active_ = false;
    bool activityIndicator_ = false;
};

}  // namespace kit
