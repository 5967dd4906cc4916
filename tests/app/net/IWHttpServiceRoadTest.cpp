/*
 * Tests the HTTP service's request and answer paths against a scripted peer. Requests must carry
 * the account's token, and each of four result kinds (model, flag, identifier, text) must turn
 * failures, oversized or deeply nested bodies and successes into a fixed value plus an error. Each
 * case scripts the peer's answer for one path, starts a call whose completion fills a shared
 * Outcome, waits on it, then inspects it. The blocking syncPost road is held to the same errors as
 * the asynchronous post. Completions wrapped by whileAlive must stay silent once their owner is
 * gone or the task is cancelled.
 */
#include <functional>

#include "ServiceFixture.h"
#include "account/IWUC.h"
#include "kit/base/Settings.h"
#include "kit/base/WhileAlive.h"
#include "kit/net/NetError.h"
#include "kit/runtime/RunLoop.h"

namespace {

using jvpeer::PeerScript;
using jvtest::ServiceTest;
using nlohmann::json;

class IWHttpServiceRoadTest : public ServiceTest {};

TEST_F(IWHttpServiceRoadTest, EveryRequestCarriesTheAccountsTokenAndTheUidOnlyWhenSignedIn) {
    const std::string path = "api/jorv/jorv_show/get_bkmusiclist";
    // Posts the parameters, waits for the completion, fails the test on any error, and returns the
    // fields the peer actually received on its latest request to the path, so assertions see what
    // went over the wire rather than what the caller passed.
    auto send = [&](json parameters) {
        auto r = std::make_shared<Outcome>();
        service().post(path, parameters,
                       [r](std::optional<json> answer, std::optional<kit::Error> e) {
                           // Counted so a test can tell whether the completion ran at all, and how
                           // many times.
                           ++r->calls;
                           r->result = answer.value_or(json());
                           r->error = e;
                       });
        wait(r);
        EXPECT_FALSE(r->error) << *r->error;
        return peer.requestsTo(path).back().fields;
    };
    // The caller's own token or uid never wins over the account's.
    auto signedOut = send({{"page", 0}, {"access_token", "stale"}});
    ASSERT_TRUE(signedOut.count("access_token"));
    // Asks the peer's user centre to validate the token that was sent: valid but with no uid means
    // a token not tied to any user.
    auto check = peer.userCentre().checkToken({{"access_token", signedOut["access_token"]}},
                                              peer.clock().now());
    EXPECT_TRUE(check.valid);
    EXPECT_FALSE(check.uid) << "a signed-out request must carry a client-credentials token";
    // The integer 0 arrives as the text "0", because request fields reach the peer as text.
    EXPECT_EQ(signedOut["page"], "0");
    EXPECT_FALSE(signedOut.count("uid"));

    signInAlice();
    // After sign-in the caller's stale token and its uid for another user are both overwritten by
    // the account's.
    auto signedIn = send({{"page", 0}, {"access_token", "stale"}, {"uid", "u-bob"}});
    EXPECT_EQ(signedIn["access_token"], *IWUC::sharedInstance().accessToken()->accessToken);
    EXPECT_EQ(signedIn["uid"], "u-alice");
    EXPECT_EQ(signedIn["page"], "0");
    auto without = send(json::object());
    EXPECT_EQ(without["uid"], "u-alice");
    // Even an empty parameter object goes out with exactly two fields, the token and the uid.
    EXPECT_EQ(without.size(), 2u);
}

// One operation of each result kind, each run against the same scripted answers.
struct Kind {
    // Used only to label SCOPED_TRACE output and to look a kind up by name.
    const char* name;
    const char* path;
    // Starts the operation; it gets the Outcome recorder, the service and the fixture, whose
    // record helpers adapt the typed completion into the shared Outcome.
    std::function<void(ServiceTest::Recorder, IWHttpService&, ServiceTest&)> start;
    // Null JSON for model and text, false for flag, and kFailedIdentifier for identifier, as
    // listed in kinds().
    json failed;  // the result a failure gives
};

class ResultKindTest : public ServiceTest {
protected:
    // Builds the four kinds afresh on each call; model comes first, which is what kinds().front()
    // relies on.
    std::vector<Kind> kinds() {
        return {
            {"model", "api/jorv/user/get_user_info",
             [](auto r, IWHttpService& s, ServiceTest& t) {
                 s.getUserInfo(1002, t.recordModel<IWRespUserInfo>(r));
             },
             json()},
            {"flag", "api/jorv/jorv_show/like_jorv_show",
             [](auto r, IWHttpService& s, ServiceTest& t) { s.likeJorvShow(101, t.recordFlag(r)); },
             false},
            {"identifier", "api/jorv/other/report",
             [](auto r, IWHttpService& s, ServiceTest& t) {
                 s.report({{"biz_id", 101}, {"biz_code", "jv_jorv_show"}, {"report_type", 1}},
                          t.recordIdentifier(r));
             },
             IWHttpService::kFailedIdentifier},
            {"text", "api/utils/qiniu/get_upload_token",
             [](auto r, IWHttpService& s, ServiceTest& t) {
                 s.getUploadToken({{"key", "a.mp4"}, {"type", 1}}, t.recordText(r));
             },
             json()},
        };
    }
    Outcome run(const Kind& kind, std::optional<PeerScript> script) {
        // Clears earlier scripts so one case's answer cannot leak into the next; with no script
        // the peer gives its default answer, which the tests use as the good request that must
        // still work.
        peer.clearScripts();
        if (script) peer.script(kind.path, *script);
        auto r = std::make_shared<Outcome>();
        kind.start(r, service(), *this);
        wait(r);
        return *r;
    }
};

// Builds a scripted answer with the given raw body and an HTTP status that defaults to 200.
PeerScript body(std::string text, int status = 200) {
    PeerScript s;
    s.body = std::move(text);
    s.status = status;
    return s;
}

TEST_F(ResultKindTest, FailuresGiveEachKindsFailureValueAndTheRightError) {
    signInAlice();
    struct Case {
        const char* name;
        PeerScript script;
        kit::Error error;
    };
    // The first case also carries every success field (status, report_id, uptoken, id), so a
    // failure there has to come from the server status and not from missing data. A missing status
    // yields code 0 with empty text, "200 " with a trailing space is not taken as success, a
    // top-level list is code 500, and an HTTP 500 wins over a body that says 200.
    const Case cases[] = {
        {"server status 500 with its text",
         body(R"({"server_status":"500","server_error":"服务器维护中","status":1,"report_id":5,
                  "uptoken":"t","id":1})"),
         {"cn.jorvista", 500, "服务器维护中"}},
        {"server status as a number",
         body(R"({"server_status":403,"server_error":"无权限"})"),
         {"cn.jorvista", 403, "无权限"}},
        {"no server status",
         body(R"({"status":1,"report_id":5,"uptoken":"t","id":1})"),
         {"cn.jorvista", 0, ""}},
        {"status 200 with a trailing space",
         body(R"({"server_status":"200 "})"),
         {"cn.jorvista", 200, ""}},
        {"empty body", body(""), {"cn.jorvista", 0, ""}},
        {"top-level list",
         body(R"([{"server_status":"200"}])"),
         {"cn.jorvista", 500, "非法返回数据!"}},
        {"HTTP 500 with a JSON body", body(R"({"server_status":"200","status":1})", 500),
         kit::NetError::httpStatus(500)},
        {"not JSON",
         body("<html>bad gateway</html>"),
         {kit::NetError::kDomain, kit::NetError::CannotDecodeContent, ""}},
    };
    // Each of the four kinds runs every case: thirty-two runs in all.
    for (const auto& kind : kinds()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            Outcome o = run(kind, c.script);
            EXPECT_EQ(o.result, kind.failed);
            ASSERT_TRUE(o.error);
            EXPECT_EQ(o.error->domain, c.error.domain);
            EXPECT_EQ(o.error->code, c.error.code);
            // Descriptions are compared only in the app's domain; texts in the network domain are
            // not pinned here.
            if (c.error.domain == "cn.jorvista") {
                EXPECT_EQ(o.error->description, c.error.description);
            }
        }
    }
}

