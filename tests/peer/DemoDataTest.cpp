// The demo content on a started peer: the recommended pages, the media it serves and the
// reuse of the media folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "kit/base/Url.h"
#include "kit/image/JpegCodec.h"
#include "kit/media/FrameGrabber.h"
#include "kit/net/HttpClient.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "peer/demo/DemoData.h"
#include "peer/demo/DemoMedia.h"

namespace jvtest {
namespace {

using nlohmann::json;

// These credentials go into `options().clients` for every peer the suite starts. Both the
// client-credentials and the authorization-code exchanges send them.
constexpr const char* kClientId = "5f2b9c0e7a4d4e1b8c3f6a9d2e7b0c41";
constexpr const char* kSecret = "8d048518dc56cbbcf6edc910d9a530c454e36bcd";
// Passed as `options().now`, so the generated creation times depend on this fixed instant and not
// on the wall clock. The recommend test compares against a cut-off just after it.
constexpr double kNow = 1781503200;  // 2026-06-15 06:00 UTC

// Each test runs against its own peer, started from `options()` over the suite's shared media
// folder. `connect` then points `client` at that peer.
class DemoDataTest : public kit::testing::AppTest {
protected:
    // One media folder for the suite, with tiny clips; every test starts its own peer over it,
    // which reuses what earlier tests made.
    static void SetUpTestSuite() { media = new kit::testing::TempDir(); }
    // Runs once after every test in the suite, so the folder outlives each test's peer and what
    // one test generated is still there for the next.
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // The small clip size (64x48, two frames at two per second) keeps media generation quick, and
    // tests compare decoded movies against these numbers. Each call returns identical options, so
    // restarting with `options()` reproduces the same seed, which the reuse test relies on.
    static jvpeer::DemoData::Options options() {
        jvpeer::DemoData::Options o;
        o.mediaFolder = media->path() / "demo";
        o.clipWidth = 64;
        o.clipHeight = 48;
        o.clipFrames = 2;
        o.framesPerSecond = 2;
        o.now = kNow;
        o.clients = {{kClientId, kSecret}};
        return o;
    }

    void SetUp() override {
        AppTest::SetUp();
        // The peer must be started before `connect`, because `connect` reads its base URL.
        peer = jvpeer::DemoData::start(options());
        connect();
    }

    // A client of the current peer with a client-credentials token.
    void connect() {
        client = kit::HttpClient({peer->baseUrl(), false});
        // `post` attaches `access_token` whenever one is set. Clearing it keeps the previous
        // peer's token out of the token request itself.
        access.clear();
        json token = post("uc/oauth2/access_token", {{"client_id", kClientId},
                                                     {"client_secret", kSecret},
                                                     {"grant_type", "client_credentials"}});
        access = token.value("access_token", "");
        // A fatal assertion in this void helper returns only from `connect`. When a test calls it
        // directly, the test body carries on.
        ASSERT_FALSE(access.empty()) << token.dump();
    }

    void TearDown() override {
        // The peer is stopped before the base teardown runs.
        peer->stop();
        AppTest::TearDown();
    }

    // A transport failure is recorded as a non-fatal failure and yields an empty object, as does
    // an answer without a body. Callers' `value` lookups then fall back to their defaults instead
    // of throwing.
    json post(const std::string& path, json fields) {
        if (!access.empty()) fields["access_token"] = access;
        auto r = client.postBlocking(path, fields);
        EXPECT_TRUE(r) << path;
        return r ? r->answer.value_or(json::object()) : json::object();
    }

