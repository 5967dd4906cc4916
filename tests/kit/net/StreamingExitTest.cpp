#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "kit/base/ProcessExit.h"
#include "kit/net/StreamingConnection.h"
#include "kit/testing/AppTest.h"

using namespace std::chrono_literals;

namespace {

using jvtest::LoopbackServer;
using kit::StreamingConnection;
using Reply = LoopbackServer::Reply;

class StreamingExitTest : public kit::testing::AppTest {};

struct Listener : StreamingConnection::Delegate {
    int responses = 0;
    std::string body;
    bool finished = false;
    std::optional<kit::Error> error;
    void connectionDidReceiveResponse(StreamingConnection&,
                                      const StreamingConnection::Response&) override {
        ++responses;
    }
    void connectionDidReceiveData(StreamingConnection&, const std::string& d) override {
        body += d;
    }
    void connectionDidFinishLoading(StreamingConnection&) override { finished = true; }
    void connectionDidFailWithError(StreamingConnection&, const kit::Error& e) override {
        error = e;
    }
    bool heardNothing() const { return responses == 0 && body.empty() && !finished && !error; }
};

// What a service made before the streams (the settings and the loop they use) found when its
// own stop ran. Static: registrations last for the process.
std::vector<size_t>& threadsSeenByEarlierService() {
    static std::vector<size_t> seen;
    return seen;
}

TEST_F(StreamingExitTest, TheEndCancelsAndJoinsTransfersBeforeWhatWasMadeBeforeThem) {
    // Earlier cases of this process may have streamed already; an end lets everything start over,
    // so the service below is made before the streams, as in a fresh process.
    kit::endProcessServices();
    kit::registerProcessExit([] {
        threadsSeenByEarlierService().push_back(StreamingConnection::transferThreadCount());
    });
    // "/stalled" never answers; the transfers wait on it until they are stopped.
    LoopbackServer server([](const LoopbackServer::Request& r) {
        return r.path == "/stalled" ? Reply::silent() : Reply::answer(200, "{\"ok\":true}");
    });

    struct Round {
        const char* name;
        int stalled;       // transfers still waiting at the end
        bool oneAnswered;  // plus one that finished before it
    };
    const Round rounds[] = {
        {"two transfers waiting on their answers", 2, false},
        // After an end the streams start over, and the next end stops them in order again.
        {"after an end, one finished and one waiting", 1, true},
    };
    size_t requests = 0;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        threadsSeenByEarlierService().clear();
        if (round.oneAnswered) {
            auto done = std::make_shared<Listener>();
            auto connection = StreamingConnection::create({server.baseUrl() + "ok", {}, 30s}, done);
            connection->start();
            ASSERT_TRUE(runUntil([&] { return done->finished || done->error; }));
            EXPECT_FALSE(done->error);
            EXPECT_EQ(done->body, "{\"ok\":true}");
            ++requests;
        }
        std::vector<std::shared_ptr<Listener>> recorders;
        std::vector<std::shared_ptr<StreamingConnection>> connections;
        for (int i = 0; i < round.stalled; ++i) {
            recorders.push_back(std::make_shared<Listener>());
            connections.push_back(StreamingConnection::create(
                {server.baseUrl() + "stalled", {}, 30s}, recorders.back()));
            connections.back()->start();
        }
        requests += round.stalled;
        ASSERT_TRUE(server.waitForRequests(requests, 10));
        EXPECT_GE(StreamingConnection::transferThreadCount(), static_cast<size_t>(round.stalled));

        kit::endProcessServices();
        // Joined, not only told to stop, and before the earlier service's stop ran.
        EXPECT_EQ(StreamingConnection::transferThreadCount(), 0u);
        EXPECT_EQ(threadsSeenByEarlierService(), std::vector<size_t>{0});
        // Nothing more reaches the delegates, neither an answer nor the idle timeout.
        advance(60s);
        runUntilIdle();
        for (size_t i = 0; i < connections.size(); ++i) {
            EXPECT_TRUE(connections[i]->isCancelled());
            EXPECT_TRUE(recorders[i]->heardNothing());
        }
    }
}

}  // namespace