// About 10 KB that once overflowed the HTTP worker's stack: nesting a few thousand deep.
std::string nestedPastTheLimit(const std::string& open, const std::string& close) {
    // With "[" and "]" this gives 5000 openers then 5000 closers, 10000 characters; the second
    // shape repeats an object with status 200 and an open list, so every level is valid JSON and
    // only the depth is at fault.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += open;
    for (int i = 0; i < 5000; ++i)
        text += close;
    return text;
}

// Deep nesting must come back as undecodable content through exactly one completion, and the
// following ordinary request on the same kind must still succeed.
TEST_F(ResultKindTest, AnswersNestedPastTheLimitAreNotJsonAndTheNextRequestGoesOn) {
    signInAlice();
    const std::string shapes[] = {
        nestedPastTheLimit("[", "]"),
        nestedPastTheLimit(R"({"server_status":"200","a":null,"b":[)", "]}"),
    };
    for (const auto& kind : kinds()) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(kind.name) + ": " + shape.substr(0, 40));
            Outcome o = run(kind, body(shape));
            // Drains the main loop after the first completion, so a second, stray completion would
            // be counted before the check on calls.
            kit::RunLoop::main().runUntilIdle();
            EXPECT_EQ(o.calls, 1);
            EXPECT_EQ(o.result, kind.failed);
            ASSERT_TRUE(o.error);
            EXPECT_EQ(o.error->domain, kit::NetError::kDomain);
            EXPECT_EQ(o.error->code, kit::NetError::CannotDecodeContent);
            // No script, so the peer's default answer is used; it must map without error.
            Outcome next = run(kind, std::nullopt);
            EXPECT_FALSE(next.error) << *next.error;
        }
    }
}

