/*
 * Tests the peer's OAuth endpoints by posting JSON fields. The tests check that authorize
 * validates the request and each auth type's credentials and returns a code with the state echoed
 * back. A code is exchanged once, within a short lifetime, for a user token pair. Client
 * credentials give a token with no uid or refresh token. A refresh rotates the pair and retires
 * the old one, and access tokens expire by the peer's adjustable clock. Every refusal is expected
 * in one shape, which expectRefusal checks, and all requests use the client and users seeded by
 * PeerTest.
 */
#include <optional>

#include "PeerFixture.h"

namespace {

using jvtest::PeerTest;
using nlohmann::json;

// tokenRequest adds the seeded client's id and secret to the grant fields, so each test writes
// only what differs. The fields are taken by value, so the caller's json stays as it was.
class OAuthTest : public PeerTest {
protected:
    json tokenRequest(json fields) {
        fields["client_id"] = kClientId;
        fields["client_secret"] = kSecret;
        return post("uc/oauth2/access_token", fields);
    }
};

// A refusal carries a numeric server_status equal to the given code, string server_error and
// error_description fields, and no code, so a refused authorize never hands out a code.
void expectRefusal(const json& answer, int status) {
    EXPECT_EQ(answer.value("server_status", 0), status) << answer.dump();
    EXPECT_TRUE(answer.contains("server_error") && answer["server_error"].is_string());
    EXPECT_TRUE(answer.contains("error_description") && answer["error_description"].is_string());
    EXPECT_FALSE(answer.contains("code"));
}

TEST_F(OAuthTest, AuthorizeChecksTheRequestAndTheCredentialsOfEachAuthType) {
    // base builds the standard authorize fields for one auth type. with returns a copy with one
    // key set, or with the key removed when the value is null. For example, with(pwd, "password",
    // nullptr) drops the password, and that case expects 400.
    auto base = [&](const std::string& type, json credentials) {
        return authorizeFields(type, std::move(credentials));
    };
    auto with = [](json fields, const char* key, json value) {
        if (value.is_null())
            fields.erase(key);
        else
            fields[key] = value;
        return fields;
    };
    const json pwd = base("pwd", {{"username", "alice"}, {"password", "correct horse"}});
    struct Case {
        const char* name;
        json fields;
        int status;
    };
    // A missing password is a malformed request (400), while a wrong password or unknown user is
    // 401. A missing or unknown client is 401. Response type token, display web and an unknown
    // auth type are 400, while tmp is refused with 401. A social identity matches only with its
    // seeded token and under its own auth type, so wx-alice sent as qq is refused. A phone sign-in
    // needs the seeded code and the matching zone.
    const Case cases[] = {
        {"password", pwd, 200},
        {"wrong password", with(pwd, "password", "Correct horse"), 401},
        {"unknown user", with(pwd, "username", "mallory"), 401},
        {"no password", with(pwd, "password", nullptr), 400},
        {"another user's password", with(pwd, "password", "bob-password"), 401},
        {"unknown client", with(pwd, "client_id", "ffffffffffffffffffffffffffffffff"), 401},
        {"no client", with(pwd, "client_id", nullptr), 401},
        {"response type token", with(pwd, "response_type", "token"), 400},
        {"display web", with(pwd, "display", "web"), 400},
        {"unknown auth type", with(pwd, "auth_type", "email"), 400},
        {"temporary sign-in", with(pwd, "auth_type", "tmp"), 401},
        {"wechat", base("wx", {{"uid", "wx-alice"}, {"access_token", "wx-token"}}), 200},
        {"wechat wrong token", base("wx", {{"uid", "wx-alice"}, {"access_token", "x"}}), 401},
        {"wechat identity as qq", base("qq", {{"uid", "wx-alice"}, {"access_token", "wx-token"}}),
         401},
        {"weibo unknown", base("xl", {{"uid", "wb-1"}, {"access_token", "t"}}), 401},
        {"phone wrong code",
         base("phone", {{"phone", "13800138000"}, {"phone_zone", "86"}, {"code", "000000"}}), 401},
        {"phone other zone",
         base("phone", {{"phone", "13800138000"}, {"phone_zone", "852"}, {"code", "246810"}}), 401},
        {"phone",
         base("phone", {{"phone", "13800138000"}, {"phone_zone", "86"}, {"code", "246810"}}), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json answer = post("uc/oauth2/authorize", c.fields);
        if (c.status == 200) {
            EXPECT_EQ(answer.value("server_status", 0), 200) << answer.dump();
            EXPECT_EQ(answer.value("state", ""), "8964");
            // A granted code must be at least 16 characters. The state must equal the one
            // authorizeFields sends.
            EXPECT_GE(answer.value("code", "").size(), 16u);
        } else {
            expectRefusal(answer, c.status);
        }
    }
}

TEST_F(OAuthTest, TheStateIsEchoedOnlyWhenSent) {
    json fields = authorizeFields("pwd", {{"username", "bob"}, {"password", "bob-password"}});
    // A state containing &, =, a space and non-ASCII characters is expected back unchanged.
    fields["state"] = "a&b=c 状态";
    EXPECT_EQ(post("uc/oauth2/authorize", fields).value("state", ""), "a&b=c 状态");
    // Without a state in the request, the answer must have no state key at all, not an empty one.
    fields.erase("state");
    json answer = post("uc/oauth2/authorize", fields);
    EXPECT_EQ(answer.value("server_status", 0), 200);
    EXPECT_FALSE(answer.contains("state"));
}

TEST_F(OAuthTest, AnAuthorizationCodeBuysOneUserTokenBeforeItExpires) {
    // Each call authorizes alice afresh and returns a new code, or "" if the answer has none.
    auto code = [&] {
        return post("uc/oauth2/authorize",
                    authorizeFields("pwd", {{"username", "alice"}, {"password", "correct horse"}}))
            .value("code", "");
    };
    std::string first = code();
    json token = tokenRequest({{"grant_type", "authorization_code"}, {"code", first}});
    EXPECT_EQ(token.value("server_status", 0), 200) << token.dump();
    EXPECT_EQ(token.value("uid", ""), "u-alice");
    EXPECT_FALSE(token.value("access_token", "").empty());
    EXPECT_FALSE(token.value("refresh_token", "").empty());
    EXPECT_EQ(token.value("token_type", ""), "bearer");
    // This lifetime is the same one AccessTokensExpireByThePeerClock pins to the second.
    EXPECT_EQ(token.value("expires_in", 0), 7200);
    EXPECT_FALSE(token.contains("scope"));

    // Reusing a code that was already exchanged is refused with 400.
    expectRefusal(tokenRequest({{"grant_type", "authorization_code"}, {"code", first}}), 400);

    std::string late = code();
    // Ten minutes of peer time is enough to expire a code that was never used. The exact lifetime
    // is not pinned here.
    peer.clock().advance(600);
    expectRefusal(tokenRequest({{"grant_type", "authorization_code"}, {"code", late}}), 400);

    std::string wrongSecret = code();
    // A wrong secret is refused with 401, and the same code still works afterwards with the right
    // secret.
    expectRefusal(post("uc/oauth2/access_token", {{"client_id", kClientId},
                                                  {"client_secret", "guess"},
                                                  {"grant_type", "authorization_code"},
                                                  {"code", wrongSecret}}),
                  401);
    // A refused secret does not burn the code.
    EXPECT_EQ(tokenRequest({{"grant_type", "authorization_code"}, {"code", wrongSecret}})
                  .value("server_status", 0),
              200);
}

TEST_F(OAuthTest, ClientCredentialsGiveATokenWithoutUidOrRefresh) {
    // The token echoes the requested scope. An unsupported grant type such as password is refused
    // with 400.
    json token = tokenRequest({{"grant_type", "client_credentials"}, {"scope", "basic"}});
    EXPECT_EQ(token.value("server_status", 0), 200);
    EXPECT_FALSE(token.contains("uid"));
    EXPECT_FALSE(token.contains("refresh_token"));
    EXPECT_EQ(token.value("scope", ""), "basic");
    expectRefusal(tokenRequest({{"grant_type", "password"}}), 400);
}

TEST_F(OAuthTest, RefreshRotatesTheTokensAndRefusesWithExpiredOtherwise) {
    json first = signIn("alice", "correct horse");
    json renewed =
        tokenRequest({{"grant_type", "refresh_token"}, {"refresh_token", first["refresh_token"]}});
    EXPECT_EQ(renewed.value("server_status", 0), 200) << renewed.dump();
    EXPECT_EQ(renewed.value("uid", ""), "u-alice");
    EXPECT_NE(renewed["access_token"], first["access_token"]);
    EXPECT_NE(renewed["refresh_token"], first["refresh_token"]);

    // The old pair is gone.
    json oldUse = post("uc/user/user/get_user_info",
                       {{"access_token", first["access_token"]}, {"uid", "u-alice"}});
    expectRefusal(oldUse, 401);

    // Every failed refresh is 401 and mentions "expired" in both error fields. This holds whether
    // the token was rotated out, never issued, or aged past its lifetime.
    auto refuse = [&](const json& refreshToken) {
        json answer =
            tokenRequest({{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}});
        expectRefusal(answer, 401);
        EXPECT_NE(answer.value("server_error", "").find("expired"), std::string::npos);
        EXPECT_NE(answer.value("error_description", "").find("expired"), std::string::npos);
    };
    refuse(first["refresh_token"]);
    refuse("never-issued");
    // After 30 days, the unused renewed refresh token is refused too.
    peer.clock().advance(30 * 24 * 3600);
    refuse(renewed["refresh_token"]);
}

TEST_F(OAuthTest, AccessTokensExpireByThePeerClock) {
    json token = signIn("bob", "bob-password");
    json fields = {{"access_token", token["access_token"]}, {"uid", "u-bob"}};
    EXPECT_EQ(post("uc/user/user/get_user_info", fields).value("server_status", 0), 200);
    // The token still works at 7199 seconds and is refused at exactly 7200, the expires_in it
    // announced.
    peer.clock().advance(7199);
    EXPECT_EQ(post("uc/user/user/get_user_info", fields).value("server_status", 0), 200);
    peer.clock().advance(1);
    expectRefusal(post("uc/user/user/get_user_info", fields), 401);
}

}  // namespace
