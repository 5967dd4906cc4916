/*
 * Checks the read endpoints of the peer, and the token guard on every path, against the
 * ContentTest seed. Ids recur across tests: shows from 101 plus kBigShow, users 1001 to 1003,
 * comment thread 5001, and scenic areas 7 and 8. Most checks compare whole JSON answers, so a
 * renamed, missing or extra field fails. List checks also pin order and paging.
 */
#include "ContentFixture.h"

namespace {

using jvtest::ContentTest;
using nlohmann::json;
using Who = ContentTest::Who;

class CatalogueReadTest : public ContentTest {};

// needsAccount marks paths that refuse the anonymous client with 401 and "请先登录". On the other
// paths the client may get anything but 401 or 403.
struct Guard {
    const char* path;
    bool needsAccount;
};

const Guard kEveryPath[] = {
    {"api/jorv/index/get_jorv_show_recommend_list", false},
    {"api/jorv/user/get_user_info", false},
    {"api/jorv/other/report", true},
    {"api/jorv/travels/get_travels_detail", false},
    {"api/jorv/travels/footprint", false},
    {"api/jorv/travels/pub_travels", true},
    {"api/jorv/user/my_jorv_show_list", true},
    {"api/jorv/user/my_jorv_show_collect_list", true},
    {"api/jorv/scenic/get_scenic_by_geo", false},
    {"api/jorv/jorv_show/get_jorv_show_list", false},
    {"api/jorv/jorv_show/get_jorv_show_detail", false},
    {"api/jorv/jorv_show/get_scenic_area_list", false},
    {"api/jorv/jorv_show/pub_jorv_show", true},
    {"api/jorv/jorv_show/like_jorv_show", true},
    {"api/jorv/jorv_show/un_like_jorv_show", true},
    {"api/jorv/jorv_show/collect_jorv_show", true},
    {"api/jorv/jorv_show/un_collect_jorv_show", true},
    {"api/jorv/jorv_show/get_bkmusiclist", false},
    {"uc/user/cmnt/get_type_1_comment_list", false},
    {"uc/user/cmnt/comment", true},
    {"uc/user/cmnt/comment_userful", false},
    {"api/utils/qiniu/get_upload_token", true},
    {"api/utils/qiniu/get_private_down_url", false},
    {"uc/user/attention/attention_user", true},
    {"uc/user/attention/un_attention_user", true},
    {"uc/user/attention/attention_user_check", true},
    {"uc/user/attention/get_attention_user_list", true},
    {"uc/user/link/link_biz_check", true},
};

TEST_F(CatalogueReadTest, EveryPathChecksTheTokenAndTheUidAsARealServerWould) {
    for (const auto& g : kEveryPath) {
        SCOPED_TRACE(g.path);
        // The probes send empty fields, so the guard must answer before any field check. No token
        // gives 401 with a text server_error, and an unknown token also gives 401. Alice's token
        // with Bob's uid gives 403, so token and uid must belong together.
        json none = call(g.path, json::object(), Who::Nobody);
        EXPECT_EQ(none["server_status"], "401");
        EXPECT_TRUE(none["server_error"].is_string());
        EXPECT_EQ(call(g.path, {{"access_token", "forged"}}, Who::Nobody)["server_status"], "401");
        EXPECT_EQ(call(g.path, {{"access_token", aliceToken}, {"uid", "u-bob"}},
                       Who::Nobody)["server_status"],
                  "403");
        json client = call(g.path, json::object(), Who::Client);
        if (g.needsAccount) {
            EXPECT_EQ(client, json({{"server_status", "401"}, {"server_error", "请先登录"}}));
        } else {
            // Empty fields may still earn a 400 here; only the guard's codes are ruled out.
            EXPECT_NE(client["server_status"], "401") << client.dump();
            EXPECT_NE(client["server_status"], "403") << client.dump();
        }
    }
    // Moving the peer clock 7200 seconds on outlasts the tokens the fixture issued, so even an
    // open path answers 401.
    peer.clock().advance(7200);
    EXPECT_EQ(call("api/jorv/jorv_show/get_bkmusiclist", json::object())["server_status"], "401");
}

TEST_F(CatalogueReadTest, TheShowDetailCarriesEveryFieldUnderItsOwnName) {
    json detail = call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 101}}, Who::Client);
    EXPECT_EQ(detail, json::parse(R"({
        "server_status": "200", "show_id": 101, "id": 1001, "nick_name": "爱丽丝",
        "show_intro": "湖边", "video_cover_480x640": "cover/101_480x640.jpg",
        "video": "jorv_show/2026/06/a.mp4", "video_group": 0, "video_time": 15, "video_type": 1,
        "video_rotate": 0, "count_view": 12, "count_like": 1, "cmnt_link_id": 5001,
        "count_comments": 2, "like_biz_link_id": 6001, "collect_biz_link_id": 7001,
        "scenic_id": 7, "scenic_name": "西湖", "lng": 120.15, "lat": 30.25,
        "create_time": "2026-06-01 10:00:00",
        "avinfo": {"streams": [{"width": 640, "height": 480}]}, "bk_url": "music/1.mp3",
        "child_show_list": [{"show_id": 106, "video_time": 8}]})"));

    // A travel stop names its travel; identifiers past 2^53 go out exactly.
    EXPECT_EQ(call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 104}})["travels_id"], 9);
    // The id is sent as decimal text and read back as int64. 2^53 + 1 is the first integer a
    // double cannot hold, so any pass through a double would change it.
    auto raw =
        client.postBlocking("api/jorv/jorv_show/get_jorv_show_detail",
                            {{"show_id", "9007199254740993"}, {"access_token", clientAccess}});
    ASSERT_TRUE(raw) << raw.error();
    ASSERT_TRUE(raw->answer);
    EXPECT_EQ((*raw->answer)["show_id"].get<int64_t>(), kBigShow);

    struct Case {
        const char* name;
        json fields;
        const char* status;
    };
    // 9223372036854775808 is one past the int64 maximum, so it is bad input like text, while a
    // well-formed unknown id is 404. No refusal echoes show_id.
    const Case refused[] = {
        {"unknown show", {{"show_id", 999}}, "404"},
        {"no show", json::object(), "400"},
        {"not a number", {{"show_id", "12abc"}}, "400"},
        {"beyond 64 bits", {{"show_id", "9223372036854775808"}}, "400"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        json answer = call("api/jorv/jorv_show/get_jorv_show_detail", c.fields);
        EXPECT_EQ(answer["server_status"], c.status);
        EXPECT_FALSE(answer.contains("show_id"));
    }
}

