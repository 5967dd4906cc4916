/*
 * Tests the peer's store lookup, its two web pages and password sign-in by phone number. The
 * lookup answers a GET from the store_apps seeded into the peer, with resultCount and a results
 * array, and can be scripted like any path. The pages are fetched as raw bytes and searched for
 * their title.
 */
#include <gtest/gtest.h>

#include "PeerFixture.h"
#include "kit/net/HttpBytes.h"

namespace jvtest {
namespace {

using nlohmann::json;

class StoreAndPagesTest : public PeerTest {};

// An unknown id and a missing id both give an empty result list rather than an error; version
// appears only when the seeded entry has one.
TEST_F(StoreAndPagesTest, TheStoreLookupAnswersTheAppsEntry) {
    peer.seed(json::parse(R"({"store_apps": [
        {"id": "42", "version": "2.0.1", "trackViewUrl": "https://apps.example/id42"},
        {"id": "43", "trackViewUrl": "https://apps.example/id43"}]})"));
    struct Case {
        const char* name;
        json query;
        size_t results;
        bool hasVersion;
    };
    const Case cases[] = {
        {"listed", {{"id", "42"}}, 1, true},
        {"listed without a version", {{"id", "43"}}, 1, false},
        {"unknown", {{"id", "7"}}, 0, false},
        {"no id", json::object(), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = client.getBlocking("lookup", c.query);
        ASSERT_TRUE(r) << r.error();
        ASSERT_TRUE(r->answer);
        const json& answer = *r->answer;
        EXPECT_EQ(answer["resultCount"], c.results);
        ASSERT_EQ(answer["results"].size(), c.results);
        if (c.results) {
            EXPECT_EQ(answer["results"][0].contains("version"), c.hasVersion);
            if (c.hasVersion) {
                EXPECT_EQ(answer["results"][0]["version"], "2.0.1");
            }
        }
    }
    // A scripted status takes over the lookup entirely, and the client sees 503 as its error code.
    jvpeer::PeerScript down;
    down.status = 503;
    peer.script("lookup", down);
    auto failed = client.getBlocking("lookup", {{"id", "42"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, 503);
    // A store entry with only a version is refused as a seed.
    EXPECT_THROW(peer.seed(json::parse(R"({"store_apps": [{"version": "1"}]})")),
                 std::invalid_argument);
}

TEST_F(StoreAndPagesTest, TheWebPagesAreSmallHtmlPages) {
    for (const auto& [path, title] : {std::pair{"wx/share/jorv/about_us", "联系我们"},
                                      std::pair{"wx/share/jorv/use_protocol", "用户协议"}}) {
        SCOPED_TRACE(path);
        // The exact title tag tells the two pages apart.
        auto page = kit::fetchBytes(peer.baseUrl() + path, "text/html");
        ASSERT_TRUE(page) << page.error();
        EXPECT_NE(page->find(std::string("<title>") + title + "</title>"), std::string::npos);
    }
    // An unknown page under the same prefix is 404, not an empty page.
    auto missing = kit::fetchBytes(peer.baseUrl() + "wx/share/jorv/nothing", "text/html");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, 404);
}

// The phone number works as the username and resolves to the same account. A wrong password gets
// 401 as server_status inside an answer object, not as an HTTP failure.
TEST_F(StoreAndPagesTest, APasswordSignInTakesThePhoneNumberAsTheName) {
    auto token = signIn("13800138000", "correct horse");
    EXPECT_EQ(token.value("uid", ""), "u-alice");
    auto refused = post("uc/oauth2/authorize",
                        authorizeFields("pwd", {{"username", "13800138000"}, {"password", "no"}}));
    EXPECT_EQ(refused.value("server_status", 0), 401);
}

}  // namespace
}  // namespace jvtest
