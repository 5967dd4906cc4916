/*
 * Exercises the write endpoints of the peer through the ContentTest fixture: likes, collections,
 * follows, comments, useful votes, reports and publishing. Each test calls an endpoint as a chosen
 * user and checks the JSON answer. It then reads the effect back, either through another endpoint
 * or straight from the peer's stored state (peer.shows(), peer.objectStore()). A call without a
 * Who acts as user 1001, as the expected rows show. Refusal tables confirm that a rejected request
 * gets a non-200 server_status, and where they recount, that it stored nothing.
 */
#include "ContentFixture.h"

namespace {

using jvpeer::PeerScript;
using jvtest::ContentTest;
using nlohmann::json;
using Who = ContentTest::Who;

class CatalogueActionTest : public ContentTest {};

// Answer shape of the toggle and check endpoints: the transport status as the text "200" plus an
// outcome. For an action, 1 means stored state changed and 0 means it already held. For a check, 1
// means the link exists.
json status(int value) {
    return {{"server_status", "200"}, {"status", value}};
}

TEST_F(CatalogueActionTest, LikeCollectAndFollowFlipStoredStateAndTheChecksReportIt) {
    json detail = call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 103}});
    // The link ids are read from show 103's own detail rather than written in, so the checks
    // follow whatever ids the seed gives that show.
    const json likeLink = {{"biz_link_id", detail["like_biz_link_id"]}};
    const json collectLink = {{"biz_link_id", detail["collect_biz_link_id"]}};
    const json show = {{"show_id", 103}};
    const json carol = {{"followed_id", 1003}};
    // One table row holds the action and its expected answer, then the check endpoint with its
    // fields and the state the check must report afterwards.
    struct Step {
        const char* name;
        const char* path;
        json fields;
        json answer;
        const char* checkPath;
        json checkFields;
        int checked;
    };
    // Rows run in order and each relies on the state the earlier rows left. Trace: like answers 1
    // and the check reports 1; liking again answers 0 and the check still reports 1. Uncollecting
    // before any collect answers 0, so like and collect are separate links.
    const Step steps[] = {
        {"like", "api/jorv/jorv_show/like_jorv_show", show, status(1),
         "uc/user/link/link_biz_check", likeLink, 1},
        {"like again changes nothing", "api/jorv/jorv_show/like_jorv_show", show, status(0),
         "uc/user/link/link_biz_check", likeLink, 1},
        {"the like is no collection", "api/jorv/jorv_show/un_collect_jorv_show", show, status(0),
         "uc/user/link/link_biz_check", collectLink, 0},
        {"collect", "api/jorv/jorv_show/collect_jorv_show", show, status(1),
         "uc/user/link/link_biz_check", collectLink, 1},
        {"unlike", "api/jorv/jorv_show/un_like_jorv_show", show, status(1),
         "uc/user/link/link_biz_check", likeLink, 0},
        {"uncollect", "api/jorv/jorv_show/un_collect_jorv_show", show, status(1),
         "uc/user/link/link_biz_check", collectLink, 0},
        {"follow", "uc/user/attention/attention_user", carol, status(1),
         "uc/user/attention/attention_user_check", carol, 1},
        {"unfollow", "uc/user/attention/un_attention_user", carol, status(1),
         "uc/user/attention/attention_user_check", carol, 0},
        {"unfollow again changes nothing", "uc/user/attention/un_attention_user", carol, status(0),
         "uc/user/attention/attention_user_check", carol, 0},
    };
    // Bob acts, Alice's own view of the same links stays untouched.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(call(s.path, s.fields, Who::Bob), s.answer);
        EXPECT_EQ(call(s.checkPath, s.checkFields, Who::Bob), status(s.checked));
        EXPECT_EQ(call("uc/user/link/link_biz_check", likeLink, Who::Alice), status(0));
    }
    // Link 6001 and the follow of 1001 are Bob's from the seed, untouched by the steps. A link id
    // no show uses reports 0 rather than an error.
    EXPECT_EQ(call("uc/user/link/link_biz_check", {{"biz_link_id", 6001}}, Who::Bob), status(1));
    EXPECT_EQ(call("uc/user/attention/attention_user_check", {{"followed_id", 1001}}, Who::Bob),
              status(1));
    EXPECT_EQ(call("uc/user/link/link_biz_check", {{"biz_link_id", 123456}}, Who::Bob), status(0));

    // The counters follow the likes and the follows.
    call("api/jorv/jorv_show/like_jorv_show", show, Who::Bob);
    call("api/jorv/jorv_show/like_jorv_show", show, Who::Alice);
    // Bob unliked during the steps, so the count of 2 is exactly these two likes.
    EXPECT_EQ(call("api/jorv/jorv_show/get_jorv_show_detail", show)["count_like"], 2);
    call("uc/user/attention/attention_user", {{"followed_id", 1003}}, Who::Alice);
    call("uc/user/attention/attention_user", {{"followed_id", 1003}}, Who::Bob);
    EXPECT_EQ(call("api/jorv/user/get_user_info", {{"user_id", 1003}})["count_fans"], 2);
    // 1002 is Bob's own id (the self-follow refusal below uses it). He follows 1001 from the seed
    // and now 1003, giving 2.
    EXPECT_EQ(call("api/jorv/user/get_user_info", {{"user_id", 1002}})["count_attention"], 2);
    json following = call("uc/user/attention/get_attention_user_list", json::object(), Who::Bob);
    // Carol is the second of Bob's two followed users, and her entry carries her counters as they
    // stand now, count_fans 2.
    ASSERT_EQ(following["list"].size(), 2u);
    EXPECT_EQ(following["list"][1], json::parse(R"({"id": 1003, "nick_name": "卡罗尔",
        "avatar_large": "https://media.example.com/avatar/carol_large.jpg",
        "avatar_small": "https://media.example.com/avatar/carol_small.jpg", "count_shows": 1,
        "count_fans": 2, "count_attention": 0})"));

    struct Refusal {
        const char* name;
        const char* path;
        json fields;
        const char* status;
    };
    // The status separates bad input (400: following oneself, a check without biz_link_id) from a
    // missing target (404: unknown show, unknown user).
    const Refusal refused[] = {
        {"unknown show", "api/jorv/jorv_show/like_jorv_show", {{"show_id", 999}}, "404"},
        {"follow oneself", "uc/user/attention/attention_user", {{"followed_id", 1002}}, "400"},
        {"follow nobody", "uc/user/attention/attention_user", {{"followed_id", 5}}, "404"},
        {"no identifier", "uc/user/link/link_biz_check", json::object(), "400"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(call(r.path, r.fields, Who::Bob)["server_status"], r.status);
    }
}

