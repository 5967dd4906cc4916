#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/IWUC.h"
#include "peer/Peer.h"
#include "tests/support/PeerTest.h"

namespace jvtest {

// The account against a started peer: the app's own OAuth client is registered there, three
// accounts are seeded (alice with a password, a phone and WeChat; bob with a password and QQ;
// carol with Weibo), and IWUC talks to the peer on loopback. Peer and app clocks start together.
class AccountTest : public PeerTest {
protected:
    struct Outcome {
        bool done = false;
        bool ok = false;
        std::optional<kit::Error> error;
    };

    void SetUp() override;

    IWUC& uc() { return IWUC::sharedInstance(); }
    // As at a launch: the process-wide services start over (IWUC with a fresh configuration and
    // a new timer, due 600 s from now) and the account is pointed at the peer again. What the
    // database holds stays.
    void relaunch();
    IWUserService& users() { return *uc().userService(); }

    // Both clocks forward; the app's timers that fall due run on the way.
    void advanceBoth(kit::Duration by);
    // Both clocks forward with the main loop standing still, as while the app is suspended.
    void skipBoth(kit::Duration by);

    // Starts an operation that ends in a (flag, error) completion and waits for it.
    Outcome await(const std::function<void(IWUC::AuthCompletion)>& start);
    Outcome signInAlice();

    // What is on disk once the commits on their way have landed.
    std::shared_ptr<IWAccessToken> storedToken();
    std::shared_ptr<IWUser> storedUser();
    // Requests the peer received at path; for the token endpoint, only those of grant.
    size_t requestCount(const std::string& path, const std::string& grant = "");
    // The peer's word on a token: whether it is one it issued and still honours.
    bool peerAccepts(const IWAccessToken& token);
    // Every byte the app keeps under its home, to look for secrets written in clear.
    std::string everythingOnDisk();

    jvpeer::Peer peer;
};

}  // namespace jvtest
