#include "demo/IWEmbeddedPeer.h"

#include "demo/IWDemoPhotos.h"

#include <unistd.h>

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

}  // namespace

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
    // The embedded server starts empty every time, so tokens and users the app stored against
    // an earlier one mean nothing to it: the app gets a home of its own for this run.
    auto home = std::filesystem::temp_directory_path() /
                ("jorvista-embedded-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    kit::Paths::setHome(home);
    IWFillDemoPhotos();
    return start(media);
}
