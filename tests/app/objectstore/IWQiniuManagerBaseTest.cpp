/*
 * Tests IWQiniuManager's single-call operations against the peer. It covers getUID's three-part
 * shape, the request getUpToken sends and the errors it reports, and how getDownUrl and
 * getVideoUrl build addresses. Those addresses come from the public bucket locally, from the
 * private bucket through server signing, or from a cached file. Each test drives the manager
 * through the ObjectStoreTest fixture and checks what the peer received or stored.
 */
#include <fstream>
#include <regex>

#include "ObjectStoreFixture.h"
#include "account/IWUC.h"
#include "objectstore/IWQiniuManager.h"
#include "storage/IWCryptoUtils.h"
#include "storage/IWResourceCache.h"

using namespace std::chrono_literals;

namespace {

using namespace jvtest;
using nlohmann::json;

TEST_F(ObjectStoreTest, GetUIDIsTheAccountDigestThenTimeThenARandomPart) {
    signInAlice();
    auto& account = IWUC::sharedInstance();
    // The expected prefix is the md5 of the uid followed by the access token text, written as 32
    // hex characters.
    const std::string digest =
        IWCryptoUtils::md5String(*account.user()->uid + *account.accessToken()->accessToken);
    // Digest, then lazily matched time digits, then an optional minus and digits. The time part is
    // pinned below by its length, not by this pattern.
    const std::regex shape("([0-9a-f]{32})([0-9]+?)(-?[0-9]+)");

    const std::string first = manager().getUID();
    const std::string second = manager().getUID();
    EXPECT_NE(first, second);
    const std::string time = "178150320000000";  // the fixture's clock, in units of 10 µs
    for (const auto& uid : {first, second}) {
        SCOPED_TRACE(uid);
        EXPECT_TRUE(std::regex_match(uid, shape));
        EXPECT_EQ(uid.substr(0, 32), digest);
        EXPECT_EQ(uid.substr(32, time.size()), time);
        // The random part must fit a signed 32-bit value and print back identically, so it has no
        // leading zeros and no plus sign.
        std::string random = uid.substr(32 + time.size());
        ASSERT_FALSE(random.empty());
        long long value = std::stoll(random);
        EXPECT_GE(value, INT32_MIN);
        EXPECT_LE(value, INT32_MAX);
        EXPECT_EQ(std::to_string(value), random) << "printed as a plain signed decimal";
    }

    // A fraction of a second shows in the time part, rounded to whole units.
    advance(1.234567s);
    // 1.234567 s is 123456.7 units of 10 µs, which rounds to 123457. So the time part changes from
    // 178150320000000 to 178150320123457.
    EXPECT_EQ(manager().getUID().substr(32, time.size()), "178150320123457");

    // Random parts spread over the whole signed range, negatives included.
    bool sawNegative = false;
    // Stops at the first negative. If signs were evenly spread, 64 non-negative draws in a row
    // would have a chance of 2^-64.
    for (int i = 0; i < 64 && !sawNegative; ++i)
        sawNegative = manager().getUID().substr(32 + time.size())[0] == '-';
    EXPECT_TRUE(sawNegative);
}

TEST_F(ObjectStoreTest, GetUIDSignedOutUsesEmptyTexts) {
    // The account holds a client token then; it names nobody, so it is not digested either.
    const std::string uid = manager().getUID();
    // The md5 of an empty string still gives a 32-character prefix.
    EXPECT_EQ(uid.substr(0, 32), IWCryptoUtils::md5String(std::string()));
    // Longer than the digest plus the 15-digit time part, so a random part follows.
    EXPECT_GT(uid.size(), 32u + 15u);
}

// Shared between the completion and the test, so the result outlives the call.
struct TokenOutcome {
    int calls = 0;
    std::optional<std::string> token;
    std::optional<kit::Error> error;
};

TEST_F(ObjectStoreTest, GetUpTokenAsksForTheKeyAndBucketAndRefusesEmptyTokens) {
    signInAlice();
    auto outcome = std::make_shared<TokenOutcome>();
    auto record = [outcome](std::optional<std::string> token, std::optional<kit::Error> error) {
        ++outcome->calls;
        outcome->token = std::move(token);
        outcome->error = std::move(error);
    };
    manager().getUpToken(2, "avatar/x_large.jpg", record);
    ASSERT_TRUE(runUntil([&] { return outcome->calls == 1; }));
    ASSERT_TRUE(outcome->token) << outcome->error.value_or(kit::Error{});
    // The peer checks the token at its current time, so the token must be valid now and name the
    // bucket and key that were asked for.
    auto grant = peer.objectStore().verifyUploadToken(*outcome->token, peer.clock().now());
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->bucket, 2);
    EXPECT_EQ(grant->key, "avatar/x_large.jpg");
    auto sent = peer.requestsTo(kTokenPath).back().fields;
    EXPECT_EQ(sent["key"], "avatar/x_large.jpg");
    // The bucket type is sent as the decimal text of the number.
    EXPECT_EQ(sent["type"], "2");