// Bodies just under the 32 MiB body limit made of millions of the smallest values there are:
// parsed, each would grow the app by gigabytes.
std::string millionsOfValues(const std::string& head, const std::string& value,
                             const std::string& tail) {
    // Keeps 1 KiB of slack under 32 MiB after head and tail: 33554432 - 1024 = 33553408 bytes
    // minus head and tail, so with "0" (two bytes with its comma) about 16.7 million zeros fit.
    const size_t room = 32 * 1024 * 1024 - 1024 - head.size() - tail.size();
    std::string text = head;
    text.reserve(head.size() + room + tail.size());
    // Stops before the comma and next value would pass the room; the first value (n == 0) gets no
    // comma.
    for (size_t n = 0; text.size() + value.size() + 1 < head.size() + room; ++n) {
        if (n) text += ',';
        text += value;
    }
    return text + tail;
}

// Only the model kind is run; each body stays under the byte limit, so the refusal must come from
// the number of values, reported as DataLengthExceedsMaximum.
TEST_F(ResultKindTest, AnswersOfMoreValuesThanTheLimitAreRefusedAsTooLarge) {
    signInAlice();
    const Kind kind = kinds().front();
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"empty objects in a list",
         millionsOfValues(R"({"server_status":"200","list":[)", "{}", "]}")},
        {"zeros in a list", millionsOfValues(R"({"server_status":"200","list":[)", "0", "]}")},
        {"members with empty names",
         millionsOfValues(R"({"server_status":"200","a":{)", R"("":0)", "}}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the premise: if the body reached 32 MiB, the byte limit rather than the value
        // limit could be what refuses it.
        ASSERT_LT(c.body.size(), 32u * 1024 * 1024);
        Outcome o = run(kind, body(c.body));
        EXPECT_EQ(o.result, kind.failed);
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->domain, kit::NetError::kDomain);
        EXPECT_EQ(o.error->code, kit::NetError::DataLengthExceedsMaximum);
        EXPECT_EQ(o.error->description, "服务器返回的数据过大");
    }
    // The app goes on: the next answer of a real size maps.
    Outcome next = run(kind, std::nullopt);
    EXPECT_FALSE(next.error) << *next.error;
}

