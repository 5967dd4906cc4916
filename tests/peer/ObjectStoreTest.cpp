/*
 * Tests the peer's object store. Upload tokens must be bound to a bucket, key and deadline, and
 * any change to the token breaks it. Private download addresses must be signed only for keys on
 * the secondary host. A peer with no seed must serve both media hosts under its own base URL, and
 * malformed seed content must be refused with a reason that names the offending part. Tokens and
 * addresses are checked through the API and also directly, with verifyUploadToken and
 * verifyPrivateUrl at an explicit time.
 */
#include "ContentFixture.h"
#include "peer/Wire.h"

namespace {

using jvtest::ContentTest;
using nlohmann::json;
using Who = ContentTest::Who;

class ObjectStoreTest : public ContentTest {};

TEST_F(ObjectStoreTest, AnUploadTokenIsBoundToItsBucketKeyAndDeadline) {
    // now is read before the request, and the clock is not advanced in between, so the expected
    // deadline of floor(now) + 3600 matches the issued token.
    const double now = peer.clock().now();
    json answer = call("api/utils/qiniu/get_upload_token",
                       {{"key", "jorv_show/2026/06/abc.mp4"}, {"type", 1}});
    ASSERT_EQ(answer["server_status"], "200") << answer.dump();
    const std::string token = answer["uptoken"].get<std::string>();
    auto grant = peer.objectStore().verifyUploadToken(token, now);
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->bucket, 1);
    EXPECT_EQ(grant->key, "jorv_show/2026/06/abc.mp4");
    EXPECT_EQ(grant->deadline, std::floor(now) + 3600);
    EXPECT_FALSE(peer.objectStore().verifyUploadToken(token, now + 3600));

