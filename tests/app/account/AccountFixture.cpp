/*
 * Fixture methods that start a peer with seeded users, point the account singleton at it and drive
 * the peer and app clocks together. await turns a callback-style operation into a waiting call: it
 * runs the loop until the completion sets its flag, drains the loop and checks that the completion
 * ran once. The remaining helpers read back what the app persisted and what the peer received or
 * still accepts.
 */
#include "AccountFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/IWConfig.h"
#include "kit/base/ProcessReset.h"
#include "storage/IWDBService.h"

namespace jvtest {

using nlohmann::json;

void AccountTest::SetUp() {
    PeerTest::SetUp();
    // Tokens the peer issues live 7200 s; relaunch comes after startPeer because it reads
    // peer.baseUrl().
    startPeer(peer, {{{"access_token_lifetime", 7200}, {"users", json::parse(R"([
                  {"uid": "u-alice", "id": 1001, "username": "alice", "password": "correct horse",
                   "phone": "13800138000", "phone_zone": "86", "create_time": "2026-01-01 08:00:00",
                   "status": 1, "nick_name": "爱丽丝", "gender": 2,
                   "avatar_large": "https://media.example.com/avatar/u-alice_large.jpg",
                   "social": [{"auth_type": "wx", "uid": "wx-alice", "access_token": "wx-token"}]},
                  {"uid": "u-bob", "id": 1002, "username": "bob", "password": "bob-password",
                   "social": [{"auth_type": "qq", "uid": "qq-bob", "access_token": "qq-token"}]},
                  {"uid": "u-carol", "id": 1003,
                   "social": [{"auth_type": "xl", "uid": "wb-carol", "access_token": "wb-token"}]}
               ])")}}});
    relaunch();
}

void AccountTest::relaunch() {
    // The reset comes first; the configuration is then built from settings and both hosts are
    // redirected to the same peer URL.
    kit::resetProcessState();
    auto config = IWUCConfig::fromSettings();
    config->setOauthHost(peer.baseUrl());
    config->setUcHost(peer.baseUrl());
    uc().setConfig(config);
}

void AccountTest::advanceBoth(kit::Duration by) {
    // The peer takes the raw tick count of by, so both clocks must count in the same unit; advance
    // then moves the app clock and runs the timers that fall due.
    peer.clock().advance(by.count());
    advance(by);
}

void AccountTest::skipBoth(kit::Duration by) {
    peer.clock().advance(by.count());
    // Only the clock moves and the loop does not run, so timers due in that span wait for the next
    // run.
    clock().advance(by);
}

AccountTest::Outcome AccountTest::await(const std::function<void(IWUC::AuthCompletion)>& start) {
    // Held through shared pointers so the completion stays valid if the operation keeps it past
    // this call; calls counts how many times it runs.
    auto outcome = std::make_shared<Outcome>();
    auto calls = std::make_shared<int>(0);
    start([outcome, calls](bool ok, std::optional<kit::Error> error) {
        ++*calls;
        outcome->done = true;
        outcome->ok = ok;
        outcome->error = std::move(error);
    });
    // This is an EXPECT rather than an ASSERT, so a timeout is reported and the default outcome
    // (done and ok both false) is still returned.
    EXPECT_TRUE(runUntil([&] { return outcome->done; })) << "the completion never ran";
    // Draining the loop lets a second invocation run before the count is checked.
    runUntilIdle();
    EXPECT_EQ(*calls, 1) << "the completion ran more than once";
    return *outcome;
}

AccountTest::Outcome AccountTest::signInAlice() {
    return await([&](auto done) { uc().authorizeByUsername("alice", "correct horse", done); });
}

std::shared_ptr<IWAccessToken> AccountTest::storedToken() {
    // Waits for pending background writes so the read sees the latest commit.
    IWDBService::sharedInstance().waitForWritesBehind();
    return IWDBService::sharedInstance().getAccessToken();
}

std::shared_ptr<IWUser> AccountTest::storedUser() {
    return IWDBService::sharedInstance().getUser();
}

size_t AccountTest::requestCount(const std::string& path, const std::string& grant) {
    size_t n = 0;
    for (const auto& r : peer.requestsTo(path)) {
        auto it = r.fields.find("grant_type");
        // An empty grant counts every request to the path; otherwise requests without a grant_type
        // field are skipped. Two token requests, one with password and one with refresh_token,
        // give requestCount(path, "password") == 1.
        if (grant.empty() || (it != r.fields.end() && it->second == grant)) ++n;
    }
    return n;
}

bool AccountTest::peerAccepts(const IWAccessToken& token) {
    // A token with no accessToken is sent as an empty string.
    jvpeer::UserCentre::Fields fields{{"access_token", token.accessToken.value_or("")}};
    // Checked against the peer clock's now, so the token lifetime counts in peer time.
    return peer.userCentre().checkToken(fields, peer.clock().now()).valid;
}

std::string AccountTest::everythingOnDisk() {
    std::string all;
    // Files are appended in directory iteration order, which the standard leaves unspecified, so
    // only substring searches on the result are meaningful.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

}  // namespace jvtest