TEST_F(ResultKindTest, TheValueLimitIsASettingAndAnAnswerAtItIsRead) {
    signInAlice();
    // {"server_status":"200","list":[0,0,...]}: the object, two names, the status, the list
    // and its elements.
    auto listOf = [](int zeros) {
        // listOf(100) is 1 object + 2 names + 1 status + 1 list + 100 zeros = 105 values, exactly
        // the limit set below; listOf(101) is 106, one over.
        std::string text = R"({"server_status":"200","list":[)";
        for (int i = 0; i < zeros; ++i)
            text += i ? ",0" : "0";
        return text + "]}";
    };
    kit::Settings::shared().set("net.maxJsonValues", "105");
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Outcome at = run(kind, body(listOf(100)));
        // At the limit a kind may still fail in the app's own domain, for example when the keys it
        // needs are absent, so only a network-domain error counts as a refusal here.
        EXPECT_FALSE(at.error && at.error->domain == kit::NetError::kDomain) << *at.error;
        Outcome over = run(kind, body(listOf(101)));
        ASSERT_TRUE(over.error);
        EXPECT_EQ(over.error->domain, kit::NetError::kDomain);
        EXPECT_EQ(over.error->code, kit::NetError::DataLengthExceedsMaximum);
    }
}

TEST_F(ResultKindTest, SuccessesGiveEachKindsValue) {
    signInAlice();
    struct Case {
        const char* name;
        const char* answer;
        // The expected value for each kind; model is the dictionary the model writes back, holding
        // only its known fields with valid values.
        json model, flag, identifier, text;
        // Whether the text kind must fail even though the status is 200.
        bool textFails;
    };
    // Traced values: "status":"true" gives flag true, report_id 12.9 gives 12, report_id as text
    // past 2^53 stays exact, "id":"abc" is dropped from the model, a numeric status 200 comes back
    // as the text "200", and a missing or null uptoken gives null text with an error.
    const Case cases[] = {
        {"status as text",
         R"({"server_status":"200","id":1002,"nick_name":"鲍勃","status":1,"report_id":77,
             "uptoken":"ak:sig:policy"})",
         {{"server_status", "200"}, {"id", 1002}, {"nick_name", "鲍勃"}},
         true,
         77,
         "ak:sig:policy",
         false},
        {"status as the number 200",
         R"({"server_status":200,"status":0,"report_id":"9007199254740993","uptoken":""})",
         {{"server_status", "200"}},
         false,
         9007199254740993,
         "",
         false},
        {"keys missing",
         R"({"server_status":"200"})",
         {{"server_status", "200"}},
         false,
         0,
         json(),
         true},
        {"values null",
         R"({"server_status":"200","status":null,"report_id":null,"uptoken":null})",
         {{"server_status", "200"}},
         false,
         0,
         json(),
         true},
        {"values of another kind",
         R"({"server_status":"200","id":"abc","status":"true","report_id":12.9,"uptoken":42})",
         {{"server_status", "200"}},
         true,
         12,
         json(),
         true},
        {"identifier beyond 2^53 exactly",
         R"({"server_status":"200","status":2,"report_id":9223372036854775807,"uptoken":"x"})",
         {{"server_status", "200"}},
         true,
         INT64_MAX,
         "x",
         false},
    };
    // Throws on an unknown name, so a typo aborts the test instead of checking nothing.
    auto kindNamed = [&](const char* name) {
        for (const auto& k : kinds())
            if (std::string(k.name) == name) return k;
        throw std::logic_error(name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome model = run(kindNamed("model"), body(c.answer));
        EXPECT_FALSE(model.error);
        EXPECT_EQ(model.result, c.model);
        Outcome flag = run(kindNamed("flag"), body(c.answer));
        EXPECT_FALSE(flag.error);
        EXPECT_EQ(flag.result, c.flag);
        Outcome identifier = run(kindNamed("identifier"), body(c.answer));
        EXPECT_FALSE(identifier.error);
        EXPECT_EQ(identifier.result, c.identifier);
        Outcome text = run(kindNamed("text"), body(c.answer));
        EXPECT_EQ(text.result, c.text);
        EXPECT_EQ(text.error.has_value(), c.textFails);
        // A text answer with no usable string fails in the app's domain with code 500 and a
        // non-empty description, though the server said 200.
        if (text.error) {
            EXPECT_EQ(text.error->domain, "cn.jorvista");
            EXPECT_EQ(text.error->code, 500);
            EXPECT_FALSE(text.error->description.empty());
        }
    }
}

