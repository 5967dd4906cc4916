#include "kit/net/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "LoopbackServer.h"
#include "kit/base/Settings.h"
#include "kit/base/WhileAlive.h"
#include "kit/net/FormEncoding.h"
#include "kit/net/NetError.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/testing/AppTest.h"

namespace {

using jvtest::LoopbackServer;
using kit::Error;
using kit::HttpAnswer;
using kit::HttpClient;
using kit::NetError;
using nlohmann::json;
using Reply = LoopbackServer::Reply;

// Everything a completion handed over, plus the thread it ran on; called tells "never ran" apart
// from "ran with neither an answer nor an error".
struct Outcome {
    bool called = false;
    std::optional<json> answer;
    std::optional<Error> error;
    std::thread::id thread;
};

class HttpClientTest : public kit::testing::AppTest {
protected:
    // Starts an asynchronous request and turns the main loop until its completion has run.
    Outcome postAndWait(const HttpClient& client, const std::string& path, const json& params) {
        // Shared with the completion so its writes land in storage that lives as long as the
        // callback does, wherever the client keeps it; the value is copied out only after called
        // is set.
        auto out = std::make_shared<Outcome>();
        client.post(path, params, [out](std::optional<json> answer, std::optional<Error> error) {
            out->called = true;
            out->answer = std::move(answer);
            out->error = std::move(error);
            out->thread = std::this_thread::get_id();
        });
        // If the completion never runs, runUntil gives false and the test fails, but this still
        // returns the default Outcome with called left false.
        EXPECT_TRUE(runUntil([&] { return out->called; }));
        return *out;
    }
};

// A blocking outcome in the asynchronous completion's terms, so both roads compare alike.
std::pair<std::optional<json>, std::optional<Error>> split(const kit::Result<HttpAnswer>& r) {
    // A successful Result gives its answer, which may itself be empty, and no error; a failed one
    // gives only its error.
    if (r) return {r->answer, std::nullopt};
    return {std::nullopt, r.error()};
}

// Decodes a form body into a map so the comparison ignores field order.
std::map<std::string, std::string> formOf(const std::string& body) {
    auto fields = kit::FormEncoding::decode(body);
    return {fields.begin(), fields.end()};
}

// Values holding &, =, +, %, a newline, spaces and non-ASCII text, and a name holding = and &,
// must all come back unchanged after form decoding; any escaping slip would split or merge fields.
// The number 3 is expected back as the text "3".
TEST_F(HttpClientTest, FormPostCarriesEveryTextExactlyAndResolvesAgainstTheRoot) {
    LoopbackServer server([](const LoopbackServer::Request&) {
        return Reply::answer(200, R"({"server_status":200})");
    });
    // Relative paths are resolved under the base URL's path, so the server should see
    // /root/uc/user/user/edit_user_info.
    HttpClient client({server.baseUrl() + "root", true});
    const json params = {{"nick_name", "a&gender=2"},
                         {"address_normal", "北京 朝阳\n望京+酒仙桥=100%"},
                         {"page", 3},
                         {"k=&", "v"}};
    auto out = postAndWait(client, "uc/user/user/edit_user_info", params);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.thread, std::this_thread::get_id());  // the completion runs on the main loop
    // Exactly one request is expected, so a retry or an extra call would fail here.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/root/uc/user/user/edit_user_info");
    EXPECT_EQ(requests[0].headers["content-type"],
              "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(formOf(requests[0].body),
              (std::map<std::string, std::string>{{"nick_name", "a&gender=2"},
                                                  {"address_normal", "北京 朝阳\n望京+酒仙桥=100%"},
                                                  {"page", "3"},
                                                  {"k=&", "v"}}));
}

