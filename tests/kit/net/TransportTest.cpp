/*
 * Tests the Transport layer against loopback servers. perform() runs one request and returns a
 * Result holding an HttpResponse or an Error; start() runs it on a worker, hands that Result to a
 * function, and returns an id that cancel() takes. The fixture builds GET and POST requests and
 * options with a whole-transfer deadline from the settings. The cases cover status, header and
 * byte handling, the three kinds of request body, callbacks and limits that stop a transfer, the
 * cancel flag, addresses refused before sending, redirects to plain http, and delivery from the
 * worker.
 */
#include "kit/net/Transport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "kit/net/NetError.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/testing/AppTest.h"

namespace {

using jvtest::LoopbackServer;
using kit::BodySource;
using kit::Error;
using kit::HttpRequest;
using kit::HttpResponse;
using kit::MultipartPart;
using kit::NetError;
using kit::Result;
using kit::TransferOptions;
using kit::Transport;
using Reply = LoopbackServer::Reply;

class TransportTest : public kit::testing::AppTest {
protected:
    static TransferOptions options() {
        return TransferOptions::fromSettings(TransferOptions::Deadline::Whole);
    }
    static HttpRequest get(const std::string& url, kit::HttpHeaders headers = {}) {
        HttpRequest request;
        request.url = url;
        request.headers = std::move(headers);
        return request;
    }
    static HttpRequest post(const std::string& url, decltype(HttpRequest::body) body) {
        HttpRequest request;
        request.method = HttpRequest::Method::Post;
        request.url = url;
        request.body = std::move(body);
        return request;
    }
};

// Every answer is a response with its status, header fields and bytes, whatever the status:
// judging the status is the caller's business.
TEST_F(TransportTest, AnswersCarryStatusHeadersAndBytesForAnyStatus) {
    // Built with an explicit length of 10 so the embedded zero byte and the bytes after it are
    // kept; a plain literal would stop at the zero.
    const std::string binary("\x89PNG\r\n\x1a\n\0\xff", 10);
    LoopbackServer server([&](const LoopbackServer::Request& r) {
        // A 418 and a 204 show that a failing status and an empty body still come back as
        // responses, not errors.
        if (r.path == "/teapot") return Reply::answer(418, "short and stout", "text/plain");
        if (r.path == "/empty") return Reply::answer(204, "", "text/plain");
        return Reply::answer(200, binary, "image/png");
    });
    struct Case {
        const char* path;
        long status;
        std::string body;
        std::string contentType;
    };
    const Case cases[] = {
        {"bytes", 200, binary, "image/png"},
        {"teapot", 418, "short and stout", "text/plain"},
        {"empty", 204, "", "text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto response = Transport::perform(
            get(server.baseUrl() + c.path, {{"Accept", "*/*"}, {"X-Trace", "t-1"}}), options());
        ASSERT_TRUE(response) << response.error();
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        // Header lookup ignores case: the server sent Content-Type, and the query mixes upper and
        // lower case.
        EXPECT_EQ(response->header("CONTENT-type"), c.contentType);
        // These replies carry their length, so it equals the body size; compare the -1 in the
        // streaming case, where the answer does not say.
        EXPECT_EQ(response->expectedContentLength, static_cast<int64_t>(c.body.size()));
        // rfind from position 0 is a starts-with check on the status line.
        EXPECT_EQ(response->statusLine.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u);
        // The server side keys header names in lower case, so "x-trace" finds the X-Trace sent.
        EXPECT_EQ(server.requests().back().headers.at("x-trace"), "t-1");
        EXPECT_EQ(server.requests().back().method, "GET");
    }
}

TEST_F(TransportTest, BodiesGoOutAsBytesPartsOrASource) {
    LoopbackServer server([](const LoopbackServer::Request&) { return Reply::answer(200, "{}"); });
    const auto file = home() / "clip.bin";
    // The file holds a zero byte, so the multipart check below shows a file part is sent as raw
    // bytes.
    std::ofstream(file, std::ios::binary) << std::string("file\0bytes", 10);

    // A string body goes out unchanged, its percent escape included.
    auto bytes = Transport::perform(post(server.baseUrl(), std::string("a=1&b=%E4")), options());
    ASSERT_TRUE(bytes) << bytes.error();
    auto sent = server.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "a=1&b=%E4");
    // No Expect header means the body follows the head at once, without waiting for the server.
    EXPECT_EQ(sent.headers.count("expect"), 0u) << "no pause for a 100 Continue";

