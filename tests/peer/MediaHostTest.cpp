// The media hosts of the peer: byte ranges, scripted hosts without ranges, and private objects
// behind signed addresses.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <set>

#include "ContentFixture.h"
#include "kit/testing/AppTest.h"
#include "peer/MediaLibrary.h"

namespace jvtest {
namespace {

using nlohmann::json;
using Host = jvpeer::MediaLibrary::Host;

// Byte i holds the low 8 bits of i*7 + i/256, so a slice taken at a wrong offset differs from the
// expected one. For example, byte 1 is 7 and byte 256 is 1793 mod 256 = 1.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}

// Both ends are inclusive, like Content-Range, so slice(b, 990, 999) gives 10 bytes. last must be
// below b.size().
std::string slice(const std::vector<uint8_t>& bytes, size_t first, size_t last) {
    return std::string(bytes.begin() + static_cast<long>(first),
                       bytes.begin() + static_cast<long>(last) + 1);
}

// Each test starts with a 1000-byte counting body served on the primary host under one cover key,
// and a client bound to the peer's local port.
class MediaHostTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        body = counting(1000);
        peer.media().addData(Host::Primary, "cover/101_640x380.jpg", body);
        http = std::make_unique<httplib::Client>("127.0.0.1", peer.port());
    }

    // An empty range means a plain request with no Range header. The Result is empty when the
    // connection fails, which is why every caller asserts on it.
    httplib::Result get(const std::string& path, const std::string& range = "") {
        httplib::Headers headers;
        if (!range.empty()) headers.emplace("Range", range);
        return http->Get(path, headers);
    }

    // Signs the key under the private host's prefix through the private-download endpoint. The
    // status in that answer is the string "200". On failure, the check does not stop the test and
    // an empty address is returned.
    std::string signedAddress(const std::string& key) {
        json answer = call("api/utils/qiniu/get_private_down_url",
                           {{"url", "https://private.example.com/" + key}});
        EXPECT_EQ(answer.value("server_status", ""), "200") << answer.dump();
        return answer.value("url", "");
    }

    // The peer path of a signed address on the secondary host.
    static std::string peerPath(const std::string& address) {
        // Swaps the private host's prefix for the peer's /media/private/ route and keeps the key
        // and query. The address must start with that prefix, as the ones from signedAddress do.
        return "/media/private/" +
               address.substr(std::string("https://private.example.com/").size());
    }

    // The reference bytes for every slice comparison of the cover key, unless a test replaces what
    // is served.
    std::vector<uint8_t> body;
    std::unique_ptr<httplib::Client> http;
};

TEST_F(MediaHostTest, AnswersByteRanges) {
    struct Case {
        std::string range;
        int status;
        size_t first, last;        // the bytes sent, for 200 and 206
        std::string contentRange;  // "" when none is expected
    };
    const Case cases[] = {
        {"", 200, 0, 999, ""},
        {"bytes=0-99", 206, 0, 99, "bytes 0-99/1000"},
        {"bytes=100-100", 206, 100, 100, "bytes 100-100/1000"},
        {"bytes=990-", 206, 990, 999, "bytes 990-999/1000"},
        {"bytes=500-99999", 206, 500, 999, "bytes 500-999/1000"},
        {"bytes=-10", 206, 990, 999, "bytes 990-999/1000"},
        {"bytes=-5000", 206, 0, 999, "bytes 0-999/1000"},
        {"bytes=999-999", 206, 999, 999, "bytes 999-999/1000"},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=1000-2000", 416, 0, 0, "bytes */1000"},
        {"bytes=-0", 416, 0, 0, "bytes */1000"},
        {"bytes=0-1,5-6", 200, 0, 999, ""},  // several ranges: the whole body
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        auto r = get("/media/public/cover/101_640x380.jpg", c.range);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange);
        // Accept-Ranges is expected on every answer, 416 included, so it is checked before the
        // skip.
        EXPECT_EQ(r->get_header_value("Accept-Ranges"), "bytes");
        // A 416 answer's body and type are not compared, so the first and last of those rows are
        // not read.
        if (c.status == 416) continue;
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/jpeg");
        EXPECT_EQ(r->body, slice(body, c.first, c.last));
    }
    // A HEAD tells the size without the body.
    auto head = http->Head("/media/public/cover/101_640x380.jpg");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // The length still states all 1000 bytes although no body is sent.
    EXPECT_EQ(head->get_header_value("Content-Length"), "1000");
    EXPECT_TRUE(head->body.empty());
}

