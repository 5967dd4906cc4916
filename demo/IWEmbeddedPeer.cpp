#include "demo/IWEmbeddedPeer.h"

#include "demo/IWDemoPhotos.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <string>

#include "config/IWConfig.h"
#include "kit/base/BundleInfo.h"
#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "kit/runtime/Clock.h"
#include "peer/Peer.h"
#include "peer/demo/DemoData.h"

namespace {

jvpeer::DemoData::Options demoOptions(const std::filesystem::path& mediaFolder, int showCount) {
    jvpeer::DemoData::Options options;
    options.mediaFolder = mediaFolder;
    options.showCount = showCount;
    options.clients = {{IWConfig::oauthClientId(), IWConfig::oauthClientSecret()}};
    return options;
}

// The store lists the app at the version the bundle carries, so the update check finds it
// current.
nlohmann::json storeApps() {
    return nlohmann::json::array(
        {{{"id", IWConfig::storeAppId()},
          {"version", kit::BundleInfo::shortVersion()},
          {"trackViewUrl", "https://apps.jorvista.example/app/id" + IWConfig::storeAppId()}}});
}

std::filesystem::path& runHome() {
    static std::filesystem::path home;
    return home;
}

int& runLock() {
    static int fd = -1;
    return fd;
}

constexpr std::string_view kRunHomePrefix = "jorvista-embedded-";
constexpr const char* kRunLockName = ".running";

}  // namespace

std::filesystem::path IWEmbeddedPeer::runHomeOf(pid_t pid) {
    return std::filesystem::temp_directory_path() /
           (std::string(kRunHomePrefix) + std::to_string(pid));
}

void IWEmbeddedPeer::removeRunHome() {
    if (runHome().empty()) return;
    if (runLock() >= 0) ::close(runLock());
    runLock() = -1;
    std::error_code ec;
    std::filesystem::remove_all(runHome(), ec);
    runHome().clear();
}

void IWEmbeddedPeer::removeStaleRunHomes() {
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kRunHomePrefix)) continue;
        const std::string digits = name.substr(kRunHomePrefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 9)
            continue;
        // A run still going keeps its home; only the homes of runs that ended without cleaning
        // up (killed) go. A run holds a lock on its home for as long as its process lives, which
        // holds even where process numbers are not comparable (another namespace, one reused).
        const auto lockFile = entry.path() / kRunLockName;
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        bool stale = false;
        if (fd >= 0) {
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
        } else {
            const pid_t pid = static_cast<pid_t>(std::stol(digits));
            stale = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
        }
        if (!stale) continue;
        std::error_code removeError;
        std::filesystem::remove_all(entry.path(), removeError);
    }
}

nlohmann::json IWEmbeddedPeer::demoSeed(const jvpeer::Peer& peer,
                                        const std::filesystem::path& mediaFolder, int showCount,
                                        double now) {
    auto options = demoOptions(mediaFolder, showCount);
    options.now = now;
    auto seed = jvpeer::DemoData::seed(peer.baseUrl() + "media/public/", options);
    seed["store_apps"] = storeApps();
    return seed;
}

void IWEmbeddedPeer::pointHostsAt(const jvpeer::Peer& peer) {
    auto& settings = kit::Settings::shared();
    const std::string root = peer.baseUrl();
    settings.set("api.root", root);
    settings.set("media.primaryHost", root + "media/public/");
    settings.set("media.secondaryHost", root + "media/private/");
    settings.set("store.lookupRoot", root);
    settings.set("objectstore.uploadHost", root + jvpeer::UploadHost::kPath);
}

std::unique_ptr<jvpeer::Peer> IWEmbeddedPeer::start(const std::filesystem::path& mediaFolder,
                                                    int showCount) {
    auto peer = jvpeer::DemoData::start(demoOptions(mediaFolder, showCount));
    peer->seed({{"store_apps", storeApps()}});
    pointHostsAt(*peer);
    return peer;
}

std::unique_ptr<jvpeer::Peer> IWEmbeddedPeer::startIfUnconfigured() {
    if (kit::Settings::shared().find("api.root")) return nullptr;
    const auto media = kit::Paths::caches() / "demo-media";
    removeStaleRunHomes();
    // The embedded server starts empty every time, so tokens and users the app stored against
    // an earlier one mean nothing to it: the app gets a home of its own for this run.
    auto home = runHomeOf(::getpid());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    kit::Paths::setHome(home);
    runHome() = home;
    // Held until the process ends; the lock goes with it, however it ends.
    runLock() = ::open((home / kRunLockName).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (runLock() >= 0) (void)::flock(runLock(), LOCK_EX | LOCK_NB);
    IWFillDemoPhotos();
    return start(media);
}