TEST_F(IWHttpServiceRoadTest, ACompletionNeverRunsIntoACallerThatHasGone) {
    struct Case {
        const char* name;
        bool ownerGoes;
        bool cancel;
        bool runs;
    };
    const Case cases[] = {
        {"owner stays", false, false, true},
        {"owner goes before the answer", true, false, false},
        {"request cancelled", false, true, false},
    };
    PeerScript slow;
    // The 50 ms delay gives the owner reset or the cancel time to happen before the answer
    // arrives.
    slow.delaySeconds = 0.05;
    peer.script("api/jorv/jorv_show/get_jorv_show_detail", slow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_shared<int>(1);
        auto r = std::make_shared<Outcome>();
        auto task = service().getJorvShowDetail(
            101, kit::whileAlive(std::weak_ptr<int>(owner),
                                 [record = recordModel<IWRespJorvShowDetail>(r)](
                                     int&, auto model, auto error) { record(model, error); }));
        if (c.ownerGoes) owner.reset();
        if (c.cancel) task->cancel();
        // Every case must end with the task finished or cancelled, whichever road it took.
        ASSERT_TRUE(runUntil([&] { return task->isFinished() || task->isCancelled(); }));
        // Let the peer's answer arrive, if it is going to.
        runUntil([&] { return r->calls > 0; }, std::chrono::milliseconds(300));
        runUntilIdle();
        EXPECT_EQ(r->calls, c.runs ? 1 : 0);
    }
}

TEST_F(IWHttpServiceRoadTest, TheBlockingRoadReturnsOnlyASuccessfulAnswer) {
    const std::string path = "api/utils/qiniu/get_private_down_url";
    // The address is on the secondary host, which the peer's object store can sign.
    const json fields = {{"url", std::string(kSecondaryHost) + "jorv_show/2026/06/a.mp4"}};
    auto answer = service().syncPost(path, fields);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["server_status"], "200");
    // The answer's url must carry a signature the peer's object store accepts at the peer's
    // current time.
    EXPECT_TRUE(peer.objectStore().verifyPrivateUrl((*answer)["url"], peer.clock().now()));

    struct Case {
        const char* name;
        PeerScript script;
        kit::Error error;
    };
    PeerScript dropped;
    dropped.dropConnection = true;
    const Case cases[] = {
        {"server refusal",
         body(R"({"server_status":"400","server_error":"地址错误"})"),
         {"cn.jorvista", 400, "地址错误"}},
        {"no status", body(R"({"url":"x"})"), {"cn.jorvista", 0, ""}},
        {"not an object", body(R"(["x"])"), {"cn.jorvista", 500, "非法返回数据!"}},
        {"nested past the limit, as not JSON",
         body(nestedPastTheLimit("[", "]")),
         {kit::NetError::kDomain, kit::NetError::CannotDecodeContent,
          "服务器返回的数据不是有效的JSON"}},
        {"HTTP failure", body(R"({"server_status":"200"})", 502), kit::NetError::httpStatus(502)},
        {"connection dropped",
         dropped,
         {kit::NetError::kDomain, kit::NetError::ConnectionLost, "网络连接已中断"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script replaces the previous one for the same path, so each case sees only its own
        // answer.
        peer.script(path, c.script);
        auto refused = service().syncPost(path, fields);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.error);
    }

    // A request that cannot be built reports why.
    kit::Settings::shared().set("api.root", "http://api.example.com/");
    auto insecure = service().syncPost(path, fields);
    ASSERT_FALSE(insecure);
    EXPECT_EQ(insecure.error().code, kit::NetError::InsecureConnectionRefused);
}

// {"server_status":"200","list":[0,0,...]}: the object, two names, the status, the list and
// its elements.
std::string statusAndZeros(int zeros) {
    // 101 zeros make 106 values (object, two names, status, list, elements), one past the limit of
    // 105 set in the test below.
    std::string text = R"({"server_status":"200","list":[)";
    for (int i = 0; i < zeros; ++i)
        text += i ? ",0" : "0";
    return text + "]}";
}