// A script with ignoreRange and times = 1 governs one request only. That request gets the whole
// body with 200 and neither Content-Range nor Accept-Ranges.
TEST_F(MediaHostTest, ScriptedHostIgnoresRanges) {
    jvpeer::PeerScript script;
    script.ignoreRange = true;
    script.times = 1;
    peer.script("media/public/cover/101_640x380.jpg", script);
    auto ignored = get("/media/public/cover/101_640x380.jpg", "bytes=10-19");
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->status, 200);
    EXPECT_EQ(ignored->body, slice(body, 0, 999));
    EXPECT_FALSE(ignored->has_header("Content-Range"));
    EXPECT_FALSE(ignored->has_header("Accept-Ranges"));

    // The script is used up, so the same range is now honoured with 206.
    auto honoured = get("/media/public/cover/101_640x380.jpg", "bytes=10-19");
    ASSERT_TRUE(honoured);
    EXPECT_EQ(honoured->status, 206);
    EXPECT_EQ(honoured->body, slice(body, 10, 19));
}

// Answers that end early or announce a wrong total, as a broken server or cache would send
// them: what goes out on the wire, headers and body.
TEST_F(MediaHostTest, ScriptedAnswersEndEarlyOrAnnounceAnotherTotal) {
    struct Case {
        const char* name;
        std::string range;
        jvpeer::PeerScript script;
        int status;
        std::string contentRange;
        std::string contentLength;  // "" when none goes out
        size_t first, last;         // the bytes that arrive
    };
    // noLength leaves out Content-Length, and noLengthCut also closes after 300 body bytes.
    // partCut announces a length of 50 and stops there. absurd announces a different total, and
    // unknownTotal sends * as the total.
    jvpeer::PeerScript noLength;
    noLength.withoutLength = true;
    jvpeer::PeerScript noLengthCut = noLength;
    noLengthCut.closeAfterBytes = 300;
    jvpeer::PeerScript partCut;
    partCut.partCutAfterBytes = 50;
    jvpeer::PeerScript absurd;
    // 1 << 40 is 1099511627776, the total the matching row expects in Content-Range, while the
    // bytes sent stay 900-999.
    absurd.announcedTotal = 1ull << 40;
    jvpeer::PeerScript unknownTotal;
    unknownTotal.totalUnknown = true;
    // In "a part cut, without a length", the range asked is 500-. The answer announces
    // 500-999/1000, but the connection closes after 300 bytes, so bytes 500..799 arrive. The last
    // row shows that partCut changes nothing on a request without a range.
    const Case cases[] = {
        {"whole, without a length", "", noLength, 200, "", "", 0, 999},
        {"cut, without a length", "", noLengthCut, 200, "", "", 0, 299},
        {"a part cut, without a length", "bytes=500-", noLengthCut, 206, "bytes 500-999/1000", "",
         500, 799},
        {"a part cut with its own length", "bytes=100-", partCut, 206, "bytes 100-999/1000", "50",
         100, 149},
        {"a part announcing another total", "bytes=900-", absurd, 206,
         "bytes 900-999/1099511627776", "100", 900, 999},
        {"a part of an unknown total", "bytes=900-", unknownTotal, 206, "bytes 900-999/*", "100",
         900, 999},
        {"no range: nothing of a part changes", "", partCut, 200, "", "1000", 0, 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.script("media/public/cover/101_640x380.jpg", c.script);
        auto r = get("/media/public/cover/101_640x380.jpg", c.range);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(r->get_header_value("Content-Length"), c.contentLength);
        // Without chunked encoding, an answer with no Content-Length ends only when the connection
        // closes, and that is how the cut cases shorten the body.
        EXPECT_FALSE(r->has_header("Transfer-Encoding"));
        EXPECT_EQ(r->body, slice(body, c.first, c.last));
    }
}

// A body replaced between two requests, the same length or longer, has new validators: a range
// asked "If-Range" the old ones gets the whole new body, unless the host is scripted to ignore
// If-Range; a host may also be scripted to leave a validator out.
TEST_F(MediaHostTest, AChangedBodyHasNewValidatorsAndIfRangeNamesTheVersion) {
    const std::string path = "/media/public/cover/101_640x380.jpg";
    auto first = get(path);
    ASSERT_TRUE(first);
    // These first validators are sent as If-Range in every later request, so after each change
    // they name an old version.
    const std::string etag = first->get_header_value("ETag");
    const std::string modified = first->get_header_value("Last-Modified");
    ASSERT_FALSE(etag.empty());
    // 29 characters is the length of an HTTP date in the fixed form the example shows.
    ASSERT_EQ(modified.size(), 29u) << modified;  // "Thu, 01 Jan 2026 00:00:01 GMT"
    ASSERT_TRUE(modified.ends_with(" GMT")) << modified;
    // While the body is unchanged, either validator matches and the range is honoured.
    for (const std::string& validator : {etag, modified}) {
        SCOPED_TRACE("the same body, If-Range " + validator);
        httplib::Headers headers{{"Range", "bytes=10-19"}, {"If-Range", validator}};
        auto r = http->Get(path, headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 206);
        EXPECT_EQ(r->body, slice(body, 10, 19));
    }

    struct Case {
        const char* name;
        size_t newSize;
        jvpeer::PeerScript script;
        int status;
        std::string contentRange;
        size_t first, last;  // of the new body
        bool etagSent, dateSent;
    };
    // none is an empty script. The others ignore If-Range, leave out the ETag, or leave out
    // Last-Modified.
    jvpeer::PeerScript none;
    jvpeer::PeerScript noIfRange;
    noIfRange.ignoreIfRange = true;
    jvpeer::PeerScript onlyDate;
    onlyDate.withoutEtag = true;
    jvpeer::PeerScript onlyEtag;
    onlyEtag.withoutLastModified = true;
    // An old validator normally gets 200 and the whole new body. Only noIfRange gets 206, with
    // "bytes 10-19/1500" from the 1500-byte body. Leaving one validator out does not change the
    // outcome for requests naming either old validator.
    const Case cases[] = {
        {"the same length", 1000, none, 200, "", 0, 999, true, true},
        {"longer", 1500, none, 200, "", 0, 1499, true, true},
        {"longer, If-Range ignored", 1500, noIfRange, 206, "bytes 10-19/1500", 10, 19, true, true},
        {"without an ETag", 1000, onlyDate, 200, "", 0, 999, false, true},
        {"without a date", 1000, onlyEtag, 200, "", 0, 999, true, false},
    };
    // insert(...).second is true only for a value not seen before, which proves that each
    // version's validators are new.
    std::set<std::string> etags{etag}, dates{modified};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // XOR with 0x55 + n, where n rises per case (0x55, then 0x56, and so on), makes each
        // version's content differ even at the same length.
        std::vector<uint8_t> changed = counting(c.newSize);
        for (auto& b : changed)
            b = static_cast<uint8_t>(b ^ (0x55 + n));
        ++n;
        peer.media().addData(Host::Primary, "cover/101_640x380.jpg", changed);
        // substr(1) drops the leading slash, since script keys are written without it.
        peer.script(path.substr(1), c.script);
        for (const std::string& validator : {etag, modified}) {
            SCOPED_TRACE("If-Range " + validator);
            httplib::Headers headers{{"Range", "bytes=10-19"}, {"If-Range", validator}};
            auto r = http->Get(path, headers);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, c.status);
            EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange);
            EXPECT_EQ(r->body, slice(changed, c.first, c.last));
            EXPECT_EQ(r->has_header("ETag"), c.etagSent);
            EXPECT_EQ(r->has_header("Last-Modified"), c.dateSent);
        }
        // Each version is named by validators of its own.
        peer.clearScripts();
        auto plain = get(path);
        ASSERT_TRUE(plain);
        EXPECT_TRUE(etags.insert(plain->get_header_value("ETag")).second);
        EXPECT_TRUE(dates.insert(plain->get_header_value("Last-Modified")).second);
    }
}

