/*
 * Tests of the OAuth service against the peer. authorize checks the state that comes back, in both
 * its blocking and its callback form. Authorization codes come out of password and phone sign-ins
 * and exchange for a token. Client-credentials token requests carry the client's id and secret,
 * and their answers map either to a token the peer honours or to a model error. Each pass scripts
 * the peer's next answer by overriding some fields of it.
 */
#include "AccountFixture.h"
#include "account/IWUCError.h"
#include "kit/base/Model.h"
#include "tests/app/account/UserCentrePaths.h"

namespace jvtest {
namespace {

using nlohmann::json;

class IWOAuthServiceTest : public AccountTest {
protected:
    IWOAuthService& oauth() { return *uc().oauthService(); }
    // The state the app sends on every authorize request; with no override, the echoed case shows
    // that the peer sends it back.
    const std::string& state() { return uc().config()->authorizeState(); }

    struct CodeResult {
        std::optional<std::string> code;
        std::optional<kit::Error> error;
    };
    // The flag and the result live on this frame, so the completion has to run before this
    // returns; if runUntil fails, the result stays empty.
    CodeResult awaitCode(const std::function<void(IWOAuthService::CodeCompletion)>& start) {
        bool done = false;
        CodeResult result;
        start([&](auto code, auto error) {
            done = true;
            result = {std::move(code), std::move(error)};
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }
};

TEST_F(IWOAuthServiceTest, BothRoadsOfAuthorizeCheckTheStateThatComesBack) {
    struct Case {
        const char* name;
        json answerFields;
        bool ok;
    };
    // An empty override keeps the peer's own echo; a null answerFields is a marker handled below;
    // a null state counts as a mismatch.
    const Case cases[] = {
        {"echoed", json::object(), true},
        {"another state", {{"state", "1"}}, false},
        {"a number equal to it as text", nullptr, true},
        {"null", {{"state", nullptr}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool blocking : {false, true}) {
            SCOPED_TRACE(blocking ? "blocking" : "asynchronous");
            jvpeer::PeerScript script;
            // A null answerFields means sending the app's own state as a JSON number; std::stoll
            // requires state() to be decimal text, and the case passing shows that the state is
            // compared by value as text.
            script.fields =
                c.answerFields.is_null() ? json{{"state", std::stoll(state())}} : c.answerFields;
            // One answer is scripted per pass, since each pass sends one authorize request.
            script.times = 1;
            peer.script(kAuthorizePath, script);
            const json credentials = {{"username", "alice"}, {"password", "correct horse"}};
            std::optional<json> answer;
            std::optional<kit::Error> error;
            // The blocking form returns a result that is truthy and holds the answer on success,
            // and otherwise yields the failure through error().
            if (blocking) {
                auto r = oauth().authorize(IWOAuthResponseType::Code, IWOAuthAuthType::Pwd, state(),
                                           credentials, std::nullopt);
                if (r)
                    answer = *r;
                else
                    error = r.error();
            } else {
                bool done = false;
                oauth().authorize(IWOAuthResponseType::Code, IWOAuthAuthType::Pwd, state(),
                                  credentials, std::nullopt, [&](auto a, auto e) {
                                      done = true;
                                      answer = std::move(a);
                                      error = std::move(e);
                                  });
                ASSERT_TRUE(runUntil([&] { return done; }));
            }
            // An answer comes back only when the state matches; a mismatch gives no answer and the
            // client-side kStateMismatch error, in both forms.
            EXPECT_EQ(answer.has_value(), c.ok);
            if (c.ok) {
                EXPECT_TRUE(IWOAuthService::codeOf(*answer));
            } else {
                ASSERT_TRUE(error);
                EXPECT_EQ(*error, IWUCError::client(IWUCError::kStateMismatch));
            }
        }
    }
}

TEST_F(IWOAuthServiceTest, AuthorizationCodesForPasswordAndPhone) {
    // Seeds an SMS code for alice's phone so that the phone authorize below can pass.
    peer.seed({{"sms_codes", {{{"phone", "13800138000"}, {"code", "246810"}}}}});
    auto byPassword = awaitCode(
        [&](auto done) { oauth().authorizeByCodeWithUsername("alice", "correct horse", done); });
    ASSERT_TRUE(byPassword.code);
    EXPECT_FALSE(byPassword.error);
    // Exchanges the code at the token endpoint in blocking form; the uid ties the token to the
    // account that authorized.
    auto token = oauth().getAccessTokenWithAuthorizationCode(*byPassword.code, std::nullopt);
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ((*token)->uid, "u-alice");

    auto byPhone = awaitCode([&](auto done) {
        // No zone is passed, yet the request is expected to carry phone_zone 86, as checked below.
        oauth().authorizeByCodeWithPhone("13800138000", std::nullopt, "246810", done);
    });
    ASSERT_TRUE(byPhone.code);
    // back() is the latest authorize request, which is the phone one.
    auto sent = peer.requestsTo(kAuthorizePath).back().fields;
    EXPECT_EQ(sent.at("auth_type"), "phone");
    EXPECT_EQ(sent.at("phone_zone"), "86");

    jvpeer::PeerScript noCode;
    // The answer arrives with a null code, which the service reports as kMissingCode rather than
    // handing on an empty code.
    noCode.fields = {{"code", nullptr}};
    noCode.times = 1;
    peer.script(kAuthorizePath, noCode);
    auto missing = awaitCode(
        [&](auto done) { oauth().authorizeByCodeWithUsername("alice", "correct horse", done); });
    EXPECT_FALSE(missing.code);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(*missing.error, IWUCError::client(IWUCError::kMissingCode));
}

TEST_F(IWOAuthServiceTest, TokenRequestsCarryTheClientAndMapTheAnswer) {
    struct Case {
        const char* name;
        std::optional<std::string> scope;
        json answerFields;
        bool maps;
    };
    // A lifetime sent as text still maps, so the mapping accepts a numeric string; a null
    // lifetime, token or type fails instead.
    const Case cases[] = {
        {"no scope", std::nullopt, json::object(), true},
        {"a scope", "basic", json::object(), true},
        {"no lifetime", std::nullopt, {{"expires_in", nullptr}}, false},
        {"no token", std::nullopt, {{"access_token", nullptr}}, false},
        {"no type", std::nullopt, {{"token_type", nullptr}}, false},
        {"lifetime as text", std::nullopt, {{"expires_in", "3600"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool blocking : {false, true}) {
            SCOPED_TRACE(blocking ? "blocking" : "asynchronous");
            jvpeer::PeerScript script;
            script.fields = c.answerFields;
            script.times = 1;
            peer.script(kTokenPath, script);
            std::shared_ptr<IWAccessToken> token;
            std::optional<kit::Error> error;
            if (blocking) {
                auto r = oauth().getAccessTokenWithClientCredentials(c.scope);
                if (r)
                    token = *r;
                else
                    error = r.error();
            } else {
                bool done = false;
                oauth().getAccessTokenWithClientCredentials(c.scope, [&](auto t, auto e) {
                    done = true;
                    token = std::move(t);
                    error = std::move(e);
                });
                ASSERT_TRUE(runUntil([&] { return done; }));
            }
            // Checked in both modes: grant, client id and secret go as form fields, scope goes
            // only when given, and no access_token is sent with this grant.
            auto sent = peer.requestsTo(kTokenPath).back().fields;
            EXPECT_EQ(sent.at("grant_type"), "client_credentials");
            EXPECT_EQ(sent.at("client_id"), uc().config()->clientId());
            EXPECT_EQ(sent.at("client_secret"), uc().config()->clientSecret());
            EXPECT_EQ(sent.count("scope"), c.scope ? 1u : 0u);
            EXPECT_FALSE(sent.count("access_token"));
            if (c.maps) {
                ASSERT_NE(token, nullptr);
                EXPECT_FALSE(error);
                // The mapped token keeps the requested scope, and has none when none was asked
                // for.
                EXPECT_EQ(token->scope, c.scope);
                // The peer must honour the mapped token, so the token carries the access_token the
                // peer issued.
                EXPECT_TRUE(peerAccepts(*token));
            } else {
                EXPECT_EQ(token, nullptr);
                ASSERT_TRUE(error);
                // Mapping failures come from the model layer's error domain, not from the
                // account's client errors.
                EXPECT_EQ(error->domain, kit::kModelErrorDomain);
            }
        }
    }
}

}  // namespace
}  // namespace jvtest
