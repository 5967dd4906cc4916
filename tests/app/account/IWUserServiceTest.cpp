/*
 * Tests the user-centre service's two request roads against a scripted peer, and the calls built
 * on them: phone checks, SMS codes, profile edits and user reads. The asynchronous post and the
 * blocking syncPost are folded into one PostResult, so a single table can state what each road
 * reports for the same answer. Each test installs a script for a path before it calls, then reads
 * what the peer received through requestsTo(path).back(). Token-carrying requests only send the
 * user's token and uid after signInAlice has run.
 */
#include "AccountFixture.h"
#include "account/IWUCError.h"
#include "kit/base/Settings.h"
#include "kit/net/NetError.h"
#include "storage/IWDBService.h"
#include "tests/app/account/UserCentrePaths.h"

namespace jvtest {
namespace {

using nlohmann::json;

// The peer is scripted and queried by these paths, so they must match the paths the service posts
// to; the send-code path can also be moved by a setting.
constexpr const char* kCheckPhonePath = "uc/user/user/check_phone";
constexpr const char* kEditPath = "uc/user/user/edit_user_info";
constexpr const char* kSendCodePath = "uc/sms/sms/send_phone_code";
constexpr const char* kCheckCodePath = "uc/sms/sms/check_phone_code";

// Adds helpers that turn both request roads into the same shape, plus an adapter from the
// service's flag completions to the fixture's await.
class IWUserServiceTest : public AccountTest {
protected:
    // postBlocking fills exactly one of the two fields, while postAsync keeps whatever the
    // completion passed, so the tests check both.
    struct PostResult {
        std::optional<json> answer;
        std::optional<kit::Error> error;
    };
    // Drives the loop with runUntil until the completion has fired; on a timeout the failed
    // expectation is recorded and a PostResult with neither field set is returned.
    PostResult postAsync(const std::string& path, const json& parameters, bool needToken) {
        bool done = false;
        PostResult result;
        users().post(path, parameters, needToken, [&](auto answer, auto error) {
            done = true;
            result = {std::move(answer), std::move(error)};
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }
    // The value syncPost returns is truthy on success, and that picks whether the answer or the
    // error is copied over.
    PostResult postBlocking(const std::string& path, const json& parameters, bool needToken) {
        PostResult result;
        auto answer = users().syncPost(path, parameters, needToken);
        if (answer)
            result.answer = *answer;
        else
            result.error = answer.error();
        return result;
    }
    // The done completion that await hands out is passed straight to start, so the call under test
    // finishes the await by calling its own completion.
    Outcome flag(const std::function<void(IWUserService::FlagCompletion)>& start) {
        return await([&](IWUC::AuthCompletion done) { start(done); });
    }
};

// The asynchronous road reports a body it cannot parse, or a transport failure, in the network
// domain, and prefers error_description over server_error. The blocking road reduces any
// non-object or transport failure to the user-centre error 500 with the invalid-answer text, and
// only ever reads server_error.
TEST_F(IWUserServiceTest, TheTwoRoadsReportFailuresEachTheirOwnWay) {
    // What one road should give: success, or an error of the domain with its code and text.
    struct Want {
        bool success;
        const char* domain;
        int64_t code;
        // A null description here means the test does not check the text.
        const char* description;  // nullptr: not checked (a transport failure's own text)
    };
    // The blocking road gives this for anything it cannot read as a JSON object, including HTTP
    // failures and dropped connections.
    const Want invalid{false, IWUCError::kDomain, 500, IWUCError::kInvalidAnswer};
    // When success is true the domain, code and text are not compared.
    const Want ok{true, "", 0, ""};
    struct Case {
        const char* name;
        int status;
        // A body of nullopt goes with drop, where the peer closes the connection instead of
        // answering.
        std::optional<std::string> body;
        bool drop;
        Want async;
        Want blocking;
    };
    // Worked example: in the first row the HTTP status is 200 but server_status is 401, so both
    // roads report code 401. The asynchronous road takes the description as its text, and the
    // blocking road takes invalid_token.
    const Case cases[] = {
        {"401 with both texts",
         200,
         R"({"server_status": 401, "server_error": "invalid_token",
             "error_description": "access_token无效"})",
         false,
         {false, IWUCError::kDomain, 401, "access_token无效"},
         {false, IWUCError::kDomain, 401, "invalid_token"}},
        {"status as text",
         200,
         R"({"server_status": "403", "server_error": "uid_mismatch", "error_description": "不符"})",
         false,
         {false, IWUCError::kDomain, 403, "不符"},
         {false, IWUCError::kDomain, 403, "uid_mismatch"}},
        {"a null description falls back to server_error",
         200,
         R"({"server_status": 403, "error_description": null, "server_error": "forbidden"})",
         false,
         {false, IWUCError::kDomain, 403, "forbidden"},
         {false, IWUCError::kDomain, 403, "forbidden"}},
        {"a failing status with neither text",
         200,
         R"({"server_status": 404})",
         false,
         {false, IWUCError::kDomain, 404, ""},
         {false, IWUCError::kDomain, 404, ""}},
        {"only a description",
         200,
         R"({"server_status": 400, "error_description": "坏请求"})",
         false,
         {false, IWUCError::kDomain, 400, "坏请求"},
         {false, IWUCError::kDomain, 400, ""}},
        {"number 200", 200, R"({"server_status": 200, "status": 1})", false, ok, ok},
        {"text 200", 200, R"({"server_status": "200", "status": 0})", false, ok, ok},
        // An object without a readable status still speaks for itself, with code 0.
        {"a null status",
         200,
         R"({"server_status": null, "server_error": "busy"})",
         false,
         {false, IWUCError::kDomain, 0, "busy"},
         {false, IWUCError::kDomain, 0, "busy"}},
        {"no status at all",
         200,
         R"({"status": 1})",
         false,
         {false, IWUCError::kDomain, 0, ""},
         {false, IWUCError::kDomain, 0, ""}},
        {"an OAuth-style refusal",
         200,
         R"({"error": "invalid_grant", "error_description": "用户名或密码错误"})",
         false,
         {false, IWUCError::kDomain, 0, "用户名或密码错误"},
         {false, IWUCError::kDomain, 0, ""}},
        {"a status that is not a number",
         200,
         R"({"server_status": "busy", "server_error": "稍后再试"})",
         false,
         {false, IWUCError::kDomain, 0, "稍后再试"},
         {false, IWUCError::kDomain, 0, "稍后再试"}},
        {"a list instead of an object", 200, R"([{"server_status": 200}])", false, invalid,
         invalid},
        {"empty body", 200, "", false, invalid, invalid},
        {"nested a few thousand deep",
         200,
         std::string(5000, '[') + std::string(5000, ']'),
         false,
         {false, kit::NetError::kDomain, kit::NetError::CannotDecodeContent, nullptr},
         invalid},
        {"not JSON",
         200,
         "<html>oops</html>",
         false,
         {false, kit::NetError::kDomain, kit::NetError::CannotDecodeContent, nullptr},
         invalid},
        {"HTTP 502",
         502,
         R"({"server_status": 200})",
         false,
         {false, kit::NetError::kDomain, 502, nullptr},
         invalid},
        {"connection dropped",
         200,
         std::nullopt,
         true,
         {false, kit::NetError::kDomain, 0, nullptr},
         invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is run on both roads, and the script is installed again for each run because
        // times = 1 lets it serve only one answer.
        for (bool blocking : {false, true}) {
            SCOPED_TRACE(blocking ? "blocking" : "asynchronous");
            jvpeer::PeerScript script;
            script.status = c.status;
            script.body = c.body;
            script.dropConnection = c.drop;
            script.times = 1;
            peer.script(kCheckPhonePath, script);
            json parameters = {{"phone", "13800138000"}};
            auto result = blocking ? postBlocking(kCheckPhonePath, parameters, false)
                                   : postAsync(kCheckPhonePath, parameters, false);
            const Want& want = blocking ? c.blocking : c.async;
            if (want.success) {
                EXPECT_TRUE(result.answer);
                EXPECT_FALSE(result.error);
                continue;
            }
            EXPECT_FALSE(result.answer);
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->domain, want.domain);
            // A code of 0 is not compared. This covers cases where the status is missing or
            // unreadable, and the dropped connection's network code, so only the domain and any
            // text are checked there.
            if (want.code != 0) {
                EXPECT_EQ(result.error->code, want.code);
            }
            if (want.description) {
                EXPECT_EQ(result.error->description, want.description);
            }
        }
    }
}

// A post that needs a token carries the account's current token. Once signed in, it also carries
// that token's uid, overriding any uid the caller passed.
TEST_F(IWUserServiceTest, TokenParametersCarryTheAccountsTokenAndItsUidOnly) {
    // Signed out: the client token, no uid.
    postBlocking(kUserPath, json::object(), true);
    // Even signed out, the token-needing post leaves a client token in storage, and that token is
    // the one sent.
    auto client = storedToken();
    ASSERT_NE(client, nullptr);
    auto sent = peer.requestsTo(kUserPath).back().fields;
    EXPECT_EQ(sent.at("access_token"), *client->accessToken);
    EXPECT_FALSE(sent.count("uid"));

    // Signed in: the user's token, and its uid in place of the caller's.
    ASSERT_TRUE(signInAlice().ok);
    // The caller's uid is replaced by the signed-in user's, and unrelated fields such as extra
    // pass through.
    auto result = postAsync(kUserPath, {{"uid", "u-bob"}, {"extra", "kept"}}, true);
    EXPECT_TRUE(result.answer) << (result.error ? result.error->description : "");
    sent = peer.requestsTo(kUserPath).back().fields;
    EXPECT_EQ(sent.at("access_token"), *storedToken()->accessToken);
    EXPECT_EQ(sent.at("uid"), "u-alice");
    EXPECT_EQ(sent.at("extra"), "kept");

    // Without the flag, nothing is added.
    postBlocking(kCheckPhonePath, {{"phone", "13800138000"}}, false);
    sent = peer.requestsTo(kCheckPhonePath).back().fields;
    EXPECT_FALSE(sent.count("access_token"));
    EXPECT_FALSE(sent.count("uid"));

    // getUserInfo sends the token's uid and names the user by the identifier asked for.
    auto user = users().getUserInfo("u-asked");
    ASSERT_TRUE(user) << user.error();
    EXPECT_EQ(peer.requestsTo(kUserPath).back().fields.at("uid"), "u-alice");
    EXPECT_EQ((*user)->uid, "u-asked");
    EXPECT_EQ((*user)->id, 1001);
}

// checkPhone answers YES or NO from the status in the peer's answer. Only a refused request
// produces an error. A missing zone is sent as 86, and no access token is ever attached.
TEST_F(IWUserServiceTest, CheckPhoneReadsTheStatusFlag) {
    struct Case {
        const char* name;
        std::string phone;
        std::optional<std::string> zone;
        json fields;  // set into the peer's answer
        bool want;
        // nullopt means no error is expected at all, even when the answer is NO: an unregistered
        // phone is a plain NO.
        std::optional<int64_t> errorCode;
        const char* sentZone;
    };
    const Case cases[] = {
        {"registered, no zone", "13800138000", std::nullopt, json::object(), true, std::nullopt,
         "86"},
        {"registered in another zone", "13800138000", "852", json::object(), false, std::nullopt,
         "852"},
        {"not registered", "13900139000", std::nullopt, json::object(), false, std::nullopt, "86"},
        {"a null status",
         "13800138000",
         std::nullopt,
         {{"status", nullptr}},
         false,
         std::nullopt,
         "86"},
        {"status true", "13900139000", std::nullopt, {{"status", true}}, true, std::nullopt, "86"},
        {"status as text",
         "13900139000",
         std::nullopt,
         {{"status", "1"}},
         true,
         std::nullopt,
         "86"},
        {"refused", "12", std::nullopt, json::object(), false, 400, "86"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jvpeer::PeerScript script;
        // An empty object leaves the peer's own answer as it is, and a non-empty one overrides the
        // status field in it.
        script.fields = c.fields;
        script.times = 1;
        peer.script(kCheckPhonePath, script);
        auto outcome =
            flag([&](auto done) { users().checkPhone(c.phone, c.zone, std::move(done)); });
        EXPECT_EQ(outcome.ok, c.want);
        // This separates a refusal, which is NO with an error, from a NO the server answered
        // normally.
        EXPECT_EQ(outcome.error.has_value(), c.errorCode.has_value());
        if (c.errorCode && outcome.error) {
            EXPECT_EQ(outcome.error->code, *c.errorCode);
        }
        const auto sent = peer.requestsTo(kCheckPhonePath).back().fields;
        EXPECT_EQ(sent.at("phone_zone"), c.sentZone);
        EXPECT_FALSE(sent.count("access_token"));
    }
}

// Follows one SMS code through sending, checking and signing in, and checks that checking does not
// spend it while signing in does.
TEST_F(IWUserServiceTest, AnSmsCodeIsSentCheckedAndThenSignsIn) {
    const std::string phone = "13700137000";
    auto sent = flag([&](auto done) { users().sendPhoneCode(phone, std::nullopt, done); });
    EXPECT_TRUE(sent.ok);
    EXPECT_FALSE(sent.error);
    auto request = peer.requestsTo(kSendCodePath).back().fields;
    EXPECT_EQ(request.at("phone"), phone);
    EXPECT_EQ(request.at("phone_zone"), "86");
    EXPECT_FALSE(request.count("access_token"));
    // The peer keeps the code it would have texted, so the test can read the right one back.
    auto code = peer.lastSmsCode(phone);
    ASSERT_TRUE(code);

    // A wrong code is a normal NO, with no error.
    auto wrong =
        flag([&](auto done) { users().checkPhoneCode("000000", phone, std::nullopt, done); });
    EXPECT_FALSE(wrong.ok);
    EXPECT_FALSE(wrong.error);
    auto right = flag([&](auto done) { users().checkPhoneCode(*code, phone, std::nullopt, done); });
    EXPECT_TRUE(right.ok);
    EXPECT_EQ(peer.requestsTo(kCheckCodePath).back().fields.at("phone_zone"), "86");

    // Checking did not spend the code; signing in does.
    ASSERT_TRUE(
        await([&](auto done) { uc().authorizeByPhone(phone, std::nullopt, *code, done); }).ok);
    auto user = uc().user();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->phone, phone);
    // Passing "86" explicitly must behave like the default zone, so the NO here comes from the
    // spent code and not from the zone.
    auto spent = flag([&](auto done) { users().checkPhoneCode(*code, phone, "86", done); });
    EXPECT_FALSE(spent.ok);

    // A refused send reports NO with the server's text, once.
    auto refused = flag([&](auto done) { users().sendPhoneCode("12", std::nullopt, done); });
    EXPECT_FALSE(refused.ok);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, 400);
    EXPECT_EQ(refused.error->description, "手机号格式不正确");