TEST_F(CatalogueActionTest, UncollectingTakesAListOfShowsAndChangesNothingWhenOneIsUnknown) {
    // Replaces the seeded shows with three of Carol's, all collected by Alice. A collected_by
    // entry is either an object with a collect_time or a bare uid. Show 42, given bare uids, sorts
    // after the timed ones.
    peer.seed(json::parse(R"({"shows": [
        {"show_id": 3, "uid": "u-carol", "collected_by": [{"uid": "u-alice",
                                                          "collect_time": "2026-06-10 08:00:00"}]},
        {"show_id": 17, "uid": "u-carol", "collected_by": [{"uid": "u-alice",
                                                           "collect_time": "2026-06-12 08:00:00"}]},
        {"show_id": 42, "uid": "u-carol", "collected_by": ["u-alice", "u-bob"]}]})"));
    json collected = call("api/jorv/user/my_jorv_show_collect_list", json::object());
    std::vector<int64_t> order;
    for (const auto& row : collected["list"])
        order.push_back(row["show_id"].get<int64_t>());
    EXPECT_EQ(order, (std::vector<int64_t>{17, 3, 42}));  // the latest collection first
    // A collect-list row joins the show with its uploader's id, nickname and small avatar, plus
    // the time of the collection.
    EXPECT_EQ(collected["list"][0], json::parse(R"({"show_id": 17, "video_group": 0, "id": 1003,
        "nick_name": "卡罗尔", "avatar_small": "https://media.example.com/avatar/carol_small.jpg",
        "collect_time": "2026-06-12 08:00:00"})"));

    // Each malformed list is refused whole: an unknown id, an empty item, a space, another
    // separator, or nothing. Show 3 stays collected each time, so no id is applied before the
    // whole list passes.
    for (const char* bad : {"3,99", "3,,17", "3, 17", "3;17", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(
            call("api/jorv/jorv_show/un_collect_jorv_show", {{"show_id", bad}})["server_status"],
            "200");
        EXPECT_TRUE(peer.shows().isCollected(3, "u-alice"));
    }
    // A valid comma list uncollects every listed show, but only for the caller; Bob's collection
    // of 42 stays, and Alice's list becomes empty.
    EXPECT_EQ(call("api/jorv/jorv_show/un_collect_jorv_show", {{"show_id", "3,17,42"}}), status(1));
    for (int64_t id : {3, 17, 42})
        EXPECT_FALSE(peer.shows().isCollected(id, "u-alice")) << id;
    EXPECT_TRUE(peer.shows().isCollected(42, "u-bob"));
    EXPECT_EQ(call("api/jorv/user/my_jorv_show_collect_list", json::object())["list"],
              json::array());
    // A list is for uncollecting only.
    EXPECT_EQ(call("api/jorv/jorv_show/collect_jorv_show", {{"show_id", "3,17"}})["server_status"],
              "400");
}