    // A GET of an absolute address on the peer.
    httplib::Result fetch(const std::string& address, const std::string& range = "") {
        // `rfind(prefix, 0) == 0` tests that the address starts with the base URL. It is only an
        // EXPECT, so a foreign address still goes on to be fetched, with a wrong path.
        EXPECT_EQ(address.rfind(peer->baseUrl(), 0), 0u) << address;
        // Talks to the peer directly on loopback rather than through `client`, so the raw status,
        // headers and a Range header are all under the test's control.
        httplib::Client http("127.0.0.1", peer->port());
        httplib::Headers headers;
        if (!range.empty()) headers.emplace("Range", range);
        // The base URL ends in a slash, as the `primaryHost` assertion shows. For example, base +
        // "media/public/cover/x.jpg" is cut to "media/public/cover/x.jpg" and requested as
        // "/media/public/cover/x.jpg".
        return http.Get("/" + address.substr(peer->baseUrl().size()), headers);
    }

    // Returns null after adding a failure when there is no response (reported as status -1) or the
    // status is not 200. A wrong Content-Type is reported, but decoding is still attempted.
    std::shared_ptr<kit::Image> jpegAt(const std::string& address) {
        auto r = fetch(address);
        if (!r || r->status != 200) {
            ADD_FAILURE() << address << " answered " << (r ? r->status : -1);
            return nullptr;
        }
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/jpeg");
        auto image = kit::JpegCodec::decode(
            std::span(reinterpret_cast<const uint8_t*>(r->body.data()), r->body.size()));
        EXPECT_TRUE(image) << address << " is no JPEG";
        return image;
    }

    // Pages are counted from 0. Both numbers go as strings, like the other form fields. A missing
    // list gives an empty array.
    json page(int n) {
        json answer = post("api/jorv/index/get_jorv_show_recommend_list",
                           {{"page", std::to_string(n)}, {"page_size", "10"}});
        EXPECT_EQ(answer.value("server_status", ""), "200") << answer.dump();
        return answer.value("list", json::array());
    }