    auto parts = Transport::perform(
        post(server.baseUrl(),
             std::vector<MultipartPart>{{"token", "tok", std::nullopt, std::nullopt, std::nullopt},
                                        {"file", "", file, "a.mp4", "application/octet-stream"}}),
        options());
    ASSERT_TRUE(parts) << parts.error();
    sent = server.requests().back();
    // The content type must carry a boundary, since the parts are separated by it in the body.
    EXPECT_EQ(sent.headers.at("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_NE(sent.body.find("name=\"token\"\r\n\r\ntok\r\n"), std::string::npos);
    EXPECT_NE(sent.body.find("name=\"file\"; filename=\"a.mp4\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" +
                             std::string("file\0bytes", 10)),
              std::string::npos);

    const std::string made(300000, 'x');
    // The offset lives in a shared_ptr captured by value, so every copy of the reading function
    // advances the same position.
    auto offset = std::make_shared<size_t>(0);
    auto sourced = Transport::perform(
        post(server.baseUrl(), BodySource{made.size(),
                                          [&, offset](char* buffer, size_t size) -> Result<size_t> {
                                              // Each call copies from the offset on, so however
                                              // the transport sizes its requests the bytes sent
                                              // equal made; n drops to zero once all 300000 are
                                              // given.
                                              size_t n = std::min(size, made.size() - *offset);
                                              std::copy_n(made.data() + *offset, n, buffer);
                                              *offset += n;
                                              return n;
                                          }}),
        options());
    ASSERT_TRUE(sourced) << sourced.error();
    EXPECT_EQ(server.requests().back().body, made);
}

TEST_F(TransportTest, CallbacksStopATransferAndSayWhy) {
    LoopbackServer server(
        [](const LoopbackServer::Request&) { return Reply::unsized(std::string(200000, 'b')); });
    const Error own{"test", 7, "the source ran dry"};
    struct Case {
        const char* name;
        std::function<void(HttpRequest&, TransferOptions&)> arrange;
        Error want;
    };
    const Case cases[] = {
        {"sink says no",
         [](HttpRequest&, TransferOptions& o) {
             // Returning false from any of the three callbacks stops the transfer, and the result
             // is Cancelled.
             o.onBody = [](std::string_view) { return false; };
         },
         NetError::make(NetError::Cancelled, "")},
        {"head refused",
         [](HttpRequest&, TransferOptions& o) {
             o.onHead = [](const HttpResponse&) { return false; };
         },
         NetError::make(NetError::Cancelled, "")},
        {"progress says no",
         [](HttpRequest&, TransferOptions& o) {
             o.progress = [](const kit::TransferProgress&) { return false; };
         },
         NetError::make(NetError::Cancelled, "")},
        {"body past the limit", [](HttpRequest&, TransferOptions& o) { o.maxBodyBytes = 1000; },
         NetError::make(NetError::DataLengthExceedsMaximum, "")},
        {"source fails",
         [&](HttpRequest& r, TransferOptions&) {
             r.method = HttpRequest::Method::Post;
             // The source fails on its first call; its own error must come back whole, domain,
             // code and description alike.
             r.body = BodySource{10, [&](char*, size_t) -> Result<size_t> { return own; }};
         },
         own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = get(server.baseUrl());
        TransferOptions o = options();
        c.arrange(request, o);
        auto response = Transport::perform(std::move(request), o);
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().domain, c.want.domain);
        EXPECT_EQ(response.error().code, c.want.code);
        // Only the source case compares the whole error; the others check domain and code, as
        // their expected descriptions are empty.
        if (c.want.domain == "test") {
            EXPECT_EQ(response.error(), own);
        }
    }
}

TEST_F(TransportTest, StreamingHandsTheHeadFirstThenEveryByteAndHoldsNothing) {
    const std::string whole(500000, 'v');
    LoopbackServer server([&](const LoopbackServer::Request&) { return Reply::unsized(whole); });
    std::vector<std::string> events;
    std::string received;
    TransferOptions o = options();
    o.onHead = [&](const HttpResponse& head) {
        events.push_back("head " + std::to_string(head.status));
        EXPECT_EQ(head.expectedContentLength, -1) << "the answer does not say";
        return true;
    };
    o.onBody = [&](std::string_view bytes) {
        // An entry is added only when the event changes, so the many body chunks collapse into one
        // "body" entry after the head.
        if (events.back() != "body") events.push_back("body");
        received.append(bytes);
        return true;
    };
    auto response = Transport::perform(get(server.baseUrl() + "clip.mp4"), o);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(events, (std::vector<std::string>{"head 200", "body"}));
    EXPECT_EQ(received, whole);
    // With onBody set, the bytes go only to the callback and the response keeps none.
    EXPECT_TRUE(response->body.empty());
}