TEST_F(CatalogueActionTest, CommentsAndRepliesAreStoredInTheirThread) {
    peer.clock().setNow(1781503200);  // 2026-06-15 06:00:00 UTC
    json top =
        call("uc/user/cmnt/comment", {{"cmnt_link_id", 5001}, {"comment", "第一条"}}, Who::Bob);
    ASSERT_EQ(top["server_status"], "200");
    ASSERT_TRUE(top["cmnt_id"].is_number_integer());
    // The seeded thread 5001 already holds comments 1 and 2, so a new comment id must be above 2.
    EXPECT_GT(top["cmnt_id"].get<int64_t>(), 2);
    // The reply's text holds an ampersand and an equals sign, which must come back unchanged in
    // the list below.
    json reply =
        call("uc/user/cmnt/comment",
             {{"cmnt_link_id", 5001}, {"comment", "回复&x=1"}, {"parent_cmnt_id", top["cmnt_id"]}},
             Who::Alice);
    ASSERT_EQ(reply["server_status"], "200");

    // Page 0 of size 2 holds the two new comments with the reply first. Its row names the comment
    // it answers through reply_id and reply_comment, and its create_time is the time set on the
    // clock.
    json list = call("uc/user/cmnt/get_type_1_comment_list",
                     {{"cmnt_link_id", 5001}, {"page", 0}, {"page_size", 2}});
    // count_comments covers the whole thread, 2 seeded plus 2 new, not only the page.
    EXPECT_EQ(list["count_comments"], 4);
    EXPECT_EQ(list["list"][0], json({{"cmnt_id", reply["cmnt_id"]},
                                     {"id", 1001},
                                     {"nick_name", "爱丽丝"},
                                     {"comment", "回复&x=1"},
                                     {"star", 0},
                                     {"create_time", "2026-06-15 06:00:00"},
                                     {"reply_id", top["cmnt_id"]},
                                     {"reply_comment", "第一条"},
                                     {"count_useful", 0}}));
    EXPECT_FALSE(list["list"][1].contains("reply_id"));
    // Show 101 owns thread 5001, so its detail's counter moves with the thread.
    EXPECT_EQ(call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 101}})["count_comments"],
              4);

    // Show 102's thread is read from its detail, so the cross-thread case uses a real thread that
    // does not hold comment 1.
    json otherThread =
        call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 102}})["cmnt_link_id"];
    struct Case {
        const char* name;
        json fields;
        const char* status;
    };
    const Case refused[] = {
        {"blank", {{"cmnt_link_id", 5001}, {"comment", " \n\t"}}, "400"},
        {"no text", {{"cmnt_link_id", 5001}}, "400"},
        {"no thread", {{"cmnt_link_id", 4}, {"comment", "x"}}, "404"},
        {"reply across threads",
         {{"cmnt_link_id", otherThread}, {"comment", "x"}, {"parent_cmnt_id", 1}},
         "404"},
        {"reply to nothing",
         {{"cmnt_link_id", 5001}, {"comment", "x"}, {"parent_cmnt_id", 99}},
         "404"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("uc/user/cmnt/comment", c.fields)["server_status"], c.status);
    }
    // None of the refused comments was stored: the thread still counts 4.
    EXPECT_EQ(
        call("uc/user/cmnt/get_type_1_comment_list", {{"cmnt_link_id", 5001}})["count_comments"],
        4);
}