    // The path is a setting.
    kit::Settings::shared().set("uc.sendPhoneCodePath", "uc/sms/sms/elsewhere");
    auto moved = flag([&](auto done) { users().sendPhoneCode(phone, std::nullopt, done); });
    EXPECT_FALSE(moved.ok);
    EXPECT_EQ(peer.requestsTo("uc/sms/sms/elsewhere").size(), 1u);
}

// Texts containing &, =, +, %, line breaks, edge spaces and emoji must reach the peer's form
// fields byte for byte. The text a&gender=1 must not split into an extra gender field.
TEST_F(IWUserServiceTest, EditedTextsRoundTripThroughTheFormUnchanged) {
    ASSERT_TRUE(signInAlice().ok);
    ASSERT_NE(uc().user(), nullptr);
    const std::string texts[] = {
        "旅行者",          "a&gender=1",  "x=y", "1+1 = 2", "100% 真的", "第一行\n第二行\r\n第三行",
        "  spaces kept  ", "🏔️ 山",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto edited = flag([&](auto done) {
            users().editUserInfo({{"nick_name", text}, {"address_normal", text}}, done);
        });
        ASSERT_TRUE(edited.ok) << (edited.error ? edited.error->description : "");
        auto fields = peer.requestsTo(kEditPath).back().fields;
        EXPECT_EQ(fields.at("nick_name"), text);
        EXPECT_EQ(fields.at("address_normal"), text);
        // If the form had been split on &, gender would have arrived as 1.
        EXPECT_FALSE(fields.count("gender")) << "a value added a field";

        // The edit forgot the cached user: this read fetches the edited one.
        auto user = uc().user();
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->nickName, text);
        EXPECT_EQ(user->addressNormal, text);
        EXPECT_EQ(user->gender, 2);
    }
}