TEST_F(IWHttpServiceRoadTest, ARefusedAnswerGivesTheSameErrorOnTheBlockingRoadAsOnTheOther) {
    const std::string path = "api/utils/qiniu/get_private_down_url";
    const json fields = {{"url", std::string(kSecondaryHost) + "jorv_show/2026/06/a.mp4"}};
    kit::Settings::shared().set("net.maxJsonValues", "105");
    // Caps bodies at 1 MiB, so a 2 MiB body is refused by size whatever its shape.
    kit::Settings::shared().set("net.maxBodyMB", "1");
    PeerScript dropped;
    dropped.dropConnection = true;
    PeerScript page = body("<html>bad gateway</html>");
    // Sent as HTML, the page must still count as undecodable JSON rather than as some other
    // failure.
    page.contentType = "text/html";
    const std::string pastTheBodyLimit =
        R"({"server_status":"200","url":")" + std::string(2 << 20, 'x') + "\"}";
    struct Case {
        const char* name;
        PeerScript script;
        kit::Error error;
    };
    const Case cases[] = {
        {"more values than the limit",
         body(statusAndZeros(101)),
         {kit::NetError::kDomain, kit::NetError::DataLengthExceedsMaximum, "服务器返回的数据过大"}},
        {"a body past the size limit",
         body(pastTheBodyLimit),
         {kit::NetError::kDomain, kit::NetError::DataLengthExceedsMaximum, "服务器返回的数据过大"}},
        {"not JSON",
         page,
         {kit::NetError::kDomain, kit::NetError::CannotDecodeContent,
          "服务器返回的数据不是有效的JSON"}},
        {"JSON cut short",
         body(R"({"server_status":"200","url":)"),
         {kit::NetError::kDomain, kit::NetError::CannotDecodeContent,
          "服务器返回的数据不是有效的JSON"}},
        {"nested past the limit",
         body(nestedPastTheLimit("[", "]")),
         {kit::NetError::kDomain, kit::NetError::CannotDecodeContent,
          "服务器返回的数据不是有效的JSON"}},
        {"HTTP 502 with a good body", body(R"({"server_status":"200","url":"x"})", 502),
         kit::NetError::httpStatus(502)},
        {"HTTP 404 with an empty body", body("", 404), kit::NetError::httpStatus(404)},
        {"connection dropped",
         dropped,
         {kit::NetError::kDomain, kit::NetError::ConnectionLost, "网络连接已中断"}},
        {"a list, not an object",
         body(R"([{"server_status":"200"}])"),
         {"cn.jorvista", 500, "非法返回数据!"}},
        {"an empty body", body(""), {"cn.jorvista", 0, ""}},
        {"a server refusal",
         body(R"({"server_status":"403","server_error":"无权限"})"),
         {"cn.jorvista", 403, "无权限"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.script(path, c.script);
        auto r = std::make_shared<Outcome>();
        service().post(path, fields, [r](std::optional<json> answer, std::optional<kit::Error> e) {
            ++r->calls;
            r->result = answer.value_or(json());
            r->error = std::move(e);
        });
        wait(r);
        // Runs after the asynchronous call has completed, against the same script, and must refuse
        // with an error equal to the one the completion got.
        auto blocking = service().syncPost(path, fields);
        ASSERT_TRUE(r->error);
        ASSERT_FALSE(blocking);
        EXPECT_EQ(blocking.error(), *r->error);
        EXPECT_EQ(*r->error, c.error);
    }
}

TEST_F(IWHttpServiceRoadTest, TheBlockingSignedAddressIsNothingUnlessTheAnswerHoldsAText) {
    const std::string address = std::string(kSecondaryHost) + "jorv_show/2026/06/a.mp4";
    // Gives a signed address only when the answer's url is text; an address on another host gives
    // nothing.
    auto signedUrl = service().getPrivateDownUrl(address);
    ASSERT_TRUE(signedUrl);
    EXPECT_TRUE(peer.objectStore().verifyPrivateUrl(*signedUrl, peer.clock().now()));
    EXPECT_FALSE(service().getPrivateDownUrl("https://media.example.com/a.mp4"));

    // A null, numeric or object url must give nothing, not an empty or converted string.
    for (json url : {json(nullptr), json(42), json::object()}) {
        SCOPED_TRACE(url.dump());
        PeerScript script;
        script.fields = {{"url", url}};
        peer.script("api/utils/qiniu/get_private_down_url", script);
        EXPECT_FALSE(service().getPrivateDownUrl(address));
    }
}

}  // namespace
