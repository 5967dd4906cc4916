/*
 * Builds the peer's fixed demo content and registers its media. seed turns the static tables of
 * areas, people, shows, comments, tracks and trips into one JSON state in the peer's seed format.
 * installMedia registers on the peer's media hosts every file that state refers to, each made
 * lazily in the media folder from a per-show clip. Values that look random come from small
 * generators seeded by show or trip index, so the same options and the same instant give the same
 * content. install fixes one instant in the options before calling both halves, because video keys
 * carry the publication month and must match between the seed and the registered files; start
 * builds and starts a peer, then calls install.
 */
#include "peer/demo/DemoData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include "peer/Peer.h"
#include "peer/demo/DemoMedia.h"

namespace jvpeer {

using nlohmann::json;

namespace {

using Scene = DemoMedia::Scene;

// A scenic area: its id is what kShows refers to, and scene chooses how DemoMedia draws the clips
// of every show made there.
struct Area {
    int64_t id;
    const char* name;
    double lat, lng;
    Scene scene;
};

// Looked up by areaOf; a scenic id used in kShows but missing here makes seeding throw.
const Area kAreas[] = {
    {101, "西湖", 30.2420, 120.1500, Scene::Lake},
    {102, "黄山", 30.1330, 118.1660, Scene::Peaks},
    {103, "九寨沟", 33.2600, 103.9180, Scene::Pools},
    {104, "故宫", 39.9163, 116.3972, Scene::Palace},
    {105, "张家界", 29.3250, 110.4340, Scene::Pillars},
    {106, "丽江古城", 26.8721, 100.2299, Scene::OldTown},
    {107, "鼓浪屿", 24.4475, 118.0667, Scene::Lake},
    {108, "泰山", 36.2560, 117.1010, Scene::Peaks},
};

// A seeded user; uid is the key that shows, comments, collections, trips and follows refer to.
struct Person {
    const char* uid;
    int64_t id;
    const char* username;
    const char* nick;
    const char* city;
    int gender;
};

// Order matters: index 0 is the "demo" account, and several formulas pick people by index modulo
// kPeopleCount, so reordering or adding people changes owners, likers, collectors, commenters and
// follows.
const Person kPeople[] = {
    {"u-demo", 20001, "demo", "旅行的猫", "杭州", 2},
    {"u-shanye", 20002, "shanye", "山野行者", "合肥", 1},
    {"u-xihu", 20003, "xihuyu", "西湖边的鱼", "杭州", 2},
    {"u-xiaolin", 20004, "xiaolin", "背包客小林", "成都", 1},
    {"u-ajie", 20005, "ajie", "阿杰看世界", "广州", 1},
    {"u-qingtian", 20006, "qingtian", "晴天的风", "南京", 2},
    {"u-hutong", 20007, "hutong", "北京胡同串子", "北京", 1},
    {"u-xiaoman", 20008, "xiaoman", "云南小满", "昆明", 2},
    {"u-laozhou", 20009, "laozhou", "摄影师老周", "长沙", 1},
    {"u-zouzou", 20010, "zouzou", "走走停停", "上海", 2},
    {"u-xueshan", 20011, "xueshan", "雪山下的羊", "丽江", 0},
    {"u-ayue", 20012, "ayue", "海边的阿月", "厦门", 2},
};
constexpr int kPeopleCount = sizeof(kPeople) / sizeof(kPeople[0]);

// Entry i of kShows gets the id kFirstShowId + i, so 10001 is the newest show.
struct ShowText {
    int64_t scenicId;
    const char* intro;
};

// Newest first: the feed lists them in this order.
const ShowText kShows[] = {
    {101, "清晨的断桥，薄雾还没散，湖面安静得像一面镜子。"},
    {102, "凌晨四点爬上光明顶，终于等到了云海日出！"},
    {104, "下雪天的故宫，红墙黄瓦配白雪，终于拍到了。"},
    {103, "五花海的水蓝得不真实，阳光下能看到湖底的枯木。"},
    {105, "天子山的石柱从云里冒出来，像是悬在空中。"},
    {106, "四方街的傍晚，纳西老人在跳舞，游客也跟着一起。"},
    {101, "苏堤春晓，柳枝拂过水面，骑车绕湖一圈刚刚好。"},
    {107, "鼓浪屿的小巷里都是老洋房，转角就是一家咖啡馆。"},
    {102, "迎客松前排队合影，松树比照片里还要苍劲。"},
    {108, "十八盘爬到怀疑人生，到南天门那一刻全忘了。"},
    {103, "诺日朗瀑布水量很大，站在观景台都能感到水汽。"},
    {104, "午门进，神武门出，走了两万步还没逛完。"},
    {106, "古城的小巷里随便走走，每条水渠边都有花。"},
    {101, "雷峰塔下看日落，整个西湖都被染成了金色。"},
    {105, "百龙天梯直上袁家界，三百多米只要一分多钟。"},
    {102, "西海大峡谷的栈道，一步一景，腿软也值得。"},
    {103, "长海边的秋色，彩林倒映在湖面上，美到失语。"},
    {104, "角楼的黄昏，护城河边的人都在等灯亮起来。"},
    {107, "日光岩上看厦门，海风吹得很舒服。"},
    {101, "三潭印月的夜色，游船慢慢划过，灯影在水里摇晃。"},
    {106, "狮子山上看古城的屋顶，一片青瓦连到天边。"},
    {105, "金鞭溪徒步，溪水清澈，还遇到了一群猴子。"},
    {102, "雨后的黄山，云雾在山峰间翻滚，像一幅水墨画。"},
    {108, "玉皇顶看日出的人比石头还多，但值得等。"},
    {103, "镜海名不虚传，风停的那一刻山和云都在水里。"},
    {104, "太和殿前的广场空旷又庄严，站着就能感到历史。"},
    {101, "曲院风荷的荷花开了，满池清香，拍了好久舍不得走。"},
    {105, "天门山的玻璃栈道，低头看脚下就是悬崖。"},
    {106, "在酒吧街听了一晚上民谣，丽江的夜很慢。"},
    {102, "始信峰上看群峰，终于明白什么叫黄山归来不看岳。"},
};
constexpr int kShowCount = sizeof(kShows) / sizeof(kShows[0]);
constexpr int64_t kFirstShowId = 10001;

// Picked by d.between(0, 19) in seed, so that bound has to follow this table's length if entries
// are added or removed.
const char* const kComments[] = {
    "太美了！",
    "收藏了，下个月就去",
    "请问是几月份去的？",
    "拍得真好，用的什么设备？",
    "这个角度绝了",
    "人多吗？",
    "去年也去过，还想再去",
    "门票多少钱呀",
    "看得我也想出发了",
    "求攻略！",
    "好治愈的画面",
    "这是哪个位置拍的？",
    "建议工作日去，周末人太多了",
    "背景音乐叫什么名字？",
    "已经加入旅行清单",
    "雾气好仙",
    "早上几点去的？",
    "颜色好正",
    "想和朋友一起去",
    "楼主好会拍",
};
// Picked by d.between(0, 6), a bound tied to these seven entries in the same way.
const char* const kReplies[] = {
    "谢谢！",           "五月初去的，天气刚好", "手机拍的哈哈", "工作日人不多",
    "在观景台左边一点", "早上六点就到了",       "一起去呀",
};

// Each track's id becomes its bk_id and its music key; show i uses kTracks[i % 5].
struct Track {
    int64_t id;
    const char* name;
};
const Track kTracks[] = {
    {1, "西湖春晓"}, {2, "山间清风"}, {3, "古城夜曲"}, {4, "云海"}, {5, "轻快旅行"},
};

// Three travels, each one person's trail through some of the shows (oldest stop first); those
// shows belong to that person. The first is a long trip of its own: from the West Lake down to
// Gulangyu, up Mount Tai, through the Forbidden City and back, with stops at places of their own
// (some at the same spot more than once, one on the train without a position); the others stop
// where their shows were made.
struct TripStop {
    int show;  // index into kShows
    const char* intro;
    const char* place = nullptr;  // the stop's own place name and position, when it has one
    double lat = 0, lng = 0;
    bool withoutPosition = false;
};
struct Trip {
    int64_t id;
    int owner;            // index into kPeople
    double startDaysAgo;  // 0: each stop is dated by its show
    std::vector<TripStop> stops;
};
// A trip is seeded only when every stop's show is among the first showCount, so trip 301 needs 27
// shows or more, trip 302 all 30 and trip 303 at least 25.
const std::vector<Trip> kTrips = {
    {301,
     2,
     21,
     {
         {26, "第一天到杭州，先去曲院风荷看荷花，满池清香。", "曲院风荷", 30.2532, 120.1371},
         {0, "清晨的断桥，游人还不多，湖面像镜子。", "断桥残雪", 30.2598, 120.1517},
         {0, "中午又路过断桥，人已经挤满了。", "断桥残雪", 30.2598, 120.1517},
         {6, "骑车走苏堤，一路都是柳树。", "苏堤春晓", 30.2453, 120.1414},
         {19, "坐船去三潭印月，船家讲了好多故事。", "三潭印月", 30.2388, 120.1453},
         {13, "雷峰塔看日落，整个湖都是金色的。", "雷峰塔", 30.2312, 120.1490},
         {6, "花港观鱼，锦鲤抢食抢得好凶。", "花港观鱼", 30.2355, 120.1425},
         {19, "灵隐寺，飞来峰的石刻很精细。", "灵隐寺", 30.2408, 120.1016},
         {13, "河坊街吃了一路小吃。", "河坊街", 30.2422, 120.1700},
         {0, "离开杭州前，最后再看一眼断桥。", "断桥残雪", 30.2598, 120.1517},
         {26, "高铁上，窗外是一片片油菜花田。", "在路上", 0, 0, true},
         {18, "上鼓浪屿先爬日光岩，海风很舒服。", "日光岩", 24.4453, 118.0672},
         {18, "菽庄花园里听海浪。", "菽庄花园", 24.4428, 118.0700},
         {18, "龙头路的小吃一条街。", "龙头路", 24.4490, 118.0690},
         {18, "钢琴博物馆，老琴的声音很温柔。", "钢琴博物馆", 24.4421, 118.0709},
         {9, "从红门开始爬泰山。", "红门", 36.2167, 117.1090},
         {9, "中天门歇歇脚，吃个煎饼。", "中天门", 36.2370, 117.1060},
         {9, "十八盘，腿一直在抖。", "十八盘", 36.2460, 117.1000},
         {23, "终于到了南天门！", "南天门", 36.2520, 117.1010},
         {23, "玉皇顶上等日出。", "玉皇顶", 36.2560, 117.1010},
         {11, "到北京，从午门进故宫。", "午门", 39.9130, 116.3975},
         {25, "太和殿前的广场空旷又庄严。", "太和殿", 39.9163, 116.3972},
         {2, "下起了雪，又回到太和殿拍雪景。", "太和殿", 39.9163, 116.3972},
         {2, "御花园的古柏披了一层雪。", "御花园", 39.9197, 116.3971},
         {11, "神武门出，走了两万步。", "神武门", 39.9215, 116.3972},
         {17, "黄昏的角楼，等灯亮起来。", "角楼", 39.9227, 116.3908},
         {17, "景山万春亭俯瞰紫禁城。", "景山", 39.9254, 116.3967},
         {2, "最后一天去了天坛祈年殿。", "天坛", 39.8822, 116.4066},
         {26, "回到杭州，在白堤上散步收尾。", "白堤", 30.2575, 120.1478},
     }},
    {302,
     1,
     0,
     {{29, "从后山上黄山"}, {22, "下过雨，满山云雾"}, {15, "走西海大峡谷"}, {1, "光明顶看日出"}}},
    {303, 3, 0, {{24, "进沟先去镜海"}, {16, "长海的秋色"}, {10, "诺日朗瀑布"}, {3, "五花海收尾"}}},
};

// A small fixed generator, so that the content is the same on every start.
struct Dice {
    // A Dice seeded with a fixed value replays the same sequence; each show, each show's time and
    // each trip gets its own seed, so a change to one does not shift the others.
    uint64_t state;
    uint64_t next() {
        // One 64-bit linear congruential step, wrapping modulo 2^64; the shift keeps only the top
        // 31 bits.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    // Requires low <= high; for between(-300, 300) the modulo is 601 and the results run from -300
    // to 300.
    int64_t between(int64_t low, int64_t high) {  // inclusive
        return low + static_cast<int64_t>(next() % static_cast<uint64_t>(high - low + 1));
    }
};

// Formats in the process's local time zone, unlike wire::dateText, which writes UTC, so the seeded
// times follow the machine's zone.
std::string localTime(double epochSeconds) {
    auto t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// An explicit instant wins over the clock, which lets tests pin every derived date.
double nowOf(const DemoData::Options& o) {
    if (o.now) return *o.now;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Linear search over the areas; throws logic_error for an id absent from kAreas.
const Area& areaOf(int64_t scenicId) {
    for (const auto& a : kAreas)
        if (a.id == scenicId) return a;
    throw std::logic_error("demo: unknown scenic area");
}

// When show i was published: the newest about two hours ago, then about a day and a quarter
// apart.
double showTime(int i, double now) {
    // The seed depends only on i, so a show's time does not change with showCount. For i = 1 the
    // time is floor(now) - 7200 - 108000 minus 0 to 5400 s, about 32 to 33.5 hours ago.
    Dice d{static_cast<uint64_t>(i) * 7919 + 3};
    return std::floor(now) - 7200 - i * 30.0 * 3600 - static_cast<double>(d.between(0, 5400));
}

// A show that any trip stops at belongs to that trip's owner, the first trip found winning. Other
// shows are spread by (i * 5 + 1) % 12, so show 4 goes to kPeople[9], "u-zouzou".
const Person& ownerOf(int i) {
    for (const auto& trip : kTrips)
        for (const auto& stop : trip.stops)
            if (stop.show == i) return kPeople[trip.owner];
    return kPeople[(i * 5 + 1) % kPeopleCount];
}

int64_t showId(int i) {
    return kFirstShowId + i;
}

// seed checks only showCount, so these folder and clip rules are enforced by install and
// installMedia alone.
void checkOptions(const DemoData::Options& o) {
    if (o.mediaFolder.empty()) throw std::invalid_argument("demo: no media folder given");
    if (o.showCount < 1 || o.showCount > kShowCount)
        throw std::invalid_argument("demo: between 1 and " + std::to_string(kShowCount) + " shows");
    if (o.clipWidth < 16 || o.clipHeight < 16 || o.clipWidth % 2 || o.clipHeight % 2 ||
        o.clipFrames < 1 || o.framesPerSecond < 1)
        throw std::invalid_argument("demo: clips need even sides of 16 or more and a frame");
}

}  // namespace

// coverKey(10001, "640x380") gives "cover/10001_640x380.jpg"; stopCoverKey leaves the size out of
// the name.
std::string DemoData::coverKey(int64_t id, const std::string& size) {
    return "cover/" + std::to_string(id) + "_" + size + ".jpg";
}

std::string DemoData::stopCoverKey(int64_t id) {
    return "cover/" + std::to_string(id) + ".jpg";
}

// Takes the year from the first four characters and the month from characters six and seven, so
// createTime must be in the "yyyy-MM-dd HH:mm:ss" form localTime writes.
std::string DemoData::videoKey(int64_t id, const std::string& createTime) {
    // "jorv_show/yyyy/MM/<unique>.mp4", as the app names its uploads.
    return "jorv_show/" + createTime.substr(0, 4) + "/" + createTime.substr(5, 2) + "/demo" +
           std::to_string(id) + ".mp4";
}

std::string DemoData::avatarKey(const std::string& uid, bool large) {
    return "avatar/" + uid + (large ? "_large.jpg" : "_small.jpg");
}

std::string DemoData::scenicCoverKey(int64_t id) {
    return "scenic/" + std::to_string(id) + "_200x200.jpg";
}

// The key ends in ".wav"; installMedia relies on that four-character suffix to name the MP3 beside
// it.
std::string DemoData::musicKey(int64_t id) {
    return "music/" + std::to_string(id) + ".wav";
}

// Throws on a bad showCount but does not check the media options; the clip settings only feed
// video_time and avinfo.
json DemoData::seed(const std::string& primaryHost, const Options& o) {
    if (o.showCount < 1 || o.showCount > kShowCount)
        throw std::invalid_argument("demo: between 1 and " + std::to_string(kShowCount) + " shows");
    // Every relative time below derives from this one instant; with o.now unset, two calls on
    // either side of a month boundary give different video keys.
    double now = nowOf(o);
    json state = json::object();
    state["clients"] = json::array();
    for (const auto& c : o.clients)
        state["clients"].push_back({{"client_id", c.clientId}, {"client_secret", c.clientSecret}});

    json users = json::array();
    for (int i = 0; i < kPeopleCount; ++i) {
        const Person& p = kPeople[i];
        users.push_back({{"uid", p.uid},
                         {"id", p.id},
                         {"username", p.username},
                         {"password", o.password},
                         {"phone", "1380013" + std::to_string(8000 + i)},
                         {"phone_zone", "86"},
                         {"create_time", localTime(now - 200 * 86400.0 + i * 86400.0)},
                         {"status", 1},
                         {"nick_name", p.nick},
                         {"gender", p.gender},
                         {"address_normal", p.city},
                         {"avatar_small", primaryHost + avatarKey(p.uid, false)},
                         {"avatar_large", primaryHost + avatarKey(p.uid, true)}});
        // Every demo account can also sign in with a WeChat, QQ and Weibo account of its own.
        json social = json::array();
        // Each social uid and token is the type prefixed to the person's uid, such as "wx-u-demo"
        // and "wx-token-u-demo", so both are unique per account and type.
        for (const char* type : {"wx", "qq", "xl"})
            social.push_back({{"auth_type", type},
                              {"uid", std::string(type) + "-" + p.uid},
                              {"access_token", std::string(type) + "-token-" + p.uid}});
        users.back()["social"] = social;
    }
    state["users"] = users;

    json areas = json::array();
    for (const auto& a : kAreas)
        areas.push_back({{"scenic_id", a.id},
                         {"scenic_name", a.name},
                         {"scenic_type", 1},
                         {"lat", a.lat},
                         {"lng", a.lng},
                         {"scenic_cover_200x200", primaryHost + scenicCoverKey(a.id)}});
    state["scenic_areas"] = areas;

    json music = json::array();
    for (const auto& t : kTracks)
        music.push_back({{"bk_id", t.id}, {"bk_name", t.name}, {"bk_url", musicKey(t.id)}});
    state["bk_music"] = music;

    json shows = json::array(), comments = json::array(), objects = json::array();
    int64_t cmntId = 900001;
    // Clip length in whole seconds, rounded up and at least 1: 30 frames at 15 per second give 2,
    // and 31 frames give 3.
    int seconds = std::max(1, (o.clipFrames + o.framesPerSecond - 1) / o.framesPerSecond);
    for (int i = 0; i < o.showCount; ++i) {
        // The order of the d.between calls below fixes every value, so inserting a draw changes
        // all later values of this show but not those of any other show.
        Dice d{static_cast<uint64_t>(i) * 104729 + 17};
        const Area& area = areaOf(kShows[i].scenicId);
        int64_t id = showId(i);
        double published = showTime(i, now);
        std::string created = localTime(published);
        // Older shows have been seen more; a few stand out.
        int64_t views = d.between(300, 2500) + i * d.between(200, 1500);
        // Shows 1, 8, 15, 22 and 29 (i % 7 == 1) get six times the views.
        if (i % 7 == 1) views *= 6;
        // Likes are 2 to 9 percent of views, and count_like below raises them to at least 3.
        int64_t likes = views * d.between(2, 9) / 100;
        json collectedBy = json::array();
        // Up to eleven collectors are taken in turn after index i, each an hour after the previous
        // one; the owner is skipped, so the list can be one shorter than collects.
        int collects = static_cast<int>(d.between(0, kPeopleCount - 1));
        for (int k = 0; k < collects; ++k) {
            const Person& p = kPeople[(i + k + 1) % kPeopleCount];
            if (p.uid == ownerOf(i).uid) continue;
            collectedBy.push_back(
                {{"uid", p.uid}, {"collect_time", localTime(published + 3600.0 * (k + 1))}});
        }
        json likedBy = json::array();
        // Three likers at offsets 3, 5 and 7 from i, wrapping around the people table.
        for (int k = 0; k < 3; ++k)
            likedBy.push_back(kPeople[(i + 2 * k + 3) % kPeopleCount].uid);
        std::string video = videoKey(id, created);
        // Every video key is also listed under "objects" in the state.
        objects.push_back(video);
        shows.push_back(
            {{"show_id", id},
             {"uid", ownerOf(i).uid},
             {"show_intro", kShows[i].intro},
             {"scenic_id", area.id},
             {"video", video},
             {"video_cover_640x380", coverKey(id, "640x380")},
             {"video_cover_480x640", coverKey(id, "480x640")},
             {"video_cover_290x190", coverKey(id, "290x190")},
             {"video_cover", stopCoverKey(id)},
             {"video_time", seconds},
             {"video_type", 1},
             {"count_view", views},
             {"count_like", std::max<int64_t>(likes, 3)},
             {"lat", area.lat + d.between(-300, 300) / 100000.0},
             {"lng", area.lng + d.between(-300, 300) / 100000.0},
             {"create_time", created},
             {"bk_id", kTracks[i % 5].id},
             {"avinfo",
              {{"streams",
                {{{"codec_name", "mpeg4"}, {"width", o.clipWidth}, {"height", o.clipHeight}}}},
               {"format", {{"duration", std::to_string(seconds)}}}}},
             {"liked_by", likedBy},
             {"collected_by", collectedBy}});

        // Every few shows have no comments yet; the others a thread with some replies.
        int threads = i % 6 == 4 ? 0 : static_cast<int>(d.between(1, 9));
        // Comments reach the show through this link id, 500000 plus the show id, so show 10001
        // links as 510001.
        int64_t link = 500000 + id;
        shows.back()["cmnt_link_id"] = link;
        for (int k = 0; k < threads; ++k) {
            const Person& who = kPeople[(i * 3 + k * 7 + 2) % kPeopleCount];
            // Thread k starts half an hour per step after publication, plus up to 20 minutes; the
            // time written is clamped to at most a minute before now.
            double at = published + 1800.0 * (k + 1) + d.between(0, 1200);
            // cmntId runs across all shows from 900001, so ids are unique and a reply's parent
            // always has the smaller id. About one top-level comment in four gets 1 to 25 useful
            // marks.
            int64_t first = cmntId++;
            comments.push_back({{"cmnt_id", first},
                                {"cmnt_link_id", link},
                                {"uid", who.uid},
                                {"comment", kComments[d.between(0, 19)]},
                                {"create_time", localTime(std::min(at, now - 60))},
                                {"count_useful", d.between(0, 3) == 0 ? d.between(1, 25) : 0}});
            // About one thread in three gets a reply from the show's owner, fifteen minutes after
            // the comment and no later than thirty seconds before now.
            if (d.between(0, 2) == 0) {
                comments.push_back({{"cmnt_id", cmntId++},
                                    {"cmnt_link_id", link},
                                    {"uid", ownerOf(i).uid},
                                    {"comment", kReplies[d.between(0, 6)]},
                                    {"parent_cmnt_id", first},
                                    {"create_time", localTime(std::min(at + 900, now - 30))}});
            }
        }
    }
    state["shows"] = shows;
    state["comments"] = comments;

    json travels = json::array();
    for (const auto& trip : kTrips) {
        // The highest show index among the stops decides whether the whole trip fits within
        // showCount.
        auto last = std::max_element(trip.stops.begin(), trip.stops.end(),
                                     [](const auto& a, const auto& b) { return a.show < b.show; });
        if (last->show >= o.showCount) continue;
        json stops = json::array();
        // The long trip's first stop is startDaysAgo days before now, and each stop advances the
        // time by 2 to 9 hours drawn from a seed of the trip id.
        double at = std::floor(now) - trip.startDaysAgo * 86400;
        Dice d{static_cast<uint64_t>(trip.id) * 31 + 7};
        for (size_t k = 0; k < trip.stops.size(); ++k) {
            const TripStop& stop = trip.stops[k];
            // The long trip shows pictures on most stops, three on the first.
            size_t pictures = trip.startDaysAgo == 0 ? 2 : (k == 0 ? 3 : (k % 3 == 1 ? 0 : 2));
            json images = json::array();
            // Image keys are "travel/<trip>/<stop number from 1>_<n>.jpg", such as
            // "travel/301/1_3.jpg"; installMedia maps each one to a show cover.
            for (size_t n = 1; n <= pictures; ++n)
                images.push_back("travel/" + std::to_string(trip.id) + "/" + std::to_string(k + 1) +
                                 "_" + std::to_string(n) + ".jpg");
            json row = {
                {"show_id", showId(stop.show)}, {"travel_intro", stop.intro}, {"img_list", images}};
            // A stop of a show-dated trip takes its show's publish time; listing higher indexes
            // first therefore keeps those stops oldest first.
            if (trip.startDaysAgo == 0) {
                row["travel_time"] = localTime(showTime(stop.show, now));
            } else {
                row["travel_time"] = localTime(at);
                at += 3600.0 * static_cast<double>(d.between(2, 9));
            }
            // A stop on the move keeps its place name but sends lat as null and no lng. A stop
            // with no place of its own sends no position fields at all.
            if (stop.withoutPosition) {
                row["lat"] = nullptr;
                row["scenic_name"] = stop.place;
            } else if (stop.place) {
                row["lat"] = stop.lat;
                row["lng"] = stop.lng;
                row["scenic_name"] = stop.place;
            }
            stops.push_back(row);
        }
        travels.push_back(
            {{"travels_id", trip.id}, {"uid", kPeople[trip.owner].uid}, {"stops", stops}});
    }
    state["travels"] = travels;

    json follows = json::array();
    // Each person follows the people one, three and four places after them, giving 36 rows; with
    // twelve people, nobody follows themselves.
    for (int i = 0; i < kPeopleCount; ++i)
        for (int k : {1, 3, 4})
            follows.push_back(
                {{"follower", kPeople[i].uid}, {"followed", kPeople[(i + k) % kPeopleCount].uid}});
    state["follows"] = follows;
    state["objects"] = objects;
    return state;
}

// Fixes the instant in a copy of the options so that the seed call below and the date-bearing keys
// agree; called through install, it is the instant install seeded with.
void DemoData::installMedia(Peer& peer, const Options& options) {
    checkOptions(options);
    Options o = options;
    o.now = nowOf(options);
    namespace fs = std::filesystem;
    const fs::path pub = o.mediaFolder / "public", priv = o.mediaFolder / "private";
    const fs::path stamp = o.mediaFolder / "demo-media.json";
    // The stamp records the clip settings, so a change to them or to the version number makes the
    // next start delete both media folders.
    const json made = {{"version", 1},
                       {"clip", {o.clipWidth, o.clipHeight, o.clipFrames, o.framesPerSecond}}};
    json old;
    // Parsing without exceptions means a missing or malformed stamp leaves a value that never
    // equals made, so the folder is rebuilt.
    if (std::ifstream in(stamp); in) old = json::parse(in, nullptr, false);
    if (old != made) {
        // Made for another clip size, or never: start the folder afresh.
        fs::remove_all(pub);
        fs::remove_all(priv);
        fs::create_directories(o.mediaFolder);
        std::ofstream out(stamp);
        out << made.dump();
        if (!out) throw std::runtime_error("demo: cannot write " + stamp.string());
    }

    using Host = MediaLibrary::Host;
    using Maker = MediaLibrary::Maker;
    auto& media = peer.media();
    // Each file is made when it is first asked for and kept in the folder for later starts, so
    // a start costs nothing and the feed's first page makes only its own clips and covers. The
    // clips live under names that do not depend on the day; the private keys, which carry the
    // month of publication, point at them.
    auto coverMaker = [](Maker makeClip, fs::path clip, int width, int height) -> Maker {
        return [=](const fs::path& file) {
            if (!fs::exists(clip)) makeClip(clip);
            DemoMedia::writeCover(clip, file, width, height);
        };
    };
    // Maps a show id to its clip path and clip maker for the first showCount shows; it is used
    // below for videos, scenic covers and travel images, and clips.at throws for any other id.
    std::map<int64_t, std::pair<fs::path, Maker>> clips;
    for (int i = 0; i < o.showCount; ++i) {
        int64_t id = showId(i);
        Scene scene = areaOf(kShows[i].scenicId).scene;
        // Captures scene, i and the copied options by value, so the maker outlives this loop.
        Maker makeClip = [=](const fs::path& file) {
            DemoMedia::writeClip(file, scene, i, o.clipWidth, o.clipHeight, o.clipFrames,
                                 o.framesPerSecond);
        };
        fs::path clip = priv / "clips" / (std::to_string(id) + ".mp4");
        clips[id] = {clip, makeClip};
        struct Cut {
            std::string key;
            int width, height;
        };
        // Four covers per show go on the primary host, each stored under pub at its own key.
        const Cut cuts[] = {{coverKey(id, "640x380"), 640, 380},
                            {coverKey(id, "480x640"), 480, 640},
                            {coverKey(id, "290x190"), 290, 190},
                            {stopCoverKey(id), 300, 300}};
        for (const auto& c : cuts)
            media.addFile(Host::Primary, c.key, pub / c.key,
                          coverMaker(makeClip, clip, c.width, c.height));
    }
    // The seed is rebuilt with no host only for its keys; its video keys match those install
    // seeded because o.now is fixed.
    json content = seed("", o);
    for (const auto& show : content["shows"]) {
        std::string key = show["video"].get<std::string>();
        const auto& [clip, makeClip] = clips.at(show["show_id"].get<int64_t>());
        // The video key, which carries the month, is served on the secondary host from the
        // date-free clip path, and the key is registered as an object of the store.
        media.addFile(Host::Secondary, key, clip, makeClip);
        peer.objectStore().addObject(1, key);
    }
    for (const auto& a : kAreas) {
        // The area's cover is cut from its newest show.
        for (int i = 0; i < o.showCount; ++i) {
            if (kShows[i].scenicId != a.id) continue;
            const auto& [clip, makeClip] = clips.at(showId(i));
            media.addFile(Host::Primary, scenicCoverKey(a.id), pub / scenicCoverKey(a.id),
                          coverMaker(makeClip, clip, 200, 200));
            break;
        }
    }
    for (int i = 0; i < kPeopleCount; ++i) {
        for (bool large : {false, true}) {
            std::string key = avatarKey(kPeople[i].uid, large);
            // Each avatar is drawn from the person's index, 100 or 400 pixels a side.
            media.addFile(Host::Primary, key, pub / key, [i, large](const fs::path& file) {
                DemoMedia::writeAvatar(file, large ? 400 : 100, i);
            });
        }
    }
    for (const auto& t : kTracks) {
        media.addData(Host::Primary, musicKey(t.id), DemoMedia::tune(static_cast<int>(t.id), 2.0));
        // The same tune as MP3 beside it ("music/<id>.mp3"), for clients that play that form.
        auto mp3 = DemoMedia::tuneMp3(static_cast<int>(t.id), 2.0);
        std::string key = musicKey(t.id);
        // No MP3 is registered when tuneMp3 gives nothing; the substr drops ".wav", so track 1
        // gets "music/1.mp3".
        if (!mp3.empty())
            media.addData(Host::Primary, key.substr(0, key.size() - 4) + ".mp3", std::move(mp3));
    }
    // A stop's images are its own cover and the cover of the show before it in the feed.
    for (const auto& travel : content["travels"]) {
        for (const auto& stop : travel["stops"]) {
            int64_t id = stop["show_id"].get<int64_t>();
            const auto& images = stop["img_list"];
            for (size_t n = 0; n < images.size(); ++n) {
                // Image 0 uses the stop's own show, and later images use the show above it in the
                // feed (id - 1), or id + 1 for the newest show. Each image is stored at that
                // show's 640x380 cover file, so it shares the file instead of making a new one.
                int64_t from = n == 0 ? id : (id > kFirstShowId ? id - 1 : id + 1);
                const auto& [clip, makeClip] = clips.at(from);
                media.addFile(Host::Primary, images[n].get<std::string>(),
                              pub / coverKey(from, "640x380"),
                              coverMaker(makeClip, clip, 640, 380));
            }
        }
    }
}

// Options are checked before anything is seeded, so bad options leave the peer untouched.
void DemoData::install(Peer& peer, const Options& options) {
    checkOptions(options);
    // One instant for both halves: the private keys carry the month of publication.
    Options o = options;
    o.now = nowOf(options);
    std::string primary = peer.objectStore().primaryHost();
    // The primary host is known only once the peer has started; an empty host means start() has
    // not run.
    if (primary.empty()) throw std::logic_error("demo: start the peer before installing");
    // Seeds first, then registers media with the same o, whose fixed now keeps the video keys
    // equal in both halves.
    peer.seed(seed(primary, o));
    installMedia(peer, o);
}

std::unique_ptr<Peer> DemoData::start(const Options& o) {
    auto peer = std::make_unique<Peer>();
    // A given instant freezes the peer's clock there, matching the dates of the content.
    if (o.now) {
        peer->clock().setNow(*o.now);
    } else {
        peer->clock().followSystemClock(true);
    }
    // The peer must be started before install, which needs its primary host; the caller owns the
    // returned peer.
    peer->start();
    install(*peer, o);
    return peer;
}

}  // namespace jvpeer