    // The demo account's password sign-in, as the app asks for its code.
    json authorizeDemo() {
        return post("uc/oauth2/authorize", {{"client_id", kClientId},
                                            {"response_type", "code"},
                                            {"auth_type", "pwd"},
                                            {"display", "sdk"},
                                            {"state", "1"},
                                            {"username", "demo"},
                                            {"password", "jorvista"}});
    }
    static kit::testing::TempDir* media;
    std::unique_ptr<jvpeer::Peer> peer;
    kit::HttpClient client;
    std::string access;
};

kit::testing::TempDir* DemoDataTest::media = nullptr;

// Three full pages of ten followed by an empty fourth prove there are exactly thirty shows. `rows`
// keeps feed order, so comparing neighbours checks newest-first.
TEST_F(DemoDataTest, RecommendsThirtyShowsTenAPageNewestFirst) {
    std::vector<json> rows;
    for (int n = 0; n < 3; ++n) {
        json list = page(n);
        ASSERT_EQ(list.size(), 10u) << "page " << n;
        for (const auto& row : list)
            rows.push_back(row);
    }
    EXPECT_TRUE(page(3).empty());

    std::set<int64_t> ids;
    std::set<std::string> areas;
    int withoutComments = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const json& row = rows[i];
        SCOPED_TRACE(row.dump());
        for (const char* key :
             {"show_id", "show_intro", "scenic_id", "scenic_name", "video_cover_640x380",
              "count_view", "count_like", "count_comments", "create_time"})
            EXPECT_TRUE(row.contains(key)) << key;
        ids.insert(row.value("show_id", int64_t{0}));
        areas.insert(row.value("scenic_name", ""));
        // `size()` counts bytes. A Chinese character takes three bytes in UTF-8, so more than 20
        // bytes means at least seven characters.
        EXPECT_GT(row.value("show_intro", "").size(), 20u);  // a sentence in Chinese
        EXPECT_GT(row.value("count_view", 0), row.value("count_like", 0));
        EXPECT_GT(row.value("count_like", 0), 0);
        // Counted so the bounds below can require some shows with comments and some without.
        if (row.value("count_comments", 0) == 0) ++withoutComments;
        std::string created = row.value("create_time", "");
        // Times have the fixed 19-character form "YYYY-MM-DD HH:MM:SS", so plain string comparison
        // orders them the same way as time does.
        EXPECT_EQ(created.size(), 19u);
        EXPECT_LT(created, "2026-06-16");
        if (i > 0) {
            EXPECT_LE(created, rows[i - 1].value("create_time", ""));
        }
    }
    EXPECT_EQ(ids.size(), 30u);
    for (const char* name : {"西湖", "黄山", "九寨沟", "故宫", "张家界", "丽江古城"})
        EXPECT_TRUE(areas.count(name)) << name;
    EXPECT_GT(withoutComments, 0);
    EXPECT_LT(withoutComments, 30);
    // The newest show is from the last hours, the oldest from weeks before.
    EXPECT_GE(rows.front().value("create_time", ""), "2026-06-14");
    EXPECT_LE(rows.back().value("create_time", ""), "2026-05-31");
}

TEST_F(DemoDataTest, CoversAreJpegsOfTheirStatedSizesCutFromDifferentClips) {
    std::string primary = peer->objectStore().primaryHost();
    // Cover fields hold keys relative to this host, which is why they are appended to it below.
    ASSERT_EQ(primary, peer->baseUrl() + "media/public/");
    std::map<std::string, int> colours;
    for (const auto& row : page(0)) {
        int64_t id = row["show_id"].get<int64_t>();
        SCOPED_TRACE(id);
        auto cover = jpegAt(primary + row["video_cover_640x380"].get<std::string>());
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->pixelWidth(), 640);
        EXPECT_EQ(cover->pixelHeight(), 380);
        // Samples the top-centre and bottom-centre pixels. Each channel divided by 16 falls into
        // one of 16 levels, so an (r, g, b) of (200, 100, 40) becomes "12,6,2". Two covers count
        // as alike only when both samples land in the same levels.
        auto p = cover->pixel(320, 50), q = cover->pixel(320, 330);
        colours[std::to_string(p.r / 16) + "," + std::to_string(p.g / 16) + "," +
                std::to_string(p.b / 16) + "/" + std::to_string(q.r / 16) + "," +
                std::to_string(q.g / 16) + "," + std::to_string(q.b / 16)]++;
    }
    // Ten covers, hardly any two alike.
    EXPECT_GE(colours.size(), 7u);

    // Unlike covers, `avatar_small` and the scenic cover below are full addresses and are fetched
    // as they stand.
    json detail = post("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", "10001"}});
    auto tall = jpegAt(primary + detail.value("video_cover_480x640", ""));
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->pixelWidth(), 480);
    EXPECT_EQ(tall->pixelHeight(), 640);
    auto avatar = jpegAt(detail.value("avatar_small", ""));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->pixelWidth(), 100);
    EXPECT_EQ(avatar->pixelHeight(), 100);

    json scenic = post("api/jorv/jorv_show/get_scenic_area_list", json::object());
    ASSERT_FALSE(scenic.value("list", json::array()).empty()) << scenic.dump();
    auto areaCover = jpegAt(scenic["list"][0]["scenic_cover_200x200"].get<std::string>());
    ASSERT_TRUE(areaCover);
    EXPECT_EQ(areaCover->pixelWidth(), 200);
    EXPECT_EQ(areaCover->pixelHeight(), 200);
}

