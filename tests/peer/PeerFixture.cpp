/*
 * Implements PeerTest, the fixture every peer test builds on. SetUp seeds the peer with a clock
 * start, one client, two users and one SMS code, starts the peer, and points an HTTP client at its
 * base URL. post turns a transport failure into a test failure and returns an empty object, so
 * callers can keep reading fields with defaults. authorizeFields, signIn and clientToken build the
 * standard OAuth requests from the seeded client.
 */
#include "PeerFixture.h"

namespace jvtest {

using nlohmann::json;

void PeerTest::SetUp() {
    AppTest::SetUp();
    // The seed comes before start. The OAuth tests rely on these values: alice's password, her wx
    // identity and its token, and code 246810 for her phone in zone 86.
    peer.seed(json::parse(R"({
        "now": 1781503200,
        "clients": [{"client_id": "0123456789abcdef0123456789abcdef",
                     "client_secret": "0123456789abcdef0123456789abcdef01234567"}],
        "users": [
          {"uid": "u-alice", "id": 1001, "username": "alice", "password": "correct horse",
           "phone": "13800138000", "phone_zone": "86", "create_time": "2026-01-01 08:00:00",
           "status": 1, "nick_name": "爱丽丝", "gender": 2,
           "avatar_large": "https://media.example.com/avatar/u-alice_large.jpg",
           "social": [{"auth_type": "wx", "uid": "wx-alice", "access_token": "wx-token"}]},
          {"uid": "u-bob", "id": 1002, "username": "bob", "password": "bob-password"}
        ],
        "sms_codes": [{"phone": "13800138000", "code": "246810"}]
    })"));
    peer.start();
    client = kit::HttpClient({peer.baseUrl(), false});
}

void PeerTest::TearDown() {
    // The peer stops before the base teardown runs.
    peer.stop();
    AppTest::TearDown();
}

json PeerTest::post(const std::string& path, const json& fields) {
    auto r = client.postBlocking(path, fields);
    // On a transport failure, the test records a failure and returns an empty object, so value()
    // lookups fall back to their defaults.
    if (!r) {
        ADD_FAILURE() << path << ": " << r.error().description;
        return json::object();
    }
    // An answer with no JSON body fails this check but still yields an empty object.
    EXPECT_TRUE(r->answer) << path;
    return r->answer.value_or(json::object());
}

// Adds the seeded client id, response type code, the auth type, display sdk and a fixed state to
// the credentials. The OAuth tests change one of these at a time to get each refusal.
json PeerTest::authorizeFields(const std::string& authType, json credentials) {
    credentials["client_id"] = kClientId;
    credentials["response_type"] = "code";
    credentials["auth_type"] = authType;
    credentials["display"] = "sdk";
    credentials["state"] = "8964";
    return credentials;
}

// Authorizes and then exchanges the code. If authorize fails, the code is "" and the exchange's
// refusal is returned in place of a token.
json PeerTest::signIn(const std::string& username, const std::string& password) {
    json code = post("uc/oauth2/authorize",
                     authorizeFields("pwd", {{"username", username}, {"password", password}}));
    EXPECT_EQ(code.value("server_status", 0), 200) << code.dump();
    return post("uc/oauth2/access_token", {{"client_id", kClientId},
                                           {"client_secret", kSecret},
                                           {"grant_type", "authorization_code"},
                                           {"code", code.value("code", "")}});
}

// A client-credentials grant with no scope, so the answer carries no uid and no refresh token.
json PeerTest::clientToken() {
    return post("uc/oauth2/access_token", {{"client_id", kClientId},
                                           {"client_secret", kSecret},
                                           {"grant_type", "client_credentials"}});
}

}  // namespace jvtest