// The query already in the URL is kept and the parameters are appended after it, percent-encoded:
// "42 & 7" travels as 42%20%26%207.
TEST_F(HttpClientTest, GetSendsItsParametersAsAQuery) {
    LoopbackServer server(
        [](const LoopbackServer::Request&) { return Reply::answer(200, R"({"resultCount":0})"); });
    HttpClient client;
    // get hands back a task; the completion does nothing, so the test waits on isFinished instead.
    auto task =
        client.get(server.baseUrl() + "lookup?country=cn", {{"id", "42 & 7"}}, [](auto, auto) {});
    ASSERT_TRUE(runUntil([&] { return task->isFinished(); }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/lookup");
    EXPECT_EQ(requests[0].query, "country=cn&id=42%20%26%207");
    EXPECT_TRUE(requests[0].body.empty());

    // The blocking GET, here with a numeric parameter, returns the parsed answer directly rather
    // than through a completion.
    auto blocking = client.getBlocking(server.baseUrl() + "lookup", {{"id", 1}});
    ASSERT_TRUE(blocking) << blocking.error();
    EXPECT_EQ(blocking->answer, json({{"resultCount", 0}}));
}

// Only nulls that are object members go: nick_name and u.a vanish, while the null inside the array
// u.b stays, as cleaned shows.
TEST_F(HttpClientTest, NullsAreRemovedOnlyByClientsThatAskForIt) {
    const std::string body = R"({"server_status":200,"nick_name":null,"u":{"a":null,"b":[null]}})";
    LoopbackServer server([&](const LoopbackServer::Request&) { return Reply::answer(200, body); });
    // shared has the flag set and takes paths relative to the server; fresh is default-built, so
    // it is given full URLs and leaves the body exactly as parsed.
    HttpClient shared({server.baseUrl(), true});
    HttpClient fresh;
    const json cleaned = {{"server_status", 200}, {"u", {{"b", {nullptr}}}}};
    const json kept = json::parse(body);

    EXPECT_EQ(postAndWait(shared, "x", {}).answer, cleaned);
    EXPECT_EQ(postAndWait(fresh, server.baseUrl() + "x", {}).answer, kept);
    EXPECT_EQ(split(shared.postBlocking("x", {})).first, cleaned);
    EXPECT_EQ(split(fresh.postBlocking(server.baseUrl() + "x", {})).first, kept);
}

// Each case is sent once asynchronously and once blocking, and both outcomes must match the
// expected answer and kit.net error code.
TEST_F(HttpClientTest, FailuresAreTheSameOnTheAsynchronousAndBlockingRoads) {
    // Limits are read from the shared Settings: a body cap of 1 under net.maxBodyMB and at most 20
    // JSON values.
    kit::Settings::shared().set("net.maxBodyMB", "1");
    kit::Settings::shared().set("net.maxJsonValues", "20");
    // zeros holds 21 numbers, "[0" followed by twenty ",0", so once closed it has more values than
    // the limit of 20.
    std::string zeros = "[0";
    for (int i = 0; i < 20; ++i)
        zeros += ",0";
    // filler is 500 KiB and stays under the body cap; big carries 3 MiB and goes past it.
    const std::string filler(500 << 10, 'x');
    const std::string fits = "[\"" + filler + "\"]";
    const std::string big = "[\"" + std::string(3 << 20, 'x') + "\"]";
    struct Case {
        const char* path;
        Reply reply;
        std::optional<json> answer;
        // Empty when the request should succeed; otherwise either a NetError code or, for refused
        // statuses such as 401 and 500, the HTTP status itself.
        std::optional<int64_t> errorCode;
    };
    const Case cases[] = {
        {"ok", Reply::answer(200, R"({"status":1})"), json{{"status", 1}}, {}},
        {"created", Reply::answer(201, "[]"), json::array(), {}},
        {"empty", Reply::answer(200, ""), std::nullopt, {}},
        {"not-json", Reply::answer(200, "<html>busy</html>", "text/html"), std::nullopt,
         NetError::CannotDecodeContent},
        {"unauthorized", Reply::answer(401, R"({"server_error":"x"})"), std::nullopt, 401},
        {"server-error", Reply::answer(500, ""), std::nullopt, 500},
        {"hang-up", Reply::hangUp(), std::nullopt, NetError::ConnectionLost},
        // Past the body limit the transfer stops rather than filling memory, said or not.
        {"too-large", Reply::answer(200, big), std::nullopt, NetError::DataLengthExceedsMaximum},
        {"too-large-unsized", Reply::unsized(big), std::nullopt,
         NetError::DataLengthExceedsMaximum},
        // Well-formed, but more values than an answer may hold.
        {"too-many-values", Reply::answer(200, zeros + "]"), std::nullopt,
         NetError::DataLengthExceedsMaximum},
        {"too-many-values-broken-early", Reply::answer(200, "[0,," + zeros.substr(1) + "]"),
         std::nullopt, NetError::CannotDecodeContent},
        {"within-limit", Reply::answer(200, fits), json::array({filler}), {}},
        {"within-limit-unsized", Reply::unsized(fits), json::array({filler}), {}},
    };
    // Keyed with a leading slash because Request.path starts with one; replies.at throws for any
    // path not in the table.
    std::map<std::string, Reply> replies;
    for (const auto& c : cases)
        replies["/" + std::string(c.path)] = c.reply;
    LoopbackServer server([&](const LoopbackServer::Request& r) { return replies.at(r.path); });
    HttpClient client({server.baseUrl(), false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto async = postAndWait(client, c.path, {{"a", 1}});
        auto blocking = client.postBlocking(c.path, {{"a", 1}});
        // An accepted answer carries the status it came with.
        if (blocking) {
            EXPECT_EQ(blocking->statusCode, c.reply.status);
        }
        // The asynchronous outcome and the split blocking result go through the same checks.
        for (auto [answer, error] : {std::pair{async.answer, async.error}, split(blocking)}) {
            EXPECT_EQ(answer, c.answer);
            // Stops this case if one road failed where it should have succeeded or the reverse, so
            // the code check below only runs when both agree.
            ASSERT_EQ(error.has_value(), c.errorCode.has_value())
                << (error ? error->description : "");
            if (error) {
                EXPECT_EQ(error->domain, "kit.net");
                EXPECT_EQ(error->code, *c.errorCode);
            }
        }
    }
}

// The port comes from a server that is destroyed at the end of the block, so nothing listens there
// when the client connects.
TEST_F(HttpClientTest, NoListenerIsCannotConnect) {
    int port;
    {
        LoopbackServer gone([](const auto&) { return Reply{}; });
        port = gone.port();
    }
    HttpClient client({"http://127.0.0.1:" + std::to_string(port) + "/", false});
    auto async = postAndWait(client, "x", {});
    ASSERT_TRUE(async.error);
    EXPECT_EQ(async.error->code, NetError::CannotConnectToHost);
    auto blocking = client.postBlocking("x", {});
    ASSERT_FALSE(blocking);
    EXPECT_EQ(blocking.error().code, NetError::CannotConnectToHost);
}

TEST_F(HttpClientTest, PlainHttpIsRefusedForEveryHostButLoopback) {
    struct Case {
        std::string url;
        std::optional<int64_t> refusal;  // nullopt: the request is allowed to be made
    };
    const Case cases[] = {
        {"http://api.example.com/x", NetError::InsecureConnectionRefused},
        {"http://10.0.0.1:8080/x", NetError::InsecureConnectionRefused},
        {"http://127.0.0.1.nip.io/x", NetError::InsecureConnectionRefused},
        {"http://localhost.example.com/x", NetError::InsecureConnectionRefused},
        {"http://127.0.0.2/x", NetError::InsecureConnectionRefused},
        {"HTTP://API.EXAMPLE.COM/x", NetError::InsecureConnectionRefused},
        {"ftp://127.0.0.1/x", NetError::UnsupportedUrl},
        {"file:///etc/passwd", NetError::UnsupportedUrl},
        {"no scheme at all", NetError::BadUrl},
        {"http://127.0.0.1:1/x", std::nullopt},
        {"http://localhost:1/x", std::nullopt},
        {"http://LOCALHOST:1/x", std::nullopt},
        {"http://[::1]:1/x", std::nullopt},
        {"https://api.example.com/x", std::nullopt},
    };
    HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = client.urlFor(c.url);
        if (!c.refusal) {
            EXPECT_TRUE(url);
            continue;
        }
        ASSERT_FALSE(url);
        EXPECT_EQ(url.error().code, *c.refusal);
        // Each of these refusals also counts as a failure to build the request.
        EXPECT_TRUE(NetError::isRequestBuildFailure(url.error()));

        // The blocking call must give the same refusal code as urlFor.
        auto blocking = client.postBlocking(c.url, {{"password", "secret"}});
        ASSERT_FALSE(blocking);
        EXPECT_EQ(blocking.error().code, *c.refusal);

        // The asynchronous road answers the same, later, on the main loop.
        bool called = false;
        std::optional<Error> error;
        client.post(c.url, {}, [&](auto, std::optional<Error> e) {
            called = true;
            error = e;
        });
        // The refusal is known at once, yet post does not call the completion before returning; it
        // waits for the main loop.
        EXPECT_FALSE(called);
        runUntilIdle();
        ASSERT_TRUE(called);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, *c.refusal);
    }
}

// A base URL on plain http to a remote host makes every relative path refused, and the error
// description names the host.
TEST_F(HttpClientTest, ABaseWithHttpToAFarHostRefusesEveryPath) {
    HttpClient client({"http://api.example.com/", true});
    auto url = client.urlFor("uc/oauth2/access_token");
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().code, NetError::InsecureConnectionRefused);
    EXPECT_NE(url.error().description.find("api.example.com"), std::string::npos);
}