TEST_F(DemoDataTest, ClipsAreRealMoviesBehindSignedAddressesAndMusicIsServed) {
    json row = page(0)[0];
    json detail =
        post("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", row["show_id"].dump()}});
    std::string key = detail.value("video", "");
    ASSERT_EQ(key.rfind("jorv_show/2026/06/", 0), 0u) << key;
    // Clips live on the secondary host. An unsigned request there must be refused with 403.
    std::string address = peer->objectStore().secondaryHost() + key;

    auto unsignedFetch = fetch(address);
    ASSERT_TRUE(unsignedFetch);
    EXPECT_EQ(unsignedFetch->status, 403);

    json signedAnswer = post("api/utils/qiniu/get_private_down_url", {{"url", address}});
    std::string signedAddress = signedAnswer.value("url", "");
    auto movie = fetch(signedAddress);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->status, 200);
    // The body is written to a file because `readMovieInfo` reads from a path.
    auto file = media->path() / "fetched.mp4";
    std::ofstream(file, std::ios::binary) << movie->body;
    auto info = kit::readMovieInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 48);
    EXPECT_EQ(detail["avinfo"]["streams"][0].value("width", 0), 64);
    // In an MP4 file the first box begins with a 4-byte size followed by its 4-byte type "ftyp".
    // The inclusive range 4-7 therefore returns exactly those four bytes, with 206 Partial
    // Content.
    auto head = fetch(signedAddress, "bytes=4-7");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 206);
    EXPECT_EQ(head->body, "ftyp");

    // Moving the peer's clock on an hour makes the signed address fail, which shows its validity
    // lasts no longer than that.
    peer->clock().advance(3600);
    auto expired = fetch(signedAddress);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 403);

    auto music = fetch(peer->objectStore().primaryHost() + detail.value("bk_url", ""));
    ASSERT_TRUE(music);
    EXPECT_EQ(music->status, 200);
    // A WAV file starts with "RIFF", then a 4-byte length, then "WAVE" at bytes 8-11.
    EXPECT_EQ(music->body.substr(0, 4), "RIFF");
    EXPECT_EQ(music->body.substr(8, 4), "WAVE");
}

TEST_F(DemoDataTest, ThreadsHaveRepliesAndTravelsHaveStopsWithImages) {
    int replies = 0, threads = 0;
    for (const auto& row : page(0)) {
        json detail =
            post("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", row["show_id"].dump()}});
        json list = post(
            "uc/user/cmnt/get_type_1_comment_list",
            {{"cmnt_link_id", detail["cmnt_link_id"].dump()}, {"page", "0"}, {"page_size", "50"}});
        // The default `0u` keeps the comparison between unsigned values. The thread's length must
        // match the count the feed reported.
        EXPECT_EQ(list.value("list", json::array()).size(), row.value("count_comments", 0u))
            << list.dump();
        if (row.value("count_comments", 0) > 0) ++threads;
        for (const auto& c : list.value("list", json::array())) {
            EXPECT_FALSE(c.value("nick_name", "").empty());
            if (c.contains("reply_id")) ++replies;
        }
    }
    EXPECT_GT(threads, 5);
    EXPECT_GT(replies, 0);

    // The long trip: dozens of stops in several cities, some at one spot, one without a place.
    json travel = post("api/jorv/travels/get_travels_detail", {{"travels_id", "301"}});
    ASSERT_EQ(travel.value("server_status", ""), "200") << travel.dump();
    ASSERT_GE(travel["list"].size(), 24u);
    std::map<std::pair<double, double>, int> spots;
    int withoutPosition = 0, withPictures = 0;
    std::string previousTime;
    for (const auto& stop : travel["list"]) {
        EXPECT_FALSE(stop.value("travel_intro", "").empty());
        EXPECT_FALSE(stop.value("scenic_name", "").empty());
        // `previousTime` starts empty, which sorts before any time, so the first stop passes. The
        // strict comparison also rules out two stops at the same time.
        EXPECT_GT(stop.value("travel_time", ""), previousTime) << "stops in the travel's order";
        previousTime = stop.value("travel_time", "");
        if (stop.contains("lat")) {
            // Positions are keyed by their exact coordinates, so a count above one marks stops at
            // the same spot.
            ++spots[{stop["lat"].get<double>(), stop["lng"].get<double>()}];
        } else {
            // A stop either has both coordinates or neither.
            EXPECT_FALSE(stop.contains("lng"));
            ++withoutPosition;
        }
        auto cover = jpegAt(peer->objectStore().primaryHost() + stop.value("video_cover", ""));
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->pixelWidth(), 300);
        // Stops without pictures skip the image check and do not count toward `withPictures`.
        if (stop["img_list"].empty()) continue;
        ++withPictures;
        auto image =
            jpegAt(peer->objectStore().primaryHost() + stop["img_list"][0].get<std::string>());
        ASSERT_TRUE(image);
    }
    EXPECT_EQ(withoutPosition, 1);
    EXPECT_GT(withPictures, 10);
    EXPECT_EQ(travel["list"][0]["img_list"].size(), 3u) << "the first stop fills a row";
    EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [](const auto& s) { return s.second > 1; }))
        << "some stops share a spot";
    std::set<int> cities;  // whole degrees of latitude tell the cities apart
    for (const auto& [spot, count] : spots)
        cities.insert(static_cast<int>(spot.first));
    EXPECT_GE(cities.size(), 4u);
    json other = post("api/jorv/travels/get_travels_detail", {{"travels_id", "302"}});
    ASSERT_EQ(other["list"].size(), 4u);
    for (const auto& stop : other["list"])
        EXPECT_EQ(stop["img_list"].size(), 2u);
}

