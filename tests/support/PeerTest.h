#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>

#include "config/IWConfig.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"

namespace jvtest {

// A test against the test peer on loopback, on the manual clock. The peer is the fixture's own
// (a member, or one made anew by each SetUp where restart() must start from an empty peer);
// this base seeds what every peer-backed fixture needs and stops it before the app's own
// tear-down. Fixtures whose app talks to the peer through the account point it there with
// pointAppAt (tests/support/PointAppAt.h).
class PeerTest : public kit::testing::AppTest {
protected:
    void TearDown() override {
        if (started_) started_->stop();
        started_ = nullptr;
        AppTest::TearDown();
    }

    // The peer's clock set to the app's, and the app's own OAuth client registered there so that
    // the app's token requests are honoured.
    nlohmann::json appClientSeed() {
        return {{"now", clock().now().timeIntervalSince1970()},
                {"clients",
                 {{{"client_id", IWConfig::oauthClientId()},
                   {"client_secret", IWConfig::oauthClientSecret()}}}}};
    }

    // alice (id 1001, password "correct horse") and bob (id 1002, who uploads), the accounts the
    // service tests share.
    static nlohmann::json aliceAndBob() {
        return nlohmann::json::parse(R"({
            "users": [
              {"uid": "u-alice", "id": 1001, "username": "alice", "password": "correct horse",
               "status": 1, "gender": 2, "nick_name": "爱丽丝"},
              {"uid": "u-bob", "id": 1002, "username": "bob", "password": "bob-password",
               "status": 1, "gender": 1, "nick_name": "鲍勃"}]
        })");
    }

    // Seeds the peer (the app's client first, then each seed in order) and starts it; TearDown
    // stops it.
    void startPeer(jvpeer::Peer& peer, std::initializer_list<nlohmann::json> seeds = {}) {
        peer.seed(appClientSeed());
        for (const auto& seed : seeds)
            peer.seed(seed);
        peer.start();
        started_ = &peer;
    }

private:
    jvpeer::Peer* started_ = nullptr;
};

}  // namespace jvtest