// The 0.4 from net.requestTimeout bounds the blocking call: it must wait at least about that long
// (0.35 leaves room for timer slack) and return well before 5 seconds.
TEST_F(HttpClientTest, ASilentServerReleasesABlockingCallWithinItsBound) {
    LoopbackServer server([](const auto&) { return Reply::silent(); });
    kit::Settings::shared().set("net.requestTimeout", "0.4");
    HttpClient client({server.baseUrl(), false});
    const auto started = std::chrono::steady_clock::now();
    auto r = client.postBlocking("never", {});
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, NetError::TimedOut);
    EXPECT_GE(waited, 0.35);
    EXPECT_LT(waited, 5.0);
    EXPECT_EQ(loop().pendingTaskCount(), 0u);  // it never went through the main loop
}

TEST_F(HttpClientTest, ABlockingCallWorksWhileTheMainLoopIsNotTurning) {
    LoopbackServer server([](const auto&) { return Reply::answer(200, "{}"); });
    HttpClient client({server.baseUrl(), false});
    // From another thread too: nothing in the blocking road waits for the main loop.
    std::optional<json> fromWorker;
    // The worker is joined before fromWorker is read, so the optional needs no lock.
    std::thread worker([&] { fromWorker = split(client.postBlocking("a", {})).first; });
    worker.join();
    EXPECT_EQ(fromWorker, json::object());
    EXPECT_EQ(split(client.postBlocking("b", {})).first, json::object());
}

