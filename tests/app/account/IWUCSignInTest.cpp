/*
 * Drives the user-centre client through sign-in against a scripted peer. Each sign-in runs an
 * authorize request whose answer must echo the configured state and carry a code. A code exchange
 * at the token endpoint follows, and the result is stored through the database service. The tests
 * check the exact fields each request sends and what is left on disk and in memory. They also
 * check that any failure ends signed out with a client token, and how the user record is fetched,
 * cached, stored and fetched again. The fixture supplies the peer, a controllable clock, await()
 * to turn a completion into an outcome, and helpers that read the stored token and user back.
 */
#include "AccountFixture.h"
#include "account/IWUCError.h"
#include "storage/IWDBService.h"
#include "tests/app/account/UserCentrePaths.h"

namespace jvtest {
namespace {

using nlohmann::json;

class IWUCSignInTest : public AccountTest {};

TEST_F(IWUCSignInTest, EachWayOfSigningInStoresTheUsersToken) {
    // Seeds the peer with one SMS code for one phone number, so that only the phone case below can
    // pass the code check.
    peer.seed({{"sms_codes", {{{"phone", "13800138000"}, {"code", "246810"}}}}});
    struct Case {
        const char* name;
        std::function<void(IWUC::AuthCompletion)> start;
        const char* authType;
        json credentials;  // as the authorization request must carry them
        const char* uid;
        int64_t id;
    };
    // The first two cases sign in the same account by different routes, so both must resolve to
    // the same uid and numeric id. The phone case passes no zone, yet its request must carry the
    // zone "86", so a missing zone is filled in with that value.
    const Case cases[] = {
        {"password",
         [&](auto done) { uc().authorizeByUsername("alice", "correct horse", done); },
         "pwd",
         {{"username", "alice"}, {"password", "correct horse"}},
         "u-alice",
         1001},
        {"phone without a zone",
         [&](auto done) { uc().authorizeByPhone("13800138000", std::nullopt, "246810", done); },
         "phone",
         {{"phone", "13800138000"}, {"phone_zone", "86"}, {"code", "246810"}},
         "u-alice",
         1001},
        {"WeChat",
         [&](auto done) { uc().authorizeByWechat("wx-alice", "wx-token", done); },
         "wx",
         {{"uid", "wx-alice"}, {"access_token", "wx-token"}},
         "u-alice",
         1001},
        {"QQ",
         [&](auto done) { uc().authorizeByQQ("qq-bob", "qq-token", done); },
         "qq",
         {{"uid", "qq-bob"}, {"access_token", "qq-token"}},
         "u-bob",
         1002},
        {"Weibo",
         [&](auto done) { uc().authorizeByWeibo("wb-carol", "wb-token", done); },
         "xl",
         {{"uid", "wb-carol"}, {"access_token", "wb-token"}},
         "u-carol",
         1003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the recorded requests makes the per-endpoint counts below refer to this case
        // alone.
        peer.clearRequests();
        auto outcome = await(c.start);
        ASSERT_TRUE(outcome.ok);
        EXPECT_FALSE(outcome.error);

        auto authorize = peer.requestsTo(kAuthorizePath);
        // Exactly one authorize request is made per sign-in, with no retry.
        ASSERT_EQ(authorize.size(), 1u);
        const auto& sent = authorize[0].fields;
        EXPECT_EQ(sent.at("auth_type"), c.authType);
        EXPECT_EQ(sent.at("response_type"), "code");
        EXPECT_EQ(sent.at("display"), "sdk");
        // The request echoes the state held by the configuration, which is the value the answer is
        // later checked against.
        EXPECT_EQ(sent.at("state"), uc().config()->authorizeState());
        EXPECT_EQ(sent.at("client_id"), uc().config()->clientId());
        EXPECT_FALSE(sent.count("scope"));
        // The authorize request carries the client id and the credentials but no scope and no
        // secret.
        EXPECT_FALSE(sent.count("client_secret")) << "the secret goes to the token endpoint only";
        for (const auto& [key, value] : c.credentials.items())
            EXPECT_EQ(sent.at(key), value.get<std::string>()) << key;
        auto exchange = peer.requestsTo(kTokenPath);
        ASSERT_EQ(exchange.size(), 1u);
        // Exactly one exchange follows, and it uses the authorization-code grant.
        EXPECT_EQ(exchange[0].fields.at("grant_type"), "authorization_code");

        auto stored = storedToken();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->uid, c.uid);
        EXPECT_TRUE(stored->refreshToken);
        // Both time stamps equal the fixture clock, so a fresh sign-in sets the creation and
        // update times to the same instant.
        EXPECT_EQ(stored->createTime, clock().now());
        EXPECT_EQ(stored->updateTime, clock().now());
        EXPECT_TRUE(peerAccepts(*stored));
        const std::string disk = everythingOnDisk();
        // Searches the raw bytes on disk for each token string; finding either one means it was
        // written unencoded.
        EXPECT_EQ(disk.find(*stored->accessToken), std::string::npos) << "token kept in clear";
        EXPECT_EQ(disk.find(*stored->refreshToken), std::string::npos) << "token kept in clear";

        // The next reads load the stored token without a request and fetch the user.
        auto token = uc().accessToken();
        // This read is served from storage, which the check at the end confirms by finding the
        // exchange count still at one.
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->accessToken, stored->accessToken);
        auto user = uc().user();
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->id, c.id);
        EXPECT_EQ(user->uid, c.uid);
        // Still one request to the token endpoint, so neither the token read nor the user fetch
        // started a second exchange.
        EXPECT_EQ(peer.requestsTo(kTokenPath).size(), 1u);
    }
}

