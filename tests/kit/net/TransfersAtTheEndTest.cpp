/*
 * Checks what ending the process services does to network transfers still waiting on a server that
 * never answers. The fixture sets a 20 second stall timeout and a loopback server whose /stalled
 * path stays silent. The first case starts callback and blocking transfers, cancels one of them,
 * ends the services, and checks the outcomes; it then checks that later transfers fail without
 * reaching the server and that restart() lets them go out again. The second ends the work in
 * flight of an HttpClient post and checks that its completion runs on the main thread with a
 * cancellation.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "kit/base/ProcessExit.h"
#include "kit/base/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpEngine.h"
#include "kit/net/NetError.h"
#include "kit/net/Transport.h"
#include "kit/runtime/MainThread.h"
#include "kit/runtime/WorkInFlight.h"
#include "kit/testing/AppTest.h"

namespace {

using jvtest::LoopbackServer;
using kit::HttpRequest;
using kit::HttpResponse;
using kit::NetError;
using kit::Result;
using kit::TransferOptions;
using kit::Transport;
using Reply = LoopbackServer::Reply;

class TransfersAtTheEndTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Long enough that only the end, never a limit of their own, stops the transfers
        // below; short enough that a transfer the end missed fails the test instead of hanging.
        kit::Settings::shared().set("net.stallTimeout", "20");
    }
    static HttpRequest get(const std::string& url) {
        HttpRequest request;
        request.url = url;
        return request;
    }
    static TransferOptions waiting() {
        // The deadline kind and its limit come from the settings, so the 20 second
        // net.stallTimeout set above is the only limit these transfers have.
        return TransferOptions::fromSettings(TransferOptions::Deadline::Stall);
    }
    static void expectCancelled(const Result<HttpResponse>& outcome) {
        // The streamed message reads outcome->status only when the assertion fails, that is only
        // when there is a response to read.
        ASSERT_FALSE(outcome) << "status " << outcome->status;
        EXPECT_EQ(outcome.error().domain, NetError::kDomain);
        EXPECT_EQ(outcome.error().code, NetError::Cancelled) << outcome.error();
    }

    // "/stalled" never answers; anything else answers at once.
    LoopbackServer server{[](const LoopbackServer::Request& r) {
        return r.path == "/stalled" ? Reply::silent() : Reply::answer(200, "{}");
    }};
};

TEST_F(TransfersAtTheEndTest, TheEndFinishesEveryTransferInFlightAsCancelledAndSendsNothingNew) {
    std::mutex mutex;
    std::vector<Result<HttpResponse>> finished;
    auto record = [&](Result<HttpResponse> outcome) {
        std::lock_guard lock(mutex);
        finished.push_back(std::move(outcome));
    };
    // Two transfers reporting through a function plus one blocking call on another thread, so the
    // end has to finish both kinds.
    Transport::start(get(server.baseUrl() + "stalled"), waiting(), record);
    Transport::start(get(server.baseUrl() + "stalled"), waiting(), record);
    auto blocking = std::async(std::launch::async, [&] {
        return Transport::perform(get(server.baseUrl() + "stalled"), waiting());
    });
    std::atomic<bool> givenUpHeard{false};
    // Waiting until the server holds all three requests makes sure they are in flight, not still
    // queued, when the end comes.
    ASSERT_TRUE(server.waitForRequests(3, 10));
    const auto givenUp = Transport::start(get(server.baseUrl() + "stalled"), waiting(),
                                          [&](Result<HttpResponse>) { givenUpHeard = true; });
    ASSERT_TRUE(server.waitForRequests(4, 10));
    // Cancelled by its caller before the end: its function must be called neither now nor by the
    // end.
    Transport::cancel(givenUp);

    kit::endProcessServices();
    {
        // Each function was called before the end returned, none dropped.
        std::lock_guard lock(mutex);
        // Exactly two outcomes: the function of the transfer cancelled above is not among them.
        ASSERT_EQ(finished.size(), 2u);
        for (const auto& outcome : finished)
            expectCancelled(outcome);
    }
    const auto started = std::chrono::steady_clock::now();
    expectCancelled(blocking.get());
    // The blocking call must return because of the end, well before the 20 second stall limit
    // would have released it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_FALSE(givenUpHeard.load()) << "a transfer its caller cancelled is not heard from";
    EXPECT_EQ(kit::HttpEngine::shared().activeCount(), 0u);

    // Until the process starts over, whatever is started finishes at once without going out.
    std::promise<Result<HttpResponse>> late;
    // After the end, a new transfer completes with Cancelled without contacting the server.
    Transport::start(get(server.baseUrl() + "answer"), waiting(),
                     [&](Result<HttpResponse> outcome) { late.set_value(std::move(outcome)); });
    expectCancelled(late.get_future().get());
    expectCancelled(Transport::perform(get(server.baseUrl() + "answer"), waiting()));
    // Still the four requests made before the end, so neither late transfer went out.
    EXPECT_EQ(server.requestCount(), 4u);

    // A test's next case is a new process as far as the transfers know.
    restart();
    auto again = Transport::perform(get(server.baseUrl() + "answer"), waiting());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->status, 200);
}

TEST_F(TransfersAtTheEndTest, TheApplicationsEndHandsEachCompletionItsCancellationOnTheMainLoop) {
    kit::HttpClient client({.baseUrl = server.baseUrl()});
    struct Heard {
        bool called = false;
        bool onMain = false;
        std::optional<kit::Error> error;
    };
    auto heard = std::make_shared<Heard>();
    client.post("stalled", nlohmann::json::object(),
                [heard](std::optional<nlohmann::json>, std::optional<kit::Error> e) {
                    heard->called = true;
                    heard->onMain = kit::isMainThread();
                    heard->error = std::move(e);
                });
    ASSERT_TRUE(server.waitForRequests(1, 10));

    // endWorkInFlight must report true, and by the time it returns the completion has already run
    // on the main thread.
    EXPECT_TRUE(kit::endWorkInFlight());
    ASSERT_TRUE(heard->called);
    EXPECT_TRUE(heard->onMain);
    ASSERT_TRUE(heard->error);
    EXPECT_EQ(heard->error->code, NetError::Cancelled) << *heard->error;
    // No pending tasks means the cancellation was delivered, not merely posted for later.
    EXPECT_EQ(loop().pendingTaskCount(), 0u) << "nothing owed is left on the loop";
}

}  // namespace