TEST_F(MediaHostTest, ServesFilesAsTheyAreAtEachRequestAndRefusesUnknownKeys) {
    kit::testing::TempDir dir;
    auto file = dir.path() / "a.wav";
    // The file is read at request time. While it is absent the key answers 404, and writing it
    // later is enough to serve it.
    peer.media().addFile(Host::Primary, "music/1.mp3", file);
    auto missing = get("/media/public/music/1.mp3");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);  // registered, but no file yet

    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next request.
    std::ofstream(file, std::ios::binary) << "RIFF-tune";
    auto present = get("/media/public/music/1.mp3", "bytes=0-3");
    ASSERT_TRUE(present);
    EXPECT_EQ(present->status, 206);
    EXPECT_EQ(present->body, "RIFF");
    // The type follows the key's .mp3 extension, not the file's .wav name.
    EXPECT_EQ(present->get_header_value("Content-Type"), "audio/mpeg");

    // The paths refused are an unregistered key, the bare prefix, and a path climbing out of the
    // public route.
    for (const char* path :
         {"/media/public/cover/none.jpg", "/media/public/", "/media/public/../private/x.mp4"}) {
        SCOPED_TRACE(path);
        auto r = get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404);
    }
    // A public key is not readable on the private host, signed or not.
    auto other = get("/media/private/cover/101_640x380.jpg");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 403);
}

