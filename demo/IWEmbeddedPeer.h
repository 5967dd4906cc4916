#pragma once
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace jvpeer {
class Peer;
}

// The app's own server when none is configured: the test peer, in this process, on loopback,
// with the demo content. Only the jorvista program, the tests and the benchmarks reach for it;
// it is not part of the app's screens.
class IWEmbeddedPeer {
public:
    // When the settings name no API root ("api.root"), starts the peer with the demo content
    // and points every host at it (the API root, both media hosts); returns it, to be kept for
    // as long as the app runs. The app then keeps its files in a fresh home under the system's
    // temporary folder, since nothing it stored against an earlier server holds here; the demo
    // media are made once and kept under the usual home. With a configured root it returns
    // nullptr and changes nothing.
    // Homes of earlier runs whose process no longer exists (killed before their end) are
    // removed first.
    static std::unique_ptr<jvpeer::Peer> startIfUnconfigured();
    // The end of such a run, once the database is closed: its home goes.
    static void removeRunHome();
    // The home the embedded run of process pid uses, under the system's temporary folder.
    static std::filesystem::path runHomeOf(pid_t pid);
    static void removeStaleRunHomes();

    // Starts a peer with the demo content (the newest showCount shows, media made in
    // mediaFolder when first asked for) and points every host at it, whatever is configured.
    static std::unique_ptr<jvpeer::Peer> start(const std::filesystem::path& mediaFolder,
                                               int showCount = 30);

    // The demo content's seed for a peer already listening, cut to its newest showCount shows,
    // with the app's OAuth client allowed and dated at now (seconds since 1970).
    static nlohmann::json demoSeed(const jvpeer::Peer& peer,
                                   const std::filesystem::path& mediaFolder, int showCount,
                                   double now);

    // Points the API root, both media hosts and the upload host at a started peer.
    static void pointHostsAt(const jvpeer::Peer& peer);
};
