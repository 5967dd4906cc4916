/*
 * Checks that both streaming paths, HttpReadStream and StreamingConnection, refuse a TLS server
 * whose certificate is from an unknown authority or names another host, with
 * ServerCertificateUntrusted, and accept one that is trusted and names 127.0.0.1. Each case gets
 * its own TlsServer issuing the certificate in a temporary directory; trust comes only from
 * pointing net.caFile at that server's certificate file.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "TlsServer.h"
#include "kit/base/Settings.h"
#include "kit/net/HttpReadStream.h"
#include "kit/net/NetError.h"
#include "kit/net/StreamingConnection.h"
#include "kit/testing/AppTest.h"

using namespace std::chrono_literals;

namespace {

using jvtest::TlsServer;
using kit::NetError;

class StreamTlsTest : public kit::testing::AppTest {};

// Keeps what the delegate callbacks report; ended is set by either a finish or a failure, which is
// what the test waits on.
struct Recorder : kit::StreamingConnection::Delegate {
    long status = 0;
    std::string body;
    std::optional<kit::Error> error;
    bool ended = false;
    void connectionDidReceiveResponse(kit::StreamingConnection&,
                                      const kit::StreamingConnection::Response& r) override {
        status = r.statusCode;
    }
    void connectionDidReceiveData(kit::StreamingConnection&, const std::string& d) override {
        body += d;
    }
    void connectionDidFinishLoading(kit::StreamingConnection&) override { ended = true; }
    void connectionDidFailWithError(kit::StreamingConnection&, const kit::Error& e) override {
        error = e;
        ended = true;
    }
};

// Both streaming transfers check the certificate chain and the host name, as the client does.
TEST_F(StreamTlsTest, StreamsCheckThePeerCertificateAndTheHostName) {
    kit::testing::TempDir dir;
    struct Case {
        const char* name;
        std::string certifiedName;
        bool trusted;
        bool refused;
    };
    const Case cases[] = {
        {"unknown authority", "127.0.0.1", false, true},
        {"trusted but for another host", "jorvista.test", true, true},
        {"trusted and for this host", "127.0.0.1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsServer server(c.certifiedName, dir.path());
        // Cleared per case so a net.caFile from an earlier trusted case cannot carry over into an
        // untrusted one.
        kit::Settings::shared().clear();
        if (c.trusted) kit::Settings::shared().set("net.caFile", server.certificateFile());
        std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/music.mp3";

        kit::HttpReadStream stream(url, {});
        std::atomic<bool> done{false};
        stream.setEventHandler([&](kit::HttpReadStream::Event e) {
            if (e == kit::HttpReadStream::Event::endEncountered ||
                e == kit::HttpReadStream::Event::errorOccurred)
                done = true;
        });
        // The stream is run to its end or error before the connection starts, so the two transfers
        // never overlap.
        ASSERT_TRUE(stream.open());
        ASSERT_TRUE(runUntil([&] { return done.load(); }));
        auto recorder = std::make_shared<Recorder>();
        auto connection = kit::StreamingConnection::create({url, {}, 30s}, recorder);
        connection->start();
        ASSERT_TRUE(runUntil([&] { return recorder->ended; }));
        if (c.refused) {
            ASSERT_TRUE(stream.error());
            EXPECT_EQ(stream.error()->code, NetError::ServerCertificateUntrusted);
            ASSERT_TRUE(recorder->error);
            EXPECT_EQ(recorder->error->code, NetError::ServerCertificateUntrusted);
        } else {
            EXPECT_FALSE(stream.error());
            ASSERT_TRUE(stream.responseHeader());
            EXPECT_EQ(stream.responseHeader()->statusCode, 200);
            EXPECT_FALSE(recorder->error);
            EXPECT_EQ(recorder->status, 200);
            // The body must arrive whole, assembled from every data callback.
            EXPECT_EQ(recorder->body, "{\"ok\":true}");
        }
    }
}

}  // namespace
