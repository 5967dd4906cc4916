/*
 * Builds the demo content for the in-process test peer, starts the peer with it, and rewrites the
 * settings so the API root and both media hosts point at it. demoSeed derives thirty shows from a
 * fixed table of six areas, five sights per area and five moods, spreading uploaders and counters
 * by index arithmetic and dating the shows an hour apart. startIfUnconfigured checks the API root
 * setting first, then moves the app's home to a per-process temporary folder before start seeds,
 * starts and repoints.
 */
#include "tour/IWEmbeddedPeer.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/IWConfig.h"
#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "kit/runtime/Clock.h"
#include "peer/Peer.h"

namespace {

// One scenic area: its id, name, coordinates and the five sights its shows' intros draw from.
struct Area {
    int64_t id;
    const char* name;
    double lat, lng;
    const char* sights[5];
};

// Area ids run from 7 to 12; show i takes the area at i % 6.
const Area kAreas[] = {
    {7, "西湖", 30.2425, 120.1500, {"断桥残雪", "苏堤春晓", "雷峰夕照", "三潭印月", "曲院风荷"}},
    {8, "黄山", 30.1300, 118.1700, {"迎客松", "光明顶日出", "西海大峡谷", "云海翻腾", "始信峰"}},
    {9, "九寨沟", 33.2600, 103.9200, {"五花海", "诺日朗瀑布", "长海", "镜海倒影", "珍珠滩"}},
    {10, "故宫", 39.9163, 116.3972, {"太和殿", "角楼黄昏", "御花园", "午门雪景", "珍宝馆"}},
    {11, "丽江古城", 26.8721, 100.2299, {"四方街", "大水车", "木府", "夜色酒吧街", "狮子山"}},
    {12, "鼓浪屿", 24.4475, 118.0670, {"日光岩", "菽庄花园", "钢琴博物馆", "龙头路", "港仔后"}},
};

// Show i takes the mood at i % 5.
const char* const kMoods[] = {"第一次来就爱上了", "清晨人少，特别安静", "下过雨更美了",
                              "和朋友一起打卡", "慢慢走，慢慢看"};

std::string ymdhms(double seconds) {
    // The peer keeps dates as local texts; the seed dates in UTC, which is only a label here.
    auto t = static_cast<time_t>(seconds);
    std::tm tm{};
    // gmtime_r fills a caller-owned struct in UTC, independent of the process time zone.
    gmtime_r(&t, &tm);
    char buffer[32];
    // The format yields 19 characters plus the terminator, which fits in 32.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

}  // namespace

nlohmann::json IWEmbeddedPeer::demoSeed(double now) {
    using nlohmann::json;
    json areas = json::array();
    for (const auto& a : kAreas)
        areas.push_back({{"scenic_id", a.id},
                         {"scenic_name", a.name},
                         {"scenic_type", 1},
                         {"lat", a.lat},
                         {"lng", a.lng}});
    json users = json::array({
        {{"uid", "u-demo"},
         {"id", 2001},
         {"username", "demo"},
         {"password", "jorvista"},
         {"nick_name", "小游"},
         {"status", 1}},
        {{"uid", "u-lin"},
         {"id", 2002},
         {"username", "lin"},
         {"password", "jorvista"},
         {"nick_name", "林间行者"},
         {"status", 1}},
        {{"uid", "u-zhou"},
         {"id", 2003},
         {"username", "zhou"},
         {"password", "jorvista"},
         {"nick_name", "周末去哪儿"},
         {"status", 1}},
    });
    const char* const uploaders[] = {"u-demo", "u-lin", "u-zhou"};
    json shows = json::array();
    // A worked case, i = 7: id 1008, area index 1 (id 8), sight index (7/6)%5 = 1, mood 2,
    // uploader "u-lin", views 120+259 = 379, likes 3+77 = 80, dated 23 hours before now. Since i/6
    // runs from 0 to 4, each area uses each of its five sights exactly once.
    constexpr int kShows = 30;
    for (int i = 0; i < kShows; ++i) {
        const Area& area = kAreas[i % 6];
        const int64_t id = 1001 + i;
        const std::string intro =
            std::string(area.name) + "·" + area.sights[(i / 6) % 5] + "，" + kMoods[i % 5];
        shows.push_back({{"show_id", id},
                         {"uid", uploaders[i % 3]},
                         {"show_intro", intro},
                         {"scenic_id", area.id},
                         {"video", "jorv_show/demo/" + std::to_string(id) + ".mp4"},
                         {"video_cover_640x380", "cover/" + std::to_string(id) + "_640x380.jpg"},
                         {"video_time", 15},
                         {"video_type", 1},
                         {"count_view", 120 + (i * 37) % 900},
                         {"count_like", 3 + (i * 11) % 80},
                         {"lat", area.lat},
                         {"lng", area.lng},
                         // Older shows first in the list here; the feed shows the newest first.
                         {"create_time", ymdhms(now - 3600.0 * (kShows - i))}});
    }
    // The client entry carries the OAuth id and secret from the app's own config.
    return {{"now", now},
            {"clients",
             {{{"client_id", IWConfig::oauthClientId()},
               {"client_secret", IWConfig::oauthClientSecret()}}}},
            {"users", users},
            {"scenic_areas", areas},
            {"shows", shows}};
}

void IWEmbeddedPeer::pointHostsAt(const jvpeer::Peer& peer) {
    auto& settings = kit::Settings::shared();
    // Both media hosts are paths under the peer's base address, public for the primary and private
    // for the secondary.
    const std::string root = peer.baseUrl();
    settings.set("api.root", root);
    settings.set("media.primaryHost", root + "media/public/");
    settings.set("media.secondaryHost", root + "media/private/");
}

std::unique_ptr<jvpeer::Peer> IWEmbeddedPeer::start() {
    auto peer = std::make_unique<jvpeer::Peer>();
    // The seed is dated from the current clock before start, so show times are relative to launch;
    // afterwards the peer's clock follows the system clock.
    peer->seed(demoSeed(kit::clock().now().timeIntervalSince1970()));
    peer->clock().followSystemClock(true);
    peer->start();
    // The hosts are set after start, from the base address the started peer reports.
    pointHostsAt(*peer);
    return peer;
}

std::unique_ptr<jvpeer::Peer> IWEmbeddedPeer::startIfUnconfigured() {
    // A configured root means the app talks to that server, and nothing here changes.
    if (kit::Settings::shared().find("api.root")) return nullptr;
    // The embedded server starts empty every time, so tokens and users the app stored against
    // an earlier one mean nothing to it: the app gets a home of its own for this run.
    auto home = std::filesystem::temp_directory_path() /
                ("jorvista-embedded-" + std::to_string(::getpid()));
    std::error_code ec;
    // Clears leftovers from an earlier process that had the same id; errors such as a missing
    // folder are ignored.
    std::filesystem::remove_all(home, ec);
    // The home moves before the peer starts and before the app stores anything in this run.
    kit::Paths::setHome(home);
    return start();
}