    struct Case {
        const char* name;
        jvpeer::PeerScript script;
        int64_t code;
    };
    jvpeer::PeerScript refused;
    refused.fields = {{"server_status", "403"}, {"server_error", "无权上传"}};
    jvpeer::PeerScript empty;
    empty.fields = {{"uptoken", ""}};
    jvpeer::PeerScript missing;
    missing.fields = {{"uptoken", nullptr}};
    // A server refusal passes its own status through as the code. An empty or null token is turned
    // into code 500.
    const Case cases[] = {
        {"refused by the server", refused, 403},
        {"empty token", empty, 500},
        {"missing token", missing, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.script(kTokenPath, c.script);
        *outcome = {};
        manager().getUpToken(1, "jorv_show/2026/06/a.mp4", record);
        ASSERT_TRUE(runUntil([&] { return outcome->calls == 1; }));
        // The idle run afterwards lets a second completion call show up in the count.
        runUntilIdle();
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_FALSE(outcome->token);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->domain, "cn.jorvista");
        EXPECT_EQ(outcome->error->code, c.code);
        EXPECT_FALSE(outcome->error->description.empty());
    }
}

TEST_F(ObjectStoreTest, GetDownUrlOfThePublicBucketNeedsNoServer) {
    peer.clearRequests();
    auto url = manager().getDownUrl(2, "avatar/abc_large.jpg");
    ASSERT_TRUE(url);
    // A public-bucket address is the primary host plus the key, built without any request.
    EXPECT_EQ(url->absoluteString(), peer.objectStore().primaryHost() + "avatar/abc_large.jpg");
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(ObjectStoreTest, GetDownUrlOfThePrivateBucketIsSignedByTheServer) {
    const std::vector<uint8_t> clip = {0, 0, 0, 24, 'f', 't', 'y', 'p', 1, 2, 3};
    // The clip is stored only on the secondary host, which serves signed addresses.
    peer.media().addData(jvpeer::MediaLibrary::Host::Secondary, "jorv_show/2026/06/s.mp4", clip);
    auto url = manager().getDownUrl(1, "jorv_show/2026/06/s.mp4");
    ASSERT_TRUE(url);
    const std::string plain = peer.objectStore().secondaryHost() + "jorv_show/2026/06/s.mp4";
    // The server is asked to sign the plain secondary-host address. The signed address starts with
    // that address followed by ?e=.
    EXPECT_EQ(peer.requestsTo(kSignPath).back().fields["url"], plain);
    EXPECT_EQ(url->absoluteString().rfind(plain + "?e=", 0), 0u) << *url;
    EXPECT_EQ(download(url->absoluteString()), clip);
    EXPECT_FALSE(download(plain)) << "the private host refuses unsigned addresses";

    jvpeer::PeerScript refused;
    refused.fields = {{"server_status", "400"}, {"server_error", "只能签发私有空间的地址"}};
    peer.script(kSignPath, refused);
    // Both a refusal and a non-JSON 502 answer give no address.
    EXPECT_FALSE(manager().getDownUrl(1, "jorv_show/2026/06/s.mp4"));
    jvpeer::PeerScript broken;
    broken.body = "<html>busy</html>";
    broken.status = 502;
    peer.script(kSignPath, broken);
    EXPECT_FALSE(manager().getDownUrl(1, "jorv_show/2026/06/s.mp4"));
}

TEST_F(ObjectStoreTest, GetVideoUrlPrefersTheCachedFile) {
    const std::string key = "jorv_show/2026/06/cached.mp4";
    auto address = kit::Url::parse(peer.objectStore().secondaryHost() + key);
    ASSERT_TRUE(address);
    // A file at the cache path of the secondary-host address makes getVideoUrl return that file
    // without asking the server.
    auto file = IWResourceCache::getCacheFile(*address);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "cached bytes";
    peer.clearRequests();

    auto url = manager().getVideoUrl(key);
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isFileUrl());
    EXPECT_EQ(url->path(), file.string());
    EXPECT_TRUE(peer.requests().empty());

    // A key the cache lacks is signed by the server.
    auto remote = manager().getVideoUrl(std::string("jorv_show/2026/06/other.mp4"));
    ASSERT_TRUE(remote);
    EXPECT_FALSE(remote->isFileUrl());
    EXPECT_EQ(peer.requestsTo(kSignPath).size(), 1u);

    // No key, no address, and nothing asked.
    peer.clearRequests();
    // An absent key and an empty key both give no address.
    EXPECT_FALSE(manager().getVideoUrl(std::nullopt));
    EXPECT_FALSE(manager().getVideoUrl(std::string()));
    EXPECT_TRUE(peer.requests().empty());
}

}  // namespace
