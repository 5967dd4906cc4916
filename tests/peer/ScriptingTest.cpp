/*
 * Tests the peer's per-path scripts, which can replace its answer, merge fields into it, delay it,
 * drop the connection or give a bare HTTP status, along with its request log and its seeding from
 * JSON. Each fixture test installs a script for one path with peer.script, then sends a request
 * through the fixture's client or a client of its own. clearScripts removes the scripts, and times
 * limits how many requests one script answers. The seed tests build a Peer directly. They check
 * that malformed seeds throw std::invalid_argument naming the bad field, and that a file seed sets
 * the peer clock and token expiries.
 */
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "PeerFixture.h"
#include "kit/base/Settings.h"
#include "kit/net/NetError.h"

namespace {

using jvpeer::PeerScript;
using jvtest::PeerTest;
using kit::NetError;
using nlohmann::json;

class ScriptingTest : public PeerTest {};

// Each case scripts the same path and checks either the decoded answer or the error code the
// client reports. A script with only fields merges them into the peer's own answer: the second
// case keeps the real status 1 beside its text server_status.
TEST_F(ScriptingTest, ScriptsShapeTheAnswerTheClientSees) {
    const json checkPhone = {{"phone", "13800138000"}};
    struct Case {
        const char* name;
        PeerScript script;
        std::optional<json> answer;
        std::optional<int64_t> errorCode;
    };
    // Builds a PeerScript by letting a lambda edit a default one, so each case sets only the
    // members it is about.
    auto script = [](auto edit) {
        PeerScript s;
        edit(s);
        return s;
    };
    // An empty body decodes to no answer without being an error, unlike a non-JSON body, which
    // fails with CannotDecodeContent.
    const Case cases[] = {
        {"status and body",
         script([](PeerScript& s) {
             s.body = R"({"server_status":401,"server_error":"e","error_description":"d"})";
         }),
         json{{"server_status", 401}, {"server_error", "e"}, {"error_description", "d"}},
         {}},
        {"number 200 as text",
         script([](PeerScript& s) {
             s.fields = {{"server_status", "200"}};
         }),
         json{{"server_status", "200"}, {"status", 1}},
         {}},
        {"null in a field",
         script([](PeerScript& s) {
             s.fields = {{"status", nullptr}};
         }),
         json{{"server_status", 200}, {"status", nullptr}},
         {}},
        {"not json", script([](PeerScript& s) { s.body = "<html>502</html>"; }), std::nullopt,
         NetError::CannotDecodeContent},
        {"empty body", script([](PeerScript& s) { s.body = ""; }), std::nullopt, {}},
        {"http status", script([](PeerScript& s) { s.status = 503; }), std::nullopt, 503},
        {"dropped connection", script([](PeerScript& s) { s.dropConnection = true; }), std::nullopt,
         NetError::ConnectionLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's script is installed before its request; clearScripts below removes the last
        // one so the peer answers for itself again.
        peer.script("uc/user/user/check_phone", c.script);
        auto r = client.postBlocking("uc/user/user/check_phone", checkPhone);
        // Whether the result failed must match whether the case expects an error code; on a
        // mismatch the failure's description is printed.
        ASSERT_EQ(!r, c.errorCode.has_value()) << (r ? "" : r.error().description);
        if (r) {
            EXPECT_EQ(r->answer, c.answer);
        } else {
            // Transport failures and HTTP statuses share one code field: the 503 case compares
            // against the status itself, the others against NetError values.
            EXPECT_EQ(r.error().code, *c.errorCode);
        }
    }
    peer.clearScripts();
    EXPECT_EQ(post("uc/user/user/check_phone", checkPhone),
              json({{"server_status", 200}, {"status", 1}}));
}

// A script with a body answers in place of the peer, so the edit behind it never runs. With times
// = 1 the script is spent after one request, and the second edit reaches the user store.
TEST_F(ScriptingTest, AScriptWithABodyLeavesThePeerUnchangedAndCanRunOut) {
    json alice = signIn("alice", "correct horse");
    PeerScript failing;
    failing.body = R"({"server_status":500,"server_error":"维护中"})";
    failing.times = 1;
    peer.script("uc/user/user/edit_user_info", failing);
    json fields = {{"access_token", alice["access_token"]}, {"nick_name", "新名字"}};
    EXPECT_EQ(post("uc/user/user/edit_user_info", fields).value("server_error", ""), "维护中");
    // Still the seeded nickname after the scripted failure.
    EXPECT_EQ((*peer.userCentre().user("u-alice"))["nick_name"], "爱丽丝");
    EXPECT_EQ(post("uc/user/user/edit_user_info", fields).value("status", 0), 1);
    EXPECT_EQ((*peer.userCentre().user("u-alice"))["nick_name"], "新名字");
}

// A script with only a delay still gives the peer's real answer, just late. The 190 ms bound
// leaves 10 ms of slack below the 200 ms delay.
TEST_F(ScriptingTest, ADelayedAnswerArrivesLateAndStopCutsAnEndlessOneShort) {
    PeerScript slow;
    slow.delaySeconds = 0.2;
    peer.script("uc/user/user/check_phone", slow);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(post("uc/user/user/check_phone", {{"phone", "13800138000"}}).value("status", 0), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));

    PeerScript never;
    never.delaySeconds = 3600;
    peer.script("uc/oauth2/access_token", never);
    // A 0.3 s request timeout makes the client give up long before the hour-long hold ends.
    kit::Settings::shared().set("net.requestTimeout", "0.3");
    auto r = client.postBlocking("uc/oauth2/access_token", {{"grant_type", "x"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, NetError::TimedOut);
    started = std::chrono::steady_clock::now();
    // Stopping the peer while a request is still held must not wait out the hour; five seconds is
    // the bound.
    peer.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Checks when a held read takes its view of the user. With delayAfterAnswering, the answer is
// built on arrival and only its sending is held, so it shows the old nickname. Without it, the
// answer is built after the hold, so the rename made in the meantime shows.
TEST_F(ScriptingTest, AnAnswerHeldAfterAnsweringCarriesTheStateFromBeforeALaterWrite) {
    json alice = signIn("alice", "correct horse");
    const json token = {{"access_token", alice["access_token"]}};
    struct Case {
        const char* name;
        bool afterAnswering;
        // Answered first, the read shows in the log with its answer already taken, so any hold
        // will do; held first, the rename must be through before the hold ends: a few
        // milliseconds here, with room for a machine many times slower.
        double heldSeconds;
        const char* nickRead;  // what the held read says once the rename has gone through
    };
    const Case cases[] = {
        {"answered, then held", true, 1, "爱丽丝"},
        {"held, then answered", false, 5, "新名字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the nickname each round so both cases start from the same state.
        post("uc/user/user/edit_user_info",
             {{"access_token", token["access_token"]}, {"nick_name", "爱丽丝"}});
        PeerScript held;
        held.delaySeconds = c.heldSeconds;
        held.delayAfterAnswering = c.afterAnswering;
        held.times = 1;
        peer.script("uc/user/user/get_user_info", held);
        // Counts the earlier requests to the path, so the wait below can tell when this read has
        // reached the log.
        const size_t asked = peer.requestsTo("uc/user/user/get_user_info").size();
        std::optional<kit::Result<kit::HttpAnswer>> read;
        std::thread reader([&] {
            // The read runs on its own client in its own thread: postBlocking blocks, and the
            // rename must be sent while the read is held.
            kit::HttpClient own({peer.baseUrl(), false});
            read = own.postBlocking("uc/user/user/get_user_info", token);
        });
        // The rename goes out once the read has reached the peer.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Spins until the log grows by one, with a 20 s bound so a read that never arrives cannot
        // hang the test.
        while (peer.requestsTo("uc/user/user/get_user_info").size() == asked &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        EXPECT_EQ(post("uc/user/user/edit_user_info",
                       {{"access_token", token["access_token"]}, {"nick_name", "新名字"}})
                      .value("status", 0),
                  1);
        reader.join();
        // read is empty only if the thread never assigned it; a present but failed result prints
        // its description.
        ASSERT_TRUE(read && *read) << (read && !*read ? (*read).error().description : "");
        ASSERT_TRUE((*read)->answer);
        EXPECT_EQ((*read)->answer->value("nick_name", ""), c.nickRead);
    }
}

// Field names and values with &, =, +, %, spaces and a newline must come out of the log exactly as
// sent, so the peer has to decode the form encoding correctly. The GET to an unknown path is still
// logged, second.
TEST_F(ScriptingTest, TheLogHoldsEveryRequestWithItsDecodedFields) {
    const std::map<std::string, std::string> tricky = {
        {"phone", "13800138000"},
        {"nick", "北京&phone=1"},
        {"note", "a+b=c 100%\nline2"},
        {"k&=", "v"},
    };
    json fields = json::object();
    for (const auto& [k, v] : tricky)
        fields[k] = v;
    post("uc/user/user/check_phone", fields);
    (void)client.getBlocking("no/such/path", {{"q", "1"}});  // only its place in the log matters
    auto log = peer.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "uc/user/user/check_phone");
    EXPECT_EQ(log[0].fields, tricky);
    EXPECT_EQ(log[1].path, "no/such/path");
    // requestsTo filters by path, so the GET is not counted here.
    EXPECT_EQ(peer.requestsTo("uc/user/user/check_phone").size(), 1u);
    peer.clearRequests();
    EXPECT_TRUE(peer.requests().empty());
}

// A path the peer does not know fails with HTTP 404 as the error code.
TEST_F(ScriptingTest, UnknownPathsAreNotFound) {
    auto r = client.postBlocking("uc/user/user/delete_everything", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, 404);
}

// Each malformed seed must throw std::invalid_argument whose message contains the given word, so
// the reason names what is wrong. A seed that is accepted fails the case.
TEST(PeerSeed, MalformedSeedsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* seed;
        const char* mentions;
    };
    const Case cases[] = {
        {"not an object", "[1]", "object"},
        {"client without secret", R"({"clients":[{"client_id":"c"}]})", "client_secret"},
        {"user without uid", R"({"users":[{"id":1}]})", "uid"},
        {"user without id", R"({"users":[{"uid":"u"}]})", "id"},
        {"same uid twice", R"({"users":[{"uid":"u","id":1},{"uid":"u","id":2}]})", "twice"},
        {"unknown social type",
         R"({"users":[{"uid":"u","id":1,"social":[{"auth_type":"fb","uid":"x","access_token":"t"}]}]})",
         "auth_type"},
        {"text where a number goes", R"({"now":"today"})", "now"},
        {"refresh token without uid",
         R"({"tokens":[{"access_token":"a","client_id":"c","refresh_token":"r"}]})", "uid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer for each case, so no case sees what an earlier one seeded.
        jvpeer::Peer peer;
        try {
            peer.seed(json::parse(c.seed));
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

// Seeds the clock at 1000 and a token with expires_in 60. checkToken at 1059 is valid and at 1060
// is not, so the token lasts until just before now + expires_in.
TEST(PeerSeed, AFileSeedsTokensThatWorkAtOnce) {
    kit::testing::TempDir dir;
    auto file = dir.path() / "state.json";
    std::ofstream(file) << R"({"now": 1000, "clients":[{"client_id":"c","client_secret":"s"}],
        "users":[{"uid":"u1","id":7}],
        "tokens":[{"access_token":"t1","client_id":"c","uid":"u1","expires_in":60}]})";
    jvpeer::Peer peer;
    peer.seedFromFile(file);
    EXPECT_EQ(peer.clock().now(), 1000);
    jvpeer::UserCentre::Fields fields = {{"access_token", "t1"}, {"uid", "u1"}};
    EXPECT_TRUE(peer.userCentre().checkToken(fields, 1059).valid);
    EXPECT_FALSE(peer.userCentre().checkToken(fields, 1060).valid);

    // A missing file and unparsable JSON both throw std::runtime_error, unlike the
    // std::invalid_argument of a seed that parses but is malformed.
    EXPECT_THROW(peer.seedFromFile(dir.path() / "missing.json"), std::runtime_error);
    std::ofstream(dir.path() / "bad.json") << "{not json";
    EXPECT_THROW(peer.seedFromFile(dir.path() / "bad.json"), std::runtime_error);
}

}  // namespace
