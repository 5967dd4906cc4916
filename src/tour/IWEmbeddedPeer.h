#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace jvpeer {
class Peer;
}

// The app's own server when none is configured: the test peer, in this process, on loopback,
// with content to look at. Only the jorvista program and the tests reach for it; it is not
// part of the app's screens.
class IWEmbeddedPeer {
public:
    // When the settings name no API root ("api.root"), starts the peer with the demo content
    // and points every host at it (the API root, both media hosts); returns it, to be kept for
    // as long as the app runs. The app then keeps its files in a fresh home under the system's
    // temporary folder, since nothing it stored against an earlier server holds here. With a
    // configured root it returns nullptr and changes nothing.
    static std::unique_ptr<jvpeer::Peer> startIfUnconfigured();

    // Starts a peer with the demo content and points every host at it, whatever is configured.
    static std::unique_ptr<jvpeer::Peer> start();

    // Points the API root and both media hosts at a started peer.
    static void pointHostsAt(const jvpeer::Peer& peer);

    // Thirty shows over six scenic areas, with Chinese descriptions and counters, their
    // uploaders, and the app's OAuth client. Shows are dated back from now (seconds since 1970),
    // newest first: show 1030 is the newest.
    static nlohmann::json demoSeed(double now);
};
