/*
 * Tests the peer's user-centre endpoints over HTTP: reading and editing the account behind an
 * access token, checking whether a phone number is registered, and sending, checking and spending
 * SMS codes. Most tests first sign in through the fixture to get a user token. Refusals come back
 * as answer objects with server_status, server_error and error_description rather than HTTP
 * failures, so the tests read server_status from the JSON. Direct calls on peer.userCentre() and
 * peer.lastSmsCode confirm what the HTTP calls changed.
 */
#include "PeerFixture.h"

namespace {

using jvtest::PeerTest;
using nlohmann::json;

class UserEndpointsTest : public PeerTest {};

// The full answer pins every field, the nulls included; a token may read only its own account.
TEST_F(UserEndpointsTest, GetUserInfoShowsTheTokensOwnAccountOnly) {
    json alice = signIn("alice", "correct horse");
    json answer = post("uc/user/user/get_user_info",
                       {{"access_token", alice["access_token"]}, {"uid", "u-alice"}});
    EXPECT_EQ(answer, json::parse(R"({
        "server_status": 200, "uid": "u-alice", "id": 1001, "username": "alice",
        "email": null, "phone_zone": "86", "phone": "13800138000",
        "create_time": "2026-01-01 08:00:00", "status": 1, "nick_name": "爱丽丝",
        "avatar_large": "https://media.example.com/avatar/u-alice_large.jpg",
        "avatar_small": null, "gender": 2, "address_normal": null})"));

    struct Case {
        const char* name;
        json fields;
        int status;
    };
    // Another user's uid gives 403. A missing, unknown or client-credentials token gives 401. None
    // of the refusals includes the id.
    const Case cases[] = {
        {"another user's uid", {{"access_token", alice["access_token"]}, {"uid", "u-bob"}}, 403},
        {"no token", {{"uid", "u-alice"}}, 401},
        {"unknown token", {{"access_token", "forged"}, {"uid", "u-alice"}}, 401},
        {"client token", {{"access_token", clientToken()["access_token"]}}, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json refused = post("uc/user/user/get_user_info", c.fields);
        EXPECT_EQ(refused.value("server_status", 0), c.status) << refused.dump();
        EXPECT_TRUE(refused.contains("server_error"));
        EXPECT_TRUE(refused.contains("error_description"));
        EXPECT_FALSE(refused.contains("id"));
    }
    // Without a uid the token alone decides.
    EXPECT_EQ(post("uc/user/user/get_user_info", {{"access_token", alice["access_token"]}})
                  .value("id", 0),
              1001);
}

// The nickname holds &, =, +, % and a newline and must arrive in one piece. gender, which is not
// sent, keeps its seeded 2.
TEST_F(UserEndpointsTest, EditUserInfoChangesOnlyTheFieldsSent) {
    json alice = signIn("alice", "correct horse");
    const std::string tricky = "小明&gender=1\n+100% =";
    json done = post("uc/user/user/edit_user_info", {{"access_token", alice["access_token"]},
                                                     {"uid", "u-alice"},
                                                     {"nick_name", tricky},
                                                     {"address_normal", "北京 朝阳"}});
    EXPECT_EQ(done, json({{"server_status", 200}, {"status", 1}}));
    auto user = peer.userCentre().user("u-alice");
    ASSERT_TRUE(user);
    EXPECT_EQ((*user)["nick_name"], tricky);
    EXPECT_EQ((*user)["address_normal"], "北京 朝阳");
    EXPECT_EQ((*user)["gender"], 2);

    struct Case {
        const char* name;
        json fields;
        int status;
    };
    // Every refused edit is 400 and changes nothing, even when a valid field comes with an invalid
    // one; the nickname is still tricky afterwards.
    const Case refused[] = {
        {"gender out of range", {{"gender", "3"}}, 400},
        {"empty nick name", {{"nick_name", ""}}, 400},
        {"field not editable", {{"username", "root"}}, 400},
        {"short password", {{"password", "12345"}}, 400},
        {"nothing to edit", json::object(), 400},
        {"a bad field spoils the whole edit", {{"nick_name", "x"}, {"gender", "9"}}, 400},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        json fields = c.fields;
        fields["access_token"] = alice["access_token"];
        EXPECT_EQ(post("uc/user/user/edit_user_info", fields).value("server_status", 0), c.status);
    }
    EXPECT_EQ((*peer.userCentre().user("u-alice"))["nick_name"], tricky);
    // A client token cannot edit a user and gets 401.
    EXPECT_EQ(post("uc/user/user/edit_user_info",
                   {{"access_token", clientToken()["access_token"]}, {"nick_name", "x"}})
                  .value("server_status", 0),
              401);
}

// After the password edit, the old password no longer authorizes and the new one signs in to the
// same uid.
TEST_F(UserEndpointsTest, APasswordEditChangesWhatSignsIn) {
    json bob = signIn("bob", "bob-password");
    EXPECT_EQ(post("uc/user/user/edit_user_info",
                   {{"access_token", bob["access_token"]}, {"password", "新的密码123"}})
                  .value("status", 0),
              1);
    EXPECT_TRUE(peer.userCentre().passwordMatches("u-bob", "新的密码123"));
    EXPECT_FALSE(peer.userCentre().passwordMatches("u-bob", "bob-password"));
    json old = post("uc/oauth2/authorize",
                    authorizeFields("pwd", {{"username", "bob"}, {"password", "bob-password"}}));
    EXPECT_EQ(old.value("server_status", 0), 401);
    EXPECT_EQ(signIn("bob", "新的密码123").value("uid", ""), "u-bob");
}

// registered reads -1 when the answer has no status, as for the 400 refusals. A number registered
// in zone 86 counts as unregistered in 852.
TEST_F(UserEndpointsTest, CheckPhoneTellsWhetherANumberIsRegistered) {
    struct Case {
        json fields;
        int serverStatus;
        int registered;
    };
    const Case cases[] = {
        {{{"phone", "13800138000"}, {"phone_zone", "86"}}, 200, 1},
        {{{"phone", "13800138000"}}, 200, 1},  // the zone defaults to 86
        {{{"phone", "13800138000"}, {"phone_zone", "852"}}, 200, 0},
        {{{"phone", "13900000000"}, {"phone_zone", "86"}}, 200, 0},
        {{{"phone", "138-0013"}}, 400, -1},
        {json::object(), 400, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        json answer = post("uc/user/user/check_phone", c.fields);
        EXPECT_EQ(answer.value("server_status", 0), c.serverStatus);
        EXPECT_EQ(answer.value("status", -1), c.registered);
    }
}

// A sent code is six digits, kept per phone and zone, and readable through the peer's own HTTP
// hook.
TEST_F(UserEndpointsTest, SmsCodesAreSentCheckedWithoutUseAndSpentBySignIn) {
    const std::string phone = "13912345678";
    EXPECT_EQ(post("uc/sms/sms/send_phone_code", {{"phone", phone}, {"phone_zone", "86"}}),
              json({{"server_status", 200}, {"status", 1}}));
    auto code = peer.lastSmsCode(phone);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 6u);
    EXPECT_EQ(code->find_first_not_of("0123456789"), std::string::npos);
    EXPECT_FALSE(peer.lastSmsCode(phone, "852"));

    // Read over HTTP the way the demo does.
    auto hook = client.getBlocking("peer/sms/last_code", {{"phone", phone}});
    ASSERT_TRUE(hook) << hook.error();
    ASSERT_TRUE(hook->answer);
    EXPECT_EQ((*hook->answer)["code"], *code);

    auto check = [&](const std::string& c) {
        return post("uc/sms/sms/check_phone_code", {{"phone", phone}, {"code", c}})
            .value("status", -1);
    };
    // Picks a wrong code that can never equal the real one.
    const std::string wrong = *code == "000000" ? "111111" : "000000";
    EXPECT_EQ(check(wrong), 0);
    EXPECT_EQ(check(*code), 1);
    EXPECT_EQ(check(*code), 1);  // checking does not spend it

    // The first sign-in with the code registers the phone and spends the code.
    json answer =
        post("uc/oauth2/authorize",
             authorizeFields("phone", {{"phone", phone}, {"phone_zone", "86"}, {"code", *code}}));
    // The authorize answer carries a code, which is exchanged at access_token for a token of the
    // new account.
    ASSERT_EQ(answer.value("server_status", 0), 200) << answer.dump();
    // The sign-in spent the code, so checking it again gives 0.
    EXPECT_EQ(check(*code), 0);
    EXPECT_EQ(post("uc/user/user/check_phone", {{"phone", phone}}).value("status", -1), 1);
    json token = post("uc/oauth2/access_token", {{"client_id", kClientId},
                                                 {"client_secret", kSecret},
                                                 {"grant_type", "authorization_code"},
                                                 {"code", answer["code"]}});
    json user = post("uc/user/user/get_user_info", {{"access_token", token["access_token"]}});
    EXPECT_EQ(user.value("phone", ""), phone);
    // The account registered by the code gets id 1003.
    EXPECT_EQ(user.value("id", 0), 1003);

    // A newer code replaces the older one, and codes expire by the peer clock.
    post("uc/sms/sms/send_phone_code", {{"phone", phone}});
    auto fresh = peer.lastSmsCode(phone);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(check(*fresh), 1);
    // 600 seconds on the peer clock is enough for the fresh code to expire.
    peer.clock().advance(600);
    EXPECT_EQ(check(*fresh), 0);

    // A phone number that is not digits is refused at sending with 400.
    EXPECT_EQ(
        post("uc/sms/sms/send_phone_code", {{"phone", "not a phone"}}).value("server_status", 0),
        400);
}

}  // namespace