TEST_F(MediaHostTest, MakesAMissingFileOnceOnItsFirstRequest) {
    kit::testing::TempDir dir;
    int made = 0;
    // On a request for a missing file, the maker runs. It creates the parent directories itself
    // and writes "made " followed by the call count.
    peer.media().addFile(Host::Primary, "avatar/a_small.jpg", dir.path() / "avatar" / "a.jpg",
                         [&made](const std::filesystem::path& file) {
                             ++made;
                             std::filesystem::create_directories(file.parent_path());
                             std::ofstream(file, std::ios::binary) << "made " << made;
                         });
    peer.media().addFile(
        Host::Primary, "avatar/b_small.jpg", dir.path() / "b.jpg",
        [](const std::filesystem::path&) { throw std::runtime_error("the encoder failed"); });
    // Both rounds read "made 1" and made stays 1, so the second request serves the file made on
    // the first.
    for (int round = 0; round < 2; ++round) {
        auto r = get("/media/public/avatar/a_small.jpg");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "made 1");
    }
    EXPECT_EQ(made, 1);
    // A maker that throws is expected to surface as 404.
    auto failed = get("/media/public/avatar/b_small.jpg");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
}

TEST_F(MediaHostTest, RefusesKeysThatLeaveTheLibrary) {
    // An empty key, an absolute key, and any key with a segment that is exactly "..", wherever it
    // sits, are rejected.
    for (const char* key : {"", "/etc/passwd", "..", "../x.jpg", "a/../../x.jpg", "a/.."}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(peer.media().addData(Host::Primary, key, {1}), std::invalid_argument);
    }
    // Segments that merely contain dots, such as "..b" or "c..jpg", are accepted.
    EXPECT_NO_THROW(peer.media().addData(Host::Primary, "a/..b/c..jpg", {1}));
}

TEST_F(MediaHostTest, PrivateVideosNeedAFreshSignedAddress) {
    const std::string key = "jorv_show/2026/06/a.mp4";
    auto video = counting(4096);
    peer.media().addData(Host::Secondary, key, video);
    std::string address = signedAddress(key);
    // A signed address carries token= and an e= deadline, which is altered below.
    ASSERT_NE(address.find("token="), std::string::npos);

    // One signature serves the whole object and a range, repeatedly.
    auto whole = get(peerPath(address));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(whole->body, slice(video, 0, 4095));
    auto part = get(peerPath(address), "bytes=4000-");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 4000-4095/4096");
    EXPECT_EQ(part->body, slice(video, 4000, 4095));

    // The query of another key's signed address supplies a valid signature that belongs to a
    // different object.
    std::string other = signedAddress("jorv_show/2026/06/d.mp4");
    std::string otherQuery = other.substr(other.find('?'));
    std::string query = address.substr(address.find('?'));
    std::string forged = address;
    // Replaces the first digit after "e=" with '9', which changes the deadline while keeping the
    // old token.
    forged.replace(forged.find("e=") + 2, 1, "9");
    struct Case {
        std::string name, path;
    };
    // Every refused path keeps the real key. They carry no query, the deadline cut before
    // "&token=", another object's query, or the altered deadline.
    const Case refused[] = {
        {"unsigned", "/media/private/" + key},
        {"deadline only", "/media/private/" + key + query.substr(0, query.find("&token="))},
        {"another object's signature", "/media/private/" + key + otherQuery},
        {"changed deadline", peerPath(forged)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto r = get(c.path, "bytes=0-9");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
        // A refused request must not carry the requested bytes in its body.
        EXPECT_NE(r->body, slice(video, 0, 9));
    }

    peer.clock().advance(3600);  // the address's lifetime
    auto expired = get(peerPath(address));
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 403);
    // After exactly 3600 seconds the old address is refused, while an address signed against the
    // advanced clock works.
    auto renewed = get(peerPath(signedAddress(key)));
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->status, 200);
}

}  // namespace
}  // namespace jvtest