TEST_F(IWUCSignInTest, AFailedSignInLeavesTheClientSignedOut) {
    // Builds a one-shot script that overrides the named fields of the next answer; a null value
    // removes or nulls that field.
    auto script = [](json fields) {
        jvpeer::PeerScript s;
        s.fields = std::move(fields);
        s.times = 1;
        return s;
    };
    // A refusal body for the token endpoint, used once, so that the authorize step succeeds and
    // only the exchange fails.
    jvpeer::PeerScript refusedExchange;
    refusedExchange.body = R"({"server_status": 400, "server_error": "invalid_grant",
                               "error_description": "授权码无效"})";
    refusedExchange.times = 1;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(IWUC::AuthCompletion)> start;
        int64_t code;
        std::string description;
        size_t exchanges;  // code exchanges attempted
    };
    // A state mismatch and a missing code both come back with code 500 and a fixed description.
    // Refusals by the peer pass through the peer's own status and description. Only the refused
    // exchange gets as far as the token endpoint.
    const Case cases[] = {
        {"wrong password", [] {},
         [&](auto done) { uc().authorizeByUsername("alice", "wrong", done); }, 401,
         "用户名或密码错误", 0},
        {"another state in the answer",
         [&] {
             // The answer comes back with a state other than the one that was sent, which must be
             // rejected before any exchange.
             peer.script(kAuthorizePath, script({{"state", "12345"}}));
         },
         [&](auto done) { uc().authorizeByUsername("alice", "correct horse", done); }, 500,
         IWUCError::kStateMismatch, 0},
        {"no state in the answer",
         [&] {
             // An answer with a null state is treated the same as a mismatch.
             peer.script(kAuthorizePath, script({{"state", nullptr}}));
         },
         [&](auto done) { uc().authorizeByUsername("alice", "correct horse", done); }, 500,
         IWUCError::kStateMismatch, 0},
        {"no code in the answer",
         [&] {
             // The state matches but there is no code, so there is nothing to exchange.
             peer.script(kAuthorizePath, script({{"code", nullptr}}));
         },
         [&](auto done) { uc().authorizeByUsername("alice", "correct horse", done); }, 500,
         IWUCError::kMissingCode, 0},
        {"code refused at the exchange", [&] { peer.script(kTokenPath, refusedExchange); },
         [&](auto done) { uc().authorizeByUsername("alice", "correct horse", done); }, 400,
         "授权码无效", 1},
        {"unknown social account", [] {},
         [&](auto done) { uc().authorizeByWechat("wx-nobody", "wx-token", done); }, 401,
         "第三方账号验证失败", 0},
        {"phone code never sent", [] {},
         [&](auto done) { uc().authorizeByPhone("13900139000", "86", "000000", done); }, 401,
         "验证码错误或已失效", 0},
    };
    // Each case starts from a signed-in account with a cached user and a marked comment, so the
    // checks can show that a failed sign-in wipes all three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Somebody is signed in before, with a cached user and a comment marked useful.
        ASSERT_TRUE(
            await([&](auto done) { uc().authorizeByUsername("bob", "bob-password", done); }).ok);
        ASSERT_NE(uc().user(), nullptr);
        // Comment id 7 is marked useful, and the check after the failure expects the mark to be
        // gone.
        ASSERT_TRUE(IWDBService::sharedInstance().insertCmntUseful(7));
        // The case's script is installed only after the preparatory sign-in, so that sign-in is
        // not affected by it.
        c.arrange();
        peer.clearRequests();

        auto outcome = await(c.start);
        EXPECT_FALSE(outcome.ok);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, IWUCError::kDomain);
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(outcome.error->description, c.description);
        // This count tells apart failures at the authorize step, which make no exchange, from a
        // failure at the exchange itself.
        EXPECT_EQ(peer.requestsTo(kTokenPath).size(), c.exchanges);

        EXPECT_EQ(storedToken(), nullptr);
        EXPECT_EQ(storedUser(), nullptr);
        // A failed sign-in clears more than the token and the user: per-account marks such as this
        // one are cleared as well.
        EXPECT_FALSE(IWDBService::sharedInstance().checkCmntUseful(7));
        EXPECT_EQ(uc().user(), nullptr);
        auto token = uc().accessToken();
        ASSERT_NE(token, nullptr);
        // With nothing stored, the next token read obtains a token that has no uid.
        EXPECT_FALSE(token->uid) << "signed out: a client token";
        // Removes any script that was not used, so it cannot leak into the next case.
        peer.clearScripts();
    }
}