// With a silent server and net.stallTimeout at 1, the asynchronous road must end with TimedOut
// rather than waiting forever.
TEST_F(HttpClientTest, AnAsynchronousRequestWithoutProgressGivesUp) {
    LoopbackServer server([](const auto&) { return Reply::silent(); });
    kit::Settings::shared().set("net.stallTimeout", "1");
    HttpClient client({server.baseUrl(), false});
    auto out = postAndWait(client, "never", {});
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, NetError::TimedOut);
}

TEST_F(HttpClientTest, RequestsRunConcurrently) {
    // Set after construction because the handler can name the server only once it exists; no
    // request arrives before the client posts, after self is set.
    LoopbackServer* self = nullptr;
    LoopbackServer server([&](const LoopbackServer::Request& r) {
        // The slow answer waits for the fast request, which can only arrive while the slow one is
        // still in flight.
        if (r.path == "/slow" && !self->waitForRequests(2, 5)) return Reply::answer(500, "");
        return Reply::answer(200, json{{"path", r.path}}.dump());
    });
    self = &server;
    HttpClient client({server.baseUrl(), false});
    std::vector<std::string> done;
    auto record = [&](std::optional<json> answer, std::optional<Error> error) {
        done.push_back(error ? error->description : answer->at("path").get<std::string>());
    };
    client.post("slow", {}, record);
    // fast is posted only after the server has recorded slow, so the two requests really overlap.
    ASSERT_TRUE(server.waitForRequests(1, 10));
    client.post("fast", {}, record);
    ASSERT_TRUE(runUntil([&] { return done.size() == 2; }));
    // Sorted because the order in which the completions arrive is not what is being checked.
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<std::string>{"/fast", "/slow"}));
}

