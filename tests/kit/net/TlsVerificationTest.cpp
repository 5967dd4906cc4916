/*
 * Checks that the https client verifies both the server's certificate and that it names the host
 * asked for. Each case starts a fresh TlsServer, clears the settings, sets the server's
 * certificate as net.caFile when the case trusts it, and posts to 127.0.0.1. The post must then
 * fail with ServerCertificateUntrusted or return the server's JSON.
 */
#include <string>

#include "TlsServer.h"
#include "kit/base/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/net/NetError.h"
#include "kit/testing/AppTest.h"

namespace {

using jvtest::TlsServer;
using kit::HttpClient;
using kit::NetError;

class TlsVerificationTest : public kit::testing::AppTest {};

TEST_F(TlsVerificationTest, ThePeerCertificateAndTheHostNameAreBothChecked) {
    kit::testing::TempDir dir;
    struct Case {
        const char* name;
        std::string certifiedName;
        bool trusted;
        std::optional<int64_t> errorCode;
    };
    const Case cases[] = {
        {"unknown authority", "127.0.0.1", false, NetError::ServerCertificateUntrusted},
        {"trusted but for another host", "jorvista.test", true,
         NetError::ServerCertificateUntrusted},
        {"trusted and for this host", "127.0.0.1", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsServer server(c.certifiedName, dir.path());
        // Clearing first keeps a CA file set by an earlier case from trusting this case's server.
        kit::Settings::shared().clear();
        if (c.trusted) kit::Settings::shared().set("net.caFile", server.certificateFile());
        HttpClient client({"https://127.0.0.1:" + std::to_string(server.port()) + "/", false});
        auto r = client.postBlocking("uc/oauth2/access_token", {{"a", 1}});
        if (c.errorCode) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().code, *c.errorCode) << r.error().description;
        } else {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->answer, nlohmann::json({{"ok", true}}));
        }
    }
}

}  // namespace