TEST_F(CatalogueActionTest, UsefulVotesCountOncePerPersonAndReportsAnswerTheirId) {
    const json vote = {{"cmnt_id", 2}};
    // A vote counts once per caller. Bob's repeat answers 0, while the client's vote answers 1,
    // taking comment 2 from its seeded 3 to 5.
    EXPECT_EQ(call("uc/user/cmnt/comment_userful", vote, Who::Bob), status(1));
    EXPECT_EQ(call("uc/user/cmnt/comment_userful", vote, Who::Bob), status(0));
    EXPECT_EQ(call("uc/user/cmnt/comment_userful", vote, Who::Client), status(1));
    EXPECT_EQ((*peer.shows().commentById(2))["count_useful"], 5);
    EXPECT_EQ(call("uc/user/cmnt/comment_userful", {{"cmnt_id", 77}})["server_status"], "404");

    const json report = {{"biz_id", 102}, {"biz_code", "jv_jorv_show"}, {"report_type", 99}};
    json first = call("api/jorv/other/report", report);
    json second = call("api/jorv/other/report", report, Who::Bob);
    ASSERT_TRUE(first["report_id"].is_number_integer());
    // Report ids are handed out one after another, even for the same show reported by another
    // user.
    EXPECT_EQ(second["report_id"].get<int64_t>(), first["report_id"].get<int64_t>() + 1);
    EXPECT_EQ(peer.shows().reportCount(), 2u);
    struct Case {
        const char* name;
        json change;
    };
    const Case refused[] = {
        {"unknown type", {{"report_type", 3}}},
        {"unknown kind of thing", {{"biz_code", "jv_comment"}}},
        {"unknown show", {{"biz_id", 999}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Each case copies the valid report and overwrites one field, so that field alone makes it
        // fail.
        json fields = report;
        fields.update(c.change);
        EXPECT_NE(call("api/jorv/other/report", fields)["server_status"], "200");
    }
    EXPECT_EQ(peer.shows().reportCount(), 2u);
}

TEST_F(CatalogueActionTest, PublishingTakesOnlyClipsTheObjectStoreHolds) {
    // Both keys must already be in the object store's seed, since publishing accepts only stored
    // keys. The second clip also carries a subtitle.
    json clips = json::array({
        {{"video", "jorv_show/2026/06/new1.mp4"}, {"lng", 120.151}, {"lat", 30.251}},
        {{"video", "jorv_show/2026/06/new2.mp4"},
         {"lng", 120.10},
         {"lat", 30.24},
         {"video_subtitle", "第二段"}},
    });
    // videos_json is sent as a JSON string, not as a nested array, so the peer has to parse it.
    // bk_id 2 picks background music 2.
    json published = call("api/jorv/jorv_show/pub_jorv_show",
                          {{"videos_json", clips.dump()}, {"show_intro", "新作"}, {"bk_id", 2}});
    ASSERT_EQ(published["server_status"], "200") << published.dump();
    json detail = call("api/jorv/jorv_show/get_jorv_show_detail",
                       {{"show_id", published["show_id"]}}, Who::Client);
    EXPECT_EQ(detail["video"], "jorv_show/2026/06/new1.mp4");
    EXPECT_EQ(detail["show_intro"], "新作");
    EXPECT_EQ(detail["scenic_name"], "西湖");  // the nearest area to the first clip
    EXPECT_EQ(detail["bk_url"], "music/2.mp3");
    EXPECT_EQ(detail["id"], 1001);
    // The first clip becomes the show's own video, and the second becomes its one child.
    ASSERT_EQ(detail["child_show_list"].size(), 1u);
    EXPECT_EQ(
        call("api/jorv/index/get_jorv_show_recommend_list", json::object())["list"][0]["show_id"],
        published["show_id"]);

    // The same clips published as a travel become two ordered stops. Each stop gets its own scenic
    // area from its position, and the subtitle turns into travel_intro.
    json travel = call("api/jorv/travels/pub_travels", {{"videos_json", clips.dump()}}, Who::Bob);
    ASSERT_EQ(travel["server_status"], "200") << travel.dump();
    json stops =
        call("api/jorv/travels/get_travels_detail", {{"travels_id", travel["travels_id"]}});
    EXPECT_EQ(stops["id"], 1002);
    ASSERT_EQ(stops["list"].size(), 2u);
    EXPECT_EQ(stops["list"][0]["video"], "jorv_show/2026/06/new1.mp4");
    EXPECT_EQ(stops["list"][1]["travel_intro"], "第二段");
    EXPECT_EQ(stops["list"][1]["scenic_name"], "灵隐寺");

    // The recommend list's length is kept so the refusals below can be shown to publish nothing.
    size_t before =
        call("api/jorv/index/get_jorv_show_recommend_list", json::object())["list"].size();
    struct Case {
        const char* name;
        std::string videosJson;
        const char* status;
    };
    // Each case is tried on both publishing paths. A list with one known and one unknown key is
    // refused whole. A key held only in the public bucket counts as missing. A position given as
    // text, out of range, or with one coordinate is bad input.
    const Case refused[] = {
        {"a key never uploaded",
         R"([{"video":"jorv_show/2026/06/new1.mp4","lng":1,"lat":1},
             {"video":"jorv_show/2026/06/ghost.mp4","lng":1,"lat":1}])",
         "404"},
        {"a key in the public bucket", R"([{"video":"avatar/x_large.jpg","lng":1,"lat":1}])",
         "404"},
        {"not JSON", "[{", "400"},
        {"no clips", "[]", "400"},
        {"an object, not a list", R"({"video":"jorv_show/2026/06/new1.mp4"})", "400"},
        {"position as text", R"([{"video":"jorv_show/2026/06/new1.mp4","lng":"1","lat":1}])",
         "400"},
        {"latitude out of range", R"([{"video":"jorv_show/2026/06/new1.mp4","lng":1,"lat":91}])",
         "400"},
        {"a longitude without a latitude", R"([{"video":"jorv_show/2026/06/new1.mp4","lng":1}])",
         "400"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        for (const char* path :
             {"api/jorv/jorv_show/pub_jorv_show", "api/jorv/travels/pub_travels"})
            EXPECT_EQ(call(path, {{"videos_json", c.videosJson}})["server_status"], c.status)
                << path;
    }
    // An unknown bk_id is a missing target.
    EXPECT_EQ(call("api/jorv/jorv_show/pub_jorv_show",
                   {{"videos_json", clips.dump()}, {"bk_id", 77}})["server_status"],
              "404");
    EXPECT_EQ(call("api/jorv/index/get_jorv_show_recommend_list", json::object())["list"].size(),
              before);

    // Once the key is added to the store, the same kind of request succeeds; a position of 0, 0 is
    // accepted.
    peer.objectStore().addObject(1, "jorv_show/2026/06/late.mp4");
    EXPECT_EQ(
        call("api/jorv/jorv_show/pub_jorv_show",
             {{"videos_json",
               R"([{"video":"jorv_show/2026/06/late.mp4","lng":0,"lat":0}])"}})["server_status"],
        "200");

    // A clip made without a fix is published without a place (and so without a scenic area).
    json unplaced = call("api/jorv/jorv_show/pub_jorv_show",
                         {{"videos_json", R"([{"video":"jorv_show/2026/06/late.mp4"}])"}});
    ASSERT_EQ(unplaced["server_status"], "200");
    // The stored show is read straight from the peer, so lat, lng and scenic_id are proved absent
    // from storage, not just left out of an answer.
    auto shown = peer.shows().show(unplaced["show_id"].get<int64_t>());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->contains("lat"));
    EXPECT_FALSE(shown->contains("lng"));
    EXPECT_FALSE(shown->contains("scenic_id"));
}

