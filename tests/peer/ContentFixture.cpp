/*
 * Seeds the base fixture's peer with a fixed content set parsed from one JSON literal, then signs
 * in two users and obtains a client-credentials token. The three access tokens are kept on the
 * fixture. `call` stamps the chosen caller's token, and for a person their uid, onto the request
 * fields before posting. Seeding and sign-in happen in that order inside `SetUp`, so every test
 * starts with content and tokens in place.
 */
#include "ContentFixture.h"

namespace jvtest {

using nlohmann::json;

void ContentTest::SetUp() {
    // The base setup runs first, before anything here uses `peer`.
    PeerTest::SetUp();
    // nlohmann parses integer literals into integer types, so show id 9007199254740993 keeps its
    // exact value, where a double would round it to 2^53. Show 106 points at 101 through
    // `parent_show_id`. Comment 2 answers comment 1 through `parent_cmnt_id`. The travel's second
    // stop carries only a `show_id`. The objects list mixes plain keys with one entry that names
    // its bucket.
    peer.seed(json::parse(R"({
        "users": [{"uid": "u-carol", "id": 1003, "nick_name": "卡罗尔", "address_normal": "杭州",
                   "avatar_small": "https://media.example.com/avatar/carol_small.jpg",
                   "avatar_large": "https://media.example.com/avatar/carol_large.jpg"}],
        "scenic_areas": [
          {"scenic_id": 7, "scenic_name": "西湖", "lat": 30.25, "lng": 120.15,
           "scenic_cover_200x200": "https://media.example.com/scenic/7.jpg"},
          {"scenic_id": 8, "scenic_name": "灵隐寺", "scenic_type": 2, "lat": 30.24, "lng": 120.10},
          {"scenic_id": 9, "scenic_name": "故宫", "lat": 39.92, "lng": 116.40}],
        "bk_music": [{"bk_id": 1, "bk_name": "春天", "bk_url": "music/1.mp3"},
                     {"bk_id": 2, "bk_name": "夏夜", "bk_url": "music/2.mp3"}],
        "shows": [
          {"show_id": 101, "uid": "u-alice", "show_intro": "湖边", "scenic_id": 7,
           "video": "jorv_show/2026/06/a.mp4", "video_cover_640x380": "cover/101_640x380.jpg",
           "video_cover_480x640": "cover/101_480x640.jpg",
           "video_cover_290x190": "cover/101_290x190.jpg", "video_time": 15, "count_view": 12,
           "lat": 30.25, "lng": 120.15, "create_time": "2026-06-01 10:00:00", "bk_id": 1,
           "avinfo": {"streams": [{"width": 640, "height": 480}]},
           "cmnt_link_id": 5001, "like_biz_link_id": 6001, "collect_biz_link_id": 7001,
           "liked_by": ["u-bob"]},
          {"show_id": 106, "uid": "u-alice", "parent_show_id": 101, "video_time": 8,
           "create_time": "2026-06-01 10:00:00"},
          {"show_id": 102, "uid": "u-bob", "scenic_id": 7, "count_like": 5, "video_type": 4,
           "create_time": "2026-06-02 10:00:00"},
          {"show_id": 103, "uid": "u-alice", "scenic_id": 8, "create_time": "2026-06-03 10:00:00"},
          {"show_id": 104, "uid": "u-bob", "scenic_id": 7, "video": "jorv_show/2026/06/d.mp4",
           "video_cover": "cover/104.jpg", "lat": 30.26, "lng": 120.16,
           "create_time": "2026-06-04 10:00:00"},
          {"show_id": 105, "uid": "u-alice", "scenic_id": 9, "create_time": "2026-06-05 10:00:00"},
          {"show_id": 9007199254740993, "uid": "u-carol", "scenic_id": 9, "show_intro": "大数",
           "create_time": "2026-05-01 10:00:00"}],
        "travels": [{"travels_id": 9, "uid": "u-bob",
                     "stops": [{"show_id": 104, "travel_time": "2026-06-04 09:00:00",
                                "travel_intro": "断桥", "img_list": ["img/1.jpg", "img/2.jpg"]},
                               {"show_id": 102}]}],
        "comments": [
          {"cmnt_id": 1, "cmnt_link_id": 5001, "uid": "u-bob", "comment": "好美",
           "create_time": "2026-06-01 11:00:00"},
          {"cmnt_id": 2, "cmnt_link_id": 5001, "uid": "u-alice", "comment": "谢谢",
           "parent_cmnt_id": 1, "count_useful": 3, "create_time": "2026-06-01 12:00:00"}],
        "follows": [{"follower": "u-bob", "followed": "u-alice"}],
        "objects": ["jorv_show/2026/06/new1.mp4", "jorv_show/2026/06/new2.mp4",
                    {"bucket": 2, "key": "avatar/x_large.jpg"}],
        "media_hosts": {"primary": "https://media.example.com/",
                        "secondary": "https://private.example.com"}
    })"));
    // `value` with an empty default means a sign-in answer without `access_token` leaves an empty
    // token rather than throwing, so later calls go out with an empty token.
    aliceToken = signIn("alice", "correct horse").value("access_token", "");
    bobToken = signIn("bob", "bob-password").value("access_token", "");
    clientAccess = clientToken().value("access_token", "");
}

// `fields` is taken by value, so stamping never alters the caller's object. For Alice or Bob, any
// `access_token` or `uid` the caller set is overwritten. `Client` adds only the token, with no
// uid. `Nobody` posts the fields untouched.
json ContentTest::call(const std::string& path, json fields, Who who) {
    switch (who) {
        case Who::Alice:
            fields["access_token"] = aliceToken;
            fields["uid"] = "u-alice";
            break;
        case Who::Bob:
            fields["access_token"] = bobToken;
            fields["uid"] = "u-bob";
            break;
        case Who::Client:
            fields["access_token"] = clientAccess;
            break;
        case Who::Nobody:
            break;
    }
    return post(path, fields);
}

}  // namespace jvtest