// A refused edit reports the server's code and text, leaves the cached user object in place and
// triggers no new fetch of the user.
TEST_F(IWUserServiceTest, ARefusedEditKeepsTheCachedUser) {
    ASSERT_TRUE(signInAlice().ok);
    auto before = uc().user();
    ASSERT_NE(before, nullptr);
    const size_t fetches = peer.requestsTo(kUserPath).size();

    auto outcome = flag([&](auto done) { users().editUserInfo({{"nick_name", ""}}, done); });
    EXPECT_FALSE(outcome.ok);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 400);
    EXPECT_EQ(outcome.error->description, "昵称不能为空");
    // This compares the pointers, so the very same cached object must still be held.
    EXPECT_EQ(uc().user(), before);
    EXPECT_EQ(peer.requestsTo(kUserPath).size(), fetches);
}

// With a 0.5 s request timeout and a peer that waits 60 s, the blocking post must return well
// within the 10 s bound. The timeout is reported like any unreadable answer on that road.
TEST_F(IWUserServiceTest, AHungPeerReleasesABlockingPostWithinItsBound) {
    kit::Settings::shared().set("net.requestTimeout", "0.5");
    jvpeer::PeerScript hang;
    hang.delaySeconds = 60;
    peer.script(kCheckPhonePath, hang);

    const auto started = std::chrono::steady_clock::now();
    auto result = postBlocking(kCheckPhonePath, {{"phone", "13800138000"}}, false);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_FALSE(result.answer);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, 500);
    EXPECT_EQ(result.error->description, IWUCError::kInvalidAnswer);
}

}  // namespace
}  // namespace jvtest