    auto avatar = peer.objectStore().verifyUploadToken(
        call("api/utils/qiniu/get_upload_token",
             {{"key", "avatar/u_large.jpg"}, {"type", "2"}})["uptoken"],
        now);
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->bucket, 2);

    // Any change to the policy or the signature breaks the token.
    size_t lastColon = token.rfind(':');
    json policy = json::parse(*jvpeer::wire::base64UrlDecode(token.substr(lastColon + 1)));
    EXPECT_EQ(policy["scope"], "jorvista-private:jorv_show/2026/06/abc.mp4");
    json widened = policy;
    widened["scope"] = "jorvista-private:jorv_show/2026/06/other.mp4";
    const std::string forgedPolicy =
        token.substr(0, lastColon + 1) + jvpeer::wire::base64Url(widened.dump());
    std::string flipped = token;
    // Flips the lowest bit of the character three places after the first colon.
    flipped[token.find(':') + 3] ^= 1;
    // The variants refused are the widened policy under the old signature, the flipped character,
    // the policy under a different prefix, an extra leading character, and an empty token.
    for (const std::string& forged :
         {forgedPolicy, flipped, std::string("jorvista-peer::") + token.substr(lastColon + 1),
          std::string("x") + token, std::string("")}) {
        SCOPED_TRACE(forged);
        EXPECT_FALSE(peer.objectStore().verifyUploadToken(forged, now));
    }

    struct Case {
        const char* name;
        json fields;
    };
    // Each refused request expects 400 and no uptoken: no key, bucket 3, no bucket, and a key that
    // climbs with "..".
    const Case refused[] = {
        {"no key", {{"type", 1}}},
        {"unknown bucket", {{"key", "a.mp4"}, {"type", 3}}},
        {"no bucket", {{"key", "a.mp4"}}},
        {"climbing key", {{"key", "../etc/passwd"}, {"type", 1}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        json r = call("api/utils/qiniu/get_upload_token", c.fields);
        EXPECT_EQ(r["server_status"], "400");
        EXPECT_FALSE(r.contains("uptoken"));
    }
}

TEST_F(ObjectStoreTest, OnlyAddressesOnTheSecondaryMediaHostAreSigned) {
    const double now = peer.clock().now();
    const std::string address = "https://private.example.com/jorv_show/2026/06/a.mp4";
    json answer = call("api/utils/qiniu/get_private_down_url", {{"url", address}}, Who::Client);
    ASSERT_EQ(answer["server_status"], "200") << answer.dump();
    const std::string signedUrl = answer["url"].get<std::string>();
    // rfind at position 0 is a prefix test: the signed address is the requested one followed by
    // "?e=".
    EXPECT_EQ(signedUrl.rfind(address + "?e=", 0), 0u) << signedUrl;
    EXPECT_TRUE(peer.objectStore().verifyPrivateUrl(signedUrl, now));
    EXPECT_FALSE(peer.objectStore().verifyPrivateUrl(signedUrl, now + 3600));
    std::string otherKey = signedUrl;
    // The same query on another key fails, so the signature covers the key.
    otherKey.replace(otherKey.find("a.mp4"), 5, "b.mp4");
    EXPECT_FALSE(peer.objectStore().verifyPrivateUrl(otherKey, now));

    // The addresses refused are another host, a host name that only begins like the private host,
    // the private address inside another address's query, no key, a climbing key, plain http, and
    // the empty string.
    for (const char* refused :
         {"https://media.example.com/jorv_show/2026/06/a.mp4",
          "https://private.example.com.evil.net/a.mp4",
          "https://evil.net/?https://private.example.com/a.mp4", "https://private.example.com/",
          "https://private.example.com/../x", "http://private.example.com/a.mp4", ""}) {
        SCOPED_TRACE(refused);
        json r = call("api/utils/qiniu/get_private_down_url", {{"url", refused}});
        EXPECT_EQ(r["server_status"], "400");
        EXPECT_FALSE(r.contains("url"));
    }
}

TEST(ObjectStoreHosts, APeerWithoutSeededHostsServesAsBothMediaHosts) {
    // Without a fixture, this test starts and stops the peer itself. Both hosts are derived from
    // its base URL.
    jvpeer::Peer peer;
    peer.start();
    EXPECT_EQ(peer.objectStore().primaryHost(), peer.baseUrl() + "media/public/");
    EXPECT_EQ(peer.objectStore().secondaryHost(), peer.baseUrl() + "media/private/");
    peer.stop();
}

// Each case seeds a fresh peer with one user u, then seeds the malformed content, which must throw
// invalid_argument with a message containing the given word. Accepting the seed counts as a
// failure. Some cases are wrong types only, such as an id given as text or avinfo given as a
// string.
TEST(ContentSeed, MalformedContentIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        const char* seed;
        const char* mentions;
    };
    const Case cases[] = {
        {"show without id", R"({"shows":[{"uid":"u"}]})", "show_id"},
        {"show of an unknown user", R"({"shows":[{"show_id":1,"uid":"ghost"}]})", "ghost"},
        {"show in an unknown area", R"({"shows":[{"show_id":1,"uid":"u","scenic_id":5}]})",
         "scenic"},
        {"avinfo as text", R"({"shows":[{"show_id":1,"uid":"u","avinfo":"{}"}]})", "avinfo"},
        {"id as text", R"({"shows":[{"show_id":"1","uid":"u"}]})", "show_id"},
        {"travel through an unknown show",
         R"({"travels":[{"travels_id":1,"uid":"u","stops":[{"show_id":5}]}]})", "unknown show"},
        {"comment outside any thread",
         R"({"comments":[{"cmnt_id":1,"cmnt_link_id":5,"uid":"u","comment":"x"}]})", "thread"},
        {"object without bucket", R"({"objects":[{"key":"k"}]})", "bucket"},
        {"music without name", R"({"bk_music":[{"bk_id":1,"bk_url":"m.mp3"}]})", "bk_name"},
        {"follow of nobody", R"({"follows":[{"follower":"u","followed":"ghost"}]})", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jvpeer::Peer peer;
        // User u exists first, so each refusal comes from the case's own content and not from a
        // missing user.
        peer.seed(json::parse(R"({"users":[{"uid":"u","id":1}]})"));
        try {
            peer.seed(json::parse(c.seed));
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

}  // namespace