TEST_F(TransportTest, TheCancelFlagReleasesATransferThatWaitsForNothing) {
    LoopbackServer server([](const LoopbackServer::Request&) { return Reply::silent(); });
    auto flag = std::make_shared<std::atomic<bool>>(false);
    TransferOptions o = options();
    o.cancelled = flag;
    auto running = std::async(
        std::launch::async, [&] { return Transport::perform(get(server.baseUrl() + "never"), o); });
    ASSERT_TRUE(server.waitForRequests(1, 10));
    // Set only after the server holds the request, so the flag has to stop a transfer that is
    // already waiting.
    flag->store(true);
    auto response = running.get();  // bounded by "net.requestTimeout" (30 s) if the flag were lost
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().code, NetError::Cancelled);
}

TEST_F(TransportTest, RefusedAddressesFailBeforeAnythingGoesOut) {
    struct Case {
        const char* url;
        int64_t code;
    };
    // Plain http to a host other than loopback is refused, other schemes are unsupported, and text
    // that doesn't parse is a bad address.
    const Case cases[] = {
        {"http://api.example.com/x", NetError::InsecureConnectionRefused},
        {"ftp://127.0.0.1/x", NetError::UnsupportedUrl},
        {"not an address", NetError::BadUrl},
    };
    const int before = kit::NetworkActivityIndicator::shared().activityCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto response = Transport::perform(get(c.url), options());
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().code, c.code);
        EXPECT_TRUE(NetError::isRequestBuildFailure(response.error()));
    }
    // An unchanged activity count shows that no refused address ever counted as network activity.
    EXPECT_EQ(kit::NetworkActivityIndicator::shared().activityCount(), before);
}

// A redirect may only lead to https: following one to plain http would undo the loopback rule.
TEST_F(TransportTest, ARedirectToPlainHttpIsNotFollowed) {
    LoopbackServer target([](const LoopbackServer::Request&) { return Reply::answer(200, "{}"); });
    LoopbackServer server([&](const LoopbackServer::Request&) {
        auto reply = Reply::answer(302, "", "text/plain");
        reply.headers = {{"Location", target.baseUrl() + "elsewhere"}};
        return reply;
    });
    auto response = Transport::perform(get(server.baseUrl() + "moved"), options());
    ASSERT_FALSE(response);
    // The Location points to plain http, so the redirect fails as UnsupportedUrl and the target
    // never sees a request.
    EXPECT_EQ(response.error().code, NetError::UnsupportedUrl);
    EXPECT_EQ(target.requestCount(), 0u);
}

TEST_F(TransportTest, StartedTransfersFinishOnTheWorkerUnlessCancelled) {
    LoopbackServer server([](const LoopbackServer::Request& r) {
        if (r.path == "/slow") return Reply::silent();
        return Reply::answer(201, "made");
    });
    std::promise<Result<HttpResponse>> finished;
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> onCaller{true};
    Transport::start(get(server.baseUrl() + "fast"), options(), [&](Result<HttpResponse> r) {
        // The function must run on the worker, not on the thread that called start().
        onCaller = std::this_thread::get_id() == caller;
        finished.set_value(std::move(r));
    });
    auto outcome = finished.get_future().get();
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->status, 201);
    EXPECT_EQ(outcome->body, "made");
    EXPECT_FALSE(onCaller.load());

    std::atomic<bool> called{false};
    auto id = Transport::start(get(server.baseUrl() + "slow"), options(),
                               [&](Result<HttpResponse>) { called = true; });
    ASSERT_TRUE(server.waitForRequests(2, 10));
    // Cancelled while the server holds its request without answering.
    Transport::cancel(id);
    // A second transfer after the cancel finishes; the cancelled one never does.
    std::promise<void> after;
    Transport::start(get(server.baseUrl() + "fast"), options(),
                     [&](Result<HttpResponse>) { after.set_value(); });
    // The later transfer finishing gives the cancelled one's function time to run if it were going
    // to; called staying false shows it wasn't called.
    after.get_future().get();
    EXPECT_FALSE(called.load());
}

}  // namespace