// Each completion is wrapped by whileAlive with a weak pointer and takes an int& first; owner is
// reset before the loop turns, so only b's completion is expected to run.
TEST_F(HttpClientTest, ACompletionIsDroppedWhenItsOwnerHasGone) {
    LoopbackServer server([](const auto&) { return Reply::answer(200, "{}"); });
    HttpClient client({server.baseUrl(), false});
    int goneCalls = 0, aliveCalls = 0;
    auto owner = std::make_shared<int>(1);
    auto alive = std::make_shared<int>(2);
    auto gone = client.post(
        "a", {},
        kit::whileAlive(std::weak_ptr<int>(owner), [&](int&, auto, auto) { ++goneCalls; }));
    auto kept = client.post(
        "b", {},
        kit::whileAlive(std::weak_ptr<int>(alive), [&](int&, auto, auto) { ++aliveCalls; }));
    owner.reset();
    ASSERT_TRUE(runUntil([&] { return gone->isFinished() && kept->isFinished(); }));
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(aliveCalls, 1);
    EXPECT_EQ(server.requestCount(), 2u);  // the request itself still went out
}

TEST_F(HttpClientTest, CancelStopsTheTransferAndItsCompletion) {
    LoopbackServer server([](const auto&) { return Reply::silent(); });
    HttpClient client({server.baseUrl(), false});
    auto& indicator = kit::NetworkActivityIndicator::shared();
    bool called = false;
    auto task = client.post("never", {}, [&](auto, auto) { called = true; });
    ASSERT_TRUE(server.waitForRequests(1, 10));
    // Once the server has the request, the indicator counts one transfer in flight.
    EXPECT_EQ(indicator.activityCount(), 1);
    task->cancel();
    EXPECT_TRUE(task->isCancelled());
    // Cancelling must bring the count back to zero; the runUntilIdle after it flushes anything
    // still queued, and the completion must not have run.
    ASSERT_TRUE(runUntil([&] { return indicator.activityCount() == 0; }));
    runUntilIdle();
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, ActivityIndicatorCountsRequestsInFlight) {
    LoopbackServer* self = nullptr;
    // Every handler blocks on release, holding both requests in flight while the indicator is
    // inspected.
    std::atomic<bool> release{false};
    LoopbackServer server([&](const LoopbackServer::Request&) {
        release.wait(false);
        return Reply::answer(200, "{}");
    });
    self = &server;
    auto& indicator = kit::NetworkActivityIndicator::shared();
    // Visibility is checked with the indicator enabled.
    indicator.setEnabled(true);
    EXPECT_FALSE(indicator.isVisible());
    HttpClient client({server.baseUrl(), false});
    int done = 0;
    client.post("a", {}, [&](auto, auto) { ++done; });
    client.post("b", {}, [&](auto, auto) { ++done; });
    // The count is already 2 as soon as both posts return, before the server is known to have seen
    // them.
    EXPECT_EQ(indicator.activityCount(), 2);
    EXPECT_TRUE(indicator.isVisible());
    ASSERT_TRUE(self->waitForRequests(2, 10));
    // Set first and then notified, so both blocked handlers wake, see true and reply.
    release = true;
    release.notify_all();
    ASSERT_TRUE(runUntil([&] { return done == 2; }));
    EXPECT_EQ(indicator.activityCount(), 0);
    EXPECT_FALSE(indicator.isVisible());
    indicator.decrementActivityCount();  // an extra decrement never goes below zero
    EXPECT_EQ(indicator.activityCount(), 0);
}

}  // namespace