TEST_F(DemoDataTest, MakesMediaOnFirstRequestReusesThemAndRemakesThemForAnotherClipSize) {
    auto clip = options().mediaFolder / "private" / "clips" / "10002.mp4";
    auto cover = options().mediaFolder / "public" / "cover" / "10002_290x190.jpg";
    std::string address = peer->objectStore().primaryHost() + "cover/10002_290x190.jpg";
    // Media for show 10002 must not exist yet. The cover fetch below must generate both the cover
    // and the clip it is cut from.
    ASSERT_FALSE(std::filesystem::exists(cover));
    auto image = jpegAt(address);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 290);
    EXPECT_EQ(image->pixelHeight(), 190);
    ASSERT_TRUE(std::filesystem::exists(clip));
    auto clipTime = std::filesystem::last_write_time(clip);
    auto coverTime = std::filesystem::last_write_time(cover);
    // A second fetch of the same cover, kept so its bytes can be compared after the restart.
    auto coverBytes = fetch(address)->body;

    peer->stop();
    // A restart with identical options must serve the same bytes without rewriting either file, as
    // the unchanged write times show.
    peer = jvpeer::DemoData::start(options());
    EXPECT_EQ(fetch(peer->objectStore().primaryHost() + "cover/10002_290x190.jpg")->body,
              coverBytes);
    EXPECT_EQ(std::filesystem::last_write_time(clip), clipTime);
    EXPECT_EQ(std::filesystem::last_write_time(cover), coverTime);

    // Another size in a folder of its own, so the shared one stays as the suite made it.
    auto other = options();
    other.mediaFolder = media->path() / "other";
    // Peers are started and given the demo data through `install` directly, and media are
    // requested through `media().body` without going over HTTP.
    jvpeer::Peer first;
    first.start();
    jvpeer::DemoData::install(first, other);
    ASSERT_TRUE(first.media().body(jvpeer::MediaLibrary::Host::Primary, "cover/10002_290x190.jpg"));
    other.clipWidth = 32;
    other.clipHeight = 32;
    jvpeer::Peer second;
    second.start();
    jvpeer::DemoData::install(second, other);
    // After `install` with a different clip size, the cover made for 64x48 is gone from the
    // folder. The next `body` call then remakes the clip at 32x32.
    EXPECT_FALSE(
        std::filesystem::exists(other.mediaFolder / "public" / "cover" / "10002_290x190.jpg"));
    ASSERT_TRUE(
        second.media().body(jvpeer::MediaLibrary::Host::Primary, "cover/10002_290x190.jpg"));
    auto info = kit::readMovieInfo(other.mediaFolder / "private" / "clips" / "10002.mp4");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 32);
    EXPECT_EQ(info->height, 32);
}

