#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "kit/net/HttpClient.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"

namespace jvtest {

// A started peer with one OAuth client and two accounts, and a client that keeps nulls.
class PeerTest : public kit::testing::AppTest {
protected:
    static constexpr const char* kClientId = "0123456789abcdef0123456789abcdef";
    static constexpr const char* kSecret = "0123456789abcdef0123456789abcdef01234567";
    static constexpr double kStart = 1781503200;  // 2026-06-15 06:00 UTC

    void SetUp() override;
    void TearDown() override;

    // Posts and expects an answer object (no transport failure).
    nlohmann::json post(const std::string& path, const nlohmann::json& fields);
    // authorize + access_token for a password account; the token answer.
    nlohmann::json signIn(const std::string& username, const std::string& password);
    nlohmann::json clientToken();
    nlohmann::json authorizeFields(const std::string& authType, nlohmann::json credentials);

    jvpeer::Peer peer;
    kit::HttpClient client;
};

}  // namespace jvtest