TEST_F(CatalogueReadTest, ListsPageByPageAndPageSizeAndAShortPageEndsThem) {
    // Calls a list path and keeps only the show ids, in answer order.
    auto ids = [&](const std::string& path, json fields) {
        json answer = call(path, fields);
        std::vector<int64_t> out;
        for (const auto& row : answer["list"])
            out.push_back(row["show_id"].get<int64_t>());
        return out;
    };
    const std::string recommend = "api/jorv/index/get_jorv_show_recommend_list";
    using V = std::vector<int64_t>;
    struct Case {
        const char* name;
        json fields;
        V want;
    };
    // Trace: the six shows run newest first. With page_size 4, page 1 starts at index 4 and yields
    // the last two, 101 and kBigShow. Page 5 starts past the end and yields nothing. Size 0 also
    // yields nothing rather than an error, and no fields at all gives a default size that holds
    // all six.
    const Case cases[] = {
        {"first page, newest first", {{"page", 0}, {"page_size", 2}}, V{105, 104}},
        {"second page", {{"page", 1}, {"page_size", 2}}, V{103, 102}},
        {"short last page", {{"page", 1}, {"page_size", 4}}, V{101, kBigShow}},
        {"past the end", {{"page", 5}, {"page_size", 4}}, V{}},
        {"size zero", {{"page", 0}, {"page_size", 0}}, V{}},
        {"default size holds all six", json::object(), V{105, 104, 103, 102, 101, kBigShow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(recommend, c.fields), c.want);
    }
    // A negative page, a textual size and a fractional page are each 400.
    for (json bad : {json{{"page", -1}}, json{{"page_size", "ten"}}, json{{"page", "1.5"}}}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_EQ(call(recommend, bad)["server_status"], "400");
    }
    // Page 4 of size 1 is the fifth show, 101; recommend rows use the 640x380 cover and carry no
    // uploader fields.
    json row = call(recommend, {{"page", 4}, {"page_size", 1}})["list"][0];
    EXPECT_EQ(row, json::parse(R"({"show_id": 101, "show_intro": "湖边", "scenic_id": 7,
        "scenic_name": "西湖", "video_cover_640x380": "cover/101_640x380.jpg", "count_view": 12,
        "count_like": 1, "count_comments": 2, "create_time": "2026-06-01 10:00:00"})"));
}

TEST_F(CatalogueReadTest, TheScenicShowListFiltersByAreaAndTypeWithItsComments) {
    const std::string path = "api/jorv/jorv_show/get_jorv_show_list";
    // Page size 0 returns only the area's display flags with an empty list. Area 7 shows travels
    // and the wall but not live, and area 8 shows neither travels nor the wall.
    json probe = call(path, {{"page", 0},
                             {"page_size", 0},
                             {"comment_size", 0},
                             {"type", 1},
                             {"scenic_id", 7},
                             {"lat", "30.25"},
                             {"lng", "120.15"}});
    EXPECT_EQ(probe, json::parse(R"({"server_status": "200", "display_travels": 1,
        "display_wall": 1, "display_live": 0, "list": []})"));
    json other = call(path, {{"page_size", 0}, {"scenic_id", 8}});
    EXPECT_EQ(other["display_travels"], 0);
    EXPECT_EQ(other["display_wall"], 0);

    struct Case {
        const char* name;
        int type;
        std::vector<int64_t> want;
    };
    // Orders in area 7: type 1 by likes, type 2 newest first, type 3 only travel stops, type 4
    // only wall shows, and type 5 (live) is empty here.
    const Case cases[] = {
        {"recommended: most liked first", 1, {102, 101, 104}},
        {"newest", 2, {104, 102, 101}},
        {"travels", 3, {104, 102}},
        {"wall", 4, {102}},
        {"live", 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json answer = call(path, {{"page", 0},
                                  {"page_size", 20},
                                  {"type", c.type},
                                  {"scenic_id", 7},
                                  {"comment_size", 2}});
        std::vector<int64_t> got;
        for (const auto& r : answer["list"])
            got.push_back(r["show_id"].get<int64_t>());
        EXPECT_EQ(got, c.want);
    }
    // Rows here use the 290x190 cover and embed up to comment_size comments. With 1, show 101
    // carries its newest comment, which names the answered comment's user as reply_user_id rather
    // than reply_id.
    json rows = call(path, {{"type", 2}, {"scenic_id", 7}, {"comment_size", 1}})["list"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], json::parse(R"({"show_id": 101, "id": 1001, "nick_name": "爱丽丝",
        "video_group": 0, "show_intro": "湖边", "scenic_name": "西湖",
        "video_cover_290x190": "cover/101_290x190.jpg", "video_type": 1, "count_view": 12,
        "count_like": 1, "create_time": "2026-06-01 10:00:00", "count_comments": 2,
        "comment_list": [{"cmnt_id": 2, "id": 1001, "nick_name": "爱丽丝", "comment": "谢谢",
                          "create_time": "2026-06-01 12:00:00", "reply_user_id": 1002,
                          "reply_comment": "好美"}]})"));
    // An unknown area is 404; type 6, outside 1 to 5, and a non-numeric lat are 400.
    EXPECT_EQ(call(path, {{"scenic_id", 77}})["server_status"], "404");
    EXPECT_EQ(call(path, {{"type", 6}})["server_status"], "400");
    EXPECT_EQ(call(path, {{"lat", "north"}})["server_status"], "400");
}

TEST_F(CatalogueReadTest, CommentsListNewestFirstWithTheCommentRepliedTo) {
    json answer = call("uc/user/cmnt/get_type_1_comment_list",
                       {{"cmnt_link_id", 5001}, {"page", 0}, {"page_size", 10}}, Who::Client);
    // Rows without a reply leave reply_id and reply_comment out. Comment 1's row also has no
    // nick_name.
    EXPECT_EQ(answer, json::parse(R"({"server_status": "200", "cmnt_link_id": 5001,
        "count_comments": 2, "list": [
          {"cmnt_id": 2, "id": 1001, "nick_name": "爱丽丝", "comment": "谢谢", "star": 0,
           "create_time": "2026-06-01 12:00:00", "reply_id": 1, "reply_comment": "好美",
           "count_useful": 3},
          {"cmnt_id": 1, "id": 1002, "comment": "好美", "star": 0,
           "create_time": "2026-06-01 11:00:00", "count_useful": 0}]})"));
    // Page 1 of size 1 is the second newest, comment 1.
    EXPECT_EQ(call("uc/user/cmnt/get_type_1_comment_list",
                   {{"cmnt_link_id", 5001}, {"page", 1}, {"page_size", 1}})["list"][0]["cmnt_id"],
              1);
    EXPECT_EQ(call("uc/user/cmnt/get_type_1_comment_list", {{"cmnt_link_id", 4}})["server_status"],
              "404");
}

TEST_F(CatalogueReadTest, UsersTravelsScenicAreasAndMusicAnswerFromTheStoredState) {
    EXPECT_EQ(call("api/jorv/user/get_user_info", {{"user_id", 1003}}, Who::Client),
              json::parse(R"({"server_status": "200", "id": 1003, "nick_name": "卡罗尔",
                  "avatar_small": "https://media.example.com/avatar/carol_small.jpg",
                  "avatar_large": "https://media.example.com/avatar/carol_large.jpg",
                  "count_shows": 1, "count_fans": 0, "count_attention": 0, "city": "杭州"})"));
    json alice = call("api/jorv/user/get_user_info", {{"user_id", 1001}});
    EXPECT_EQ(alice["count_shows"], 3);  // a clip inside a show is no show of its own
    EXPECT_EQ(alice["count_fans"], 1);
    EXPECT_EQ(call("api/jorv/user/get_user_info", {{"user_id", 4242}})["server_status"], "404");

    json stop104 = call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 104}});
    json stop102 = call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 102}});
    json travel = call("api/jorv/travels/get_travels_detail", {{"travels_id", 9}});
    // Stop 102 has no cover, video or position, so those keys are absent, while video_time and
    // img_list come out as 0 and [].
    json want = json::parse(R"({"server_status": "200", "travels_id": 9, "id": 1002,
        "list": [
          {"show_id": 104, "video_cover": "cover/104.jpg", "video": "jorv_show/2026/06/d.mp4",
           "video_time": 0, "lng": 120.16, "lat": 30.26, "travel_time": "2026-06-04 09:00:00",
           "travel_intro": "断桥", "scenic_id": 7, "scenic_name": "西湖",
           "img_list": ["img/1.jpg", "img/2.jpg"]},
          {"show_id": 102, "video_time": 0, "travel_time": "2026-06-02 10:00:00",
           "scenic_id": 7, "scenic_name": "西湖", "img_list": []}]})");
    // The stops' link ids are copied in from each show's detail; their values are not fixed, only
    // that the two stops differ.
    for (auto [row, show] : {std::pair{0, &stop104}, std::pair{1, &stop102}}) {
        for (const char* key : {"like_biz_link_id", "collect_biz_link_id"}) {
            ASSERT_TRUE((*show)[key].is_number_integer());
            want["list"][row][key] = (*show)[key];
        }
    }
    EXPECT_EQ(travel, want);
    EXPECT_NE(stop104["like_biz_link_id"], stop102["like_biz_link_id"]);
    // For a show that is a travel stop, footprint answers the whole travel, identical to
    // get_travels_detail.
    EXPECT_EQ(call("api/jorv/travels/footprint", {{"show_id", 104}}), travel);

    // For a show in no travel, footprint builds the uploader's trail from their shows instead,
    // without travels_id.
    json trail = call("api/jorv/travels/footprint", {{"show_id", 103}});
    EXPECT_FALSE(trail.contains("travels_id"));
    EXPECT_EQ(trail["id"], 1001);
    std::vector<int64_t> stops;
    for (const auto& s : trail["list"])
        stops.push_back(s["show_id"].get<int64_t>());
    EXPECT_EQ(stops, (std::vector<int64_t>{101, 103, 105}));

    EXPECT_EQ(call("api/jorv/jorv_show/get_scenic_area_list", {{"keyword", "西"}}),
              json::parse(R"({"server_status": "200", "list": [{"scenic_id": 7,
                  "scenic_name": "西湖",
                  "scenic_cover_200x200": "https://media.example.com/scenic/7.jpg"}]})"));
    // An empty keyword matches every area, all three.
    EXPECT_EQ(call("api/jorv/jorv_show/get_scenic_area_list", {{"keyword", ""}})["list"].size(),
              3u);
    // A position picks an area near it, while 0, 0 lies near none and gives 404.
    EXPECT_EQ(call("api/jorv/scenic/get_scenic_by_geo", {{"lat", 30.241}, {"lng", 120.101}}),
              json::parse(R"({"server_status": "200", "scenic_id": 8, "scenic_name": "灵隐寺",
                  "scenic_type": 2})"));
    EXPECT_EQ(call("api/jorv/scenic/get_scenic_by_geo", {{"lat", 0}, {"lng", 0}})["server_status"],
              "404");
    EXPECT_EQ(call("api/jorv/jorv_show/get_bkmusiclist", json::object()),
              json::parse(R"({"server_status": "200", "list": [
                  {"bk_id": 1, "bk_name": "春天", "bk_url": "music/1.mp3"},
                  {"bk_id": 2, "bk_name": "夏夜", "bk_url": "music/2.mp3"}]})"));
}

}  // namespace