// With `showCount` of 9, the first nine rows must equal the full feed's first nine exactly, with
// nothing on page 1.
TEST_F(DemoDataTest, ACutDownSeedKeepsTheNewestShowsAndOnlyWhatBelongsToThem) {
    json full = page(0);
    peer->stop();
    auto cut = options();
    cut.showCount = 9;
    peer = jvpeer::DemoData::start(cut);
    // A new peer means a new base URL and token, so the client is connected again.
    connect();
    json first = page(0);
    ASSERT_EQ(first.size(), 9u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], full[i]) << i;  // the same rows, comment counts included
    EXPECT_TRUE(page(1).empty());
    // Every travel stops at an older show, so none is left.
    for (const char* travel : {"301", "302", "303"}) {
        json answer = post("api/jorv/travels/get_travels_detail", {{"travels_id", travel}});
        EXPECT_NE(answer.value("server_status", ""), "200") << answer.dump();
    }
    // A count of 0 and a count of 31, one past the thirty demo shows, must both be rejected when
    // installing.
    for (int count : {0, 31}) {
        cut.showCount = count;
        jvpeer::Peer other;
        other.start();
        EXPECT_THROW(jvpeer::DemoData::install(other, cut), std::invalid_argument) << count;
    }
}

TEST_F(DemoDataTest, APublishedClipGetsCoversCutFromItsOwnFrames) {
    json code = authorizeDemo();
    ASSERT_FALSE(code.value("code", "").empty()) << code.dump();
    // Cleared so the client-credentials token is not sent along with the code exchange.
    access.clear();
    json token = post("uc/oauth2/access_token", {{"client_id", kClientId},
                                                 {"client_secret", kSecret},
                                                 {"grant_type", "authorization_code"},
                                                 {"code", code["code"]}});
    access = token.value("access_token", "");
    ASSERT_FALSE(access.empty()) << token.dump();

    // A clip as the upload host would have taken it.
    const auto file = media->path() / "published.mp4";
    jvpeer::DemoMedia::writeClip(file, jvpeer::DemoMedia::Scene::Lake, 3, 64, 48, 2, 2);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    const std::string key = "jorv_show/2026/06/published.mp4";
    // The bytes go onto the secondary host, and the object store gets an entry for the key, so
    // publishing finds an upload there.
    peer->media().addData(jvpeer::MediaLibrary::Host::Secondary, key, std::move(bytes));
    peer->objectStore().addObject(1, key);

    json published = post("api/jorv/jorv_show/pub_jorv_show",
                          {{"videos_json", json::array({{{"video", key}}}).dump()}});
    ASSERT_EQ(published.value("server_status", ""), "200") << published.dump();
    json detail = post("api/jorv/jorv_show/get_jorv_show_detail",
                       {{"show_id", std::to_string(published["show_id"].get<int64_t>())}});
    json newest = page(0).at(0);
    ASSERT_EQ(newest["show_id"], published["show_id"]) << "the feed leads with the new show";
    const std::string primary = peer->objectStore().primaryHost();
    for (auto [key, width, height] :
         {std::tuple{newest.value("video_cover_640x380", ""), 640, 380},
          std::tuple{detail.value("video_cover_480x640", ""), 480, 640}}) {
        SCOPED_TRACE(key);
        auto cover = jpegAt(primary + key);
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->pixelWidth(), width);
        EXPECT_EQ(cover->pixelHeight(), height);
    }
}

// Here `server_status` is read as a number, where `page` reads it as the string "200".
TEST_F(DemoDataTest, TheDemoAccountSignsIn) {
    json code = authorizeDemo();
    EXPECT_EQ(code.value("server_status", 0), 200) << code.dump();
    EXPECT_FALSE(code.value("code", "").empty());
}

}  // namespace
}  // namespace jvtest