TEST_F(CatalogueActionTest, ScriptsSendTheStatusAsANumberAndAvinfoAsText) {
    PeerScript script;
    // statusForm Number sends server_status as a number, and avinfoAsText sends avinfo as a JSON
    // string that must parse to the stored object.
    script.statusForm = PeerScript::StatusForm::Number;
    script.avinfoAsText = true;
    peer.script("api/jorv/jorv_show/get_jorv_show_detail", script);
    json detail = call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 101}});
    EXPECT_EQ(detail["server_status"], 200);
    ASSERT_TRUE(detail["avinfo"].is_string());
    EXPECT_EQ(json::parse(detail["avinfo"].get<std::string>()),
              json::parse(R"({"streams": [{"width": 640, "height": 480}]})"));
    EXPECT_EQ(detail["show_id"], 101);

    // The script is set again for the second call; with it, the 404 for an unknown show also comes
    // as a number.
    peer.script("api/jorv/jorv_show/get_jorv_show_detail", script);
    EXPECT_EQ(call("api/jorv/jorv_show/get_jorv_show_detail", {{"show_id", 999}})["server_status"],
              404);

    PeerScript text;
    // With statusForm Text the status stays the string "200".
    text.statusForm = PeerScript::StatusForm::Text;
    peer.script("uc/user/user/check_phone", text);
    EXPECT_EQ(post("uc/user/user/check_phone", {{"phone", "13800138000"}})["server_status"], "200");
}

}  // namespace