// The sign-in is started without waiting, and a token is read while the sign-in is still pending.
TEST_F(IWUCSignInTest, ATokenReadWhileSigningInDoesNotHideTheNewAccount) {
    bool finished = false;
    bool ok = false;
    uc().authorizeByUsername("alice", "correct horse", [&](bool success, auto) {
        finished = true;
        ok = success;
    });
    // A screen reads the token before the sign-in has come back: a client token.
    auto early = uc().accessToken();
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(early->uid);
    // Turns the loop until the completion has run. The user must still come back as the new
    // account, so the client token from the early read does not overwrite the signed-in one.
    ASSERT_TRUE(runUntil([&] { return finished; }));
    ASSERT_TRUE(ok);

    auto user = uc().user();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->uid, "u-alice");
}

TEST_F(IWUCSignInTest, TheUserIsFetchedOnceStoredAndFetchedAgainWhenAsked) {
    EXPECT_EQ(uc().user(), nullptr);
    // With only a client token there is no uid to look up, so no user request goes out.
    EXPECT_EQ(peer.requestsTo(kUserPath).size(), 0u) << "no user behind a client token";

    ASSERT_TRUE(signInAlice().ok);
    auto user = uc().user();
    ASSERT_NE(user, nullptr);
    auto fetches = peer.requestsTo(kUserPath);
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].fields.at("uid"), "u-alice");
    // The user fetch sends the stored uid together with the stored access token.
    EXPECT_EQ(fetches[0].fields.at("access_token"), *storedToken()->accessToken);
    EXPECT_EQ(user->uid, "u-alice");
    EXPECT_EQ(user->id, 1001);
    EXPECT_EQ(user->nickName, "爱丽丝");
    EXPECT_EQ(user->gender, 2);
    ASSERT_NE(storedUser(), nullptr);
    // The fetched user is stored as well, and the stored row serializes to the same JSON as the
    // copy held in memory.
    EXPECT_EQ(storedUser()->toJson(), user->toJson());

    // A second read returns the same shared object and makes no request.
    EXPECT_EQ(uc().user(), user);
    EXPECT_EQ(peer.requestsTo(kUserPath).size(), 1u) << "cached";

    // refreshUser() makes one immediate fetch, which is why the count goes to two.
    uc().refreshUser();
    ASSERT_NE(uc().user(), nullptr);
    EXPECT_EQ(peer.requestsTo(kUserPath).size(), 2u);

    // After a launch the stored row is not read back: the user is fetched again.
    relaunch();
    ASSERT_NE(uc().user(), nullptr);
    // A third fetch follows the relaunch, because the in-memory copy is gone and the stored row is
    // not consulted.
    EXPECT_EQ(peer.requestsTo(kUserPath).size(), 3u);
}

// Each way a user fetch can fail must yield no user and must store nothing. The next read must
// then try again and succeed, because every script applies to only one answer.
TEST_F(IWUCSignInTest, AFailedUserFetchGivesNoUserStoresNothingAndIsTriedAgain) {
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
    };
    auto body = [](const char* text) {
        jvpeer::PeerScript s;
        s.body = text;
        s.times = 1;
        return s;
    };
    // The answer keeps its other fields but has a null id, which counts as a failure.
    jvpeer::PeerScript noId;
    noId.fields = {{"id", nullptr}};
    noId.times = 1;
    jvpeer::PeerScript dropped;
    dropped.dropConnection = true;
    dropped.times = 1;
    const Case cases[] = {
        {"refused", body(R"({"server_status": 404, "server_error": "user_not_found"})")},
        {"not JSON", body("Service Unavailable")},
        {"an answer without the numeric id", noId},
        {"connection dropped", dropped},
    };
    // The signed-in token is kept so that each case can put it back after the stored user
    // information has been wiped.
    ASSERT_TRUE(signInAlice().ok);
    auto token = uc().accessToken();
    ASSERT_TRUE(token && token->uid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Signed in, with no user cached or stored yet.
        IWDBService::sharedInstance().cleanUcInfo();
        ASSERT_TRUE(IWDBService::sharedInstance().saveAccessToken(*token));
        // Drops the cached user, so the next read must fetch it; the failing script is installed
        // after this line and so hits that read.
        uc().refreshUser();
        peer.script(kUserPath, c.script);

        // The failing fetch returns no user and stores nothing.
        EXPECT_EQ(uc().user(), nullptr);
        EXPECT_EQ(storedUser(), nullptr);
        // The one-shot script is used up, so this read reaches the normal peer and gets the user.
        auto user = uc().user();
        ASSERT_NE(user, nullptr) << "the next read tries again";
        EXPECT_EQ(user->id, 1001);
    }
}

}  // namespace
}  // namespace jvtest
