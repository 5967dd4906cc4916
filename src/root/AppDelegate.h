#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/map/MapManager.h"
#include "kit/ui/Application.h"

class IWLaunchScreenView;

// The application's delegate: configures the process-wide services once launching has
// finished, shows the window and lays the launch overlay over it; when the app terminates it
// puts on disk what is still on its way there. Main thread only.
class AppDelegate : public kit::ApplicationDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* kNetworkLossText = "网络连接失败，请检查网络！";
    static constexpr double kNetworkLossFontSize = 13;
    static constexpr double kNetworkLossMargin = 14;
    static constexpr kit::Duration kNetworkLossShownFor = std::chrono::milliseconds(3500);
    // Said once at launch when the local database was found damaged or not the app's and made
    // anew; shown as the network toast is.
    static constexpr const char* kLocalDataResetText = "本地数据已损坏，已重置为初始状态";
    // Said once at launch instead when only a log file beside the local database was not its
    // own and was moved aside: what the user had stored is all there.
    static constexpr const char* kForeignLogMovedText =
        "发现不属于本地数据的日志文件，已移到一旁，本地数据未受影响";

    // The running application's delegate, when it is an AppDelegate.
    static std::shared_ptr<AppDelegate> current();

    // The start-up sequence; answers true. False, with nothing started, when the local database
    // cannot be used as it stands (it cannot be read or written: permissions, a read-only file,
    // a full disk, an I/O error, a lock): the file is left as it is and launchRefusal() says
    // which file and why, for the process to end with.
    bool didFinishLaunching(kit::Application& app) override;
    const std::optional<std::string>& launchRefusal() const { return launchRefusal_; }
    // An open transaction committed, the database's write-ahead log folded into its file, the
    // disk cache's index written.
    void willTerminate(kit::Application& app) override;
    // Every URL the app is opened with goes to the share SDK, whose answer this is.
    bool openURL(kit::Application& app, const std::string& url,
                 const std::string& sourceApplication) override;

    // The overlay while it is on screen; it clears this itself when its removal ends.
    std::shared_ptr<IWLaunchScreenView> launchView() const { return launchView_; }
    void setLaunchView(std::shared_ptr<IWLaunchScreenView> view) { launchView_ = std::move(view); }

    // Created and started at launch, kept for the life of the process.
    std::shared_ptr<kit::MapManager> mapManager() const { return mapManager_; }

private:
    void showNetworkLossToast();
    void showToast(const char* text);

    std::shared_ptr<IWLaunchScreenView> launchView_;
    std::shared_ptr<kit::MapManager> mapManager_;
    std::optional<std::string> launchRefusal_;
};
