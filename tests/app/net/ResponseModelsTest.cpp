/*
 * Checks the app's answer models against sample server rows. Each model's declared field names
 * must match its sample's keys, and reading a sample with fromDictionary then writing it back with
 * toDictionary must give the sample again. everyModel pairs each model type with its sample
 * through function pointers made by templates, so the first two tests loop over every model with
 * the same code. The other tests cover non-object input, unknown keys at each nesting level, typed
 * reading of large ids, dates, URLs and nested lists, and copying a row into a screen subclass
 * through its dictionary form.
 */
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ResponseModelFixture.h"
#include "net/IWRespAttentionUserList.h"
#include "net/IWRespBkMusicList.h"
#include "net/IWRespJorvShowDetail.h"
#include "net/IWRespJorvShowList.h"
#include "net/IWRespJorvShowRecommendList.h"
#include "net/IWRespMyJorvShowCollectList.h"
#include "net/IWRespMyJorvShowList.h"
#include "net/IWRespScenicAreaList.h"
#include "net/IWRespScenicByGeo.h"
#include "net/IWRespTravelsDetail.h"
#include "net/IWRespType1CommentList.h"
#include "net/IWRespUserInfo.h"

namespace {

using nlohmann::json;

// Realistic rows as the server sends them: every field of the model present, in the canonical
// form its kind writes back (dates in the local text form, decimals with a fraction).
const json kRecommendRow = json::parse(R"({
    "show_id": 9007199254740993, "show_intro": "黄山日出，云海翻腾", "scenic_id": 1024,
    "scenic_name": "黄山风景区", "video_cover_640x380": "cover/2026/06/15/a1b2c3_640x380.jpg",
    "count_view": 12873, "count_like": 356, "count_comments": 41,
    "create_time": "2026-06-15 14:00:00"})");

// Nested comment row of a show-list row. Its reply_avatar_small is a relative path while
// avatar_small is an absolute URL, and a later test expects the relative text to read back
// unchanged.
const json kShowListCommentRow = json::parse(R"({
    "cmnt_id": 88001, "id": 10086, "nick_name": "小明",
    "avatar_small": "https://img.jorvista.cn/avatar/10086_s.jpg", "comment": "太美了！",
    "create_time": "2026-06-15 09:30:05", "reply_user_id": 10010, "reply_nick_name": "阿花",
    "reply_avatar_small": "avatar/10010_s.jpg", "reply_comment": "下次一起去"})");

// Built in a lambda so comment_list can be set to an array holding the comment row above.
// Namespace-scope variables in one file are initialised in the order they are defined, so
// kShowListCommentRow is ready here.
const json kShowListRow = [] {
    auto row = json::parse(R"({
        "show_id": 5001, "id": 10086, "nick_name": "小明",
        "avatar_small": "https://img.jorvista.cn/avatar/10086_s.jpg", "video_group": 2,
        "show_intro": "西湖断桥残雪", "scenic_name": "西湖", "video_cover_290x190": "cover/5001_290x190.jpg",
        "video_type": 1, "count_view": 980, "count_like": 77, "create_time": "2026-01-02 08:15:00",
        "count_comments": 3})");
    row["comment_list"] = json::array({kShowListCommentRow});
    return row;
}();

// Child rows carry only the two fields their model declares. video_time has a fraction, so it must
// round-trip as a decimal.
const json kChildShowRow = json::parse(R"({"show_id": 5002, "video_time": 12.5})");

// Mixes an id above 2^53, floating coordinates, an avinfo object that is read back as raw JSON,
// and a nested child list added after parsing.
const json kShowDetail = [] {
    auto detail = json::parse(R"({
        "server_status": "200", "show_id": 9007199254740993, "id": 10086, "nick_name": "小明",
        "avatar_small": "https://img.jorvista.cn/avatar/10086_s.jpg", "show_intro": "鼓浪屿的黄昏",
        "video_cover_480x640": "cover/5001_480x640.jpg", "video": "video/2026/06/15/a1b2c3.mp4",
        "video_group": 2, "video_time": 15.25, "video_type": 1, "video_rotate": 90,
        "count_view": 12873, "count_like": 356, "cmnt_link_id": 70001, "count_comments": 41,
        "like_biz_link_id": 90001, "collect_biz_link_id": 90002, "scenic_id": 1024,
        "scenic_name": "鼓浪屿", "lng": 118.0671, "lat": 24.4478,
        "create_time": "2026-06-15 14:00:00", "travels_id": 3001,
        "avinfo": {"streams": [{"codec_type": "video", "width": 640, "height": 480}],
                   "format": {"duration": "15.250000"}},
        "bk_url": "music/bk_17.mp3"})");
    detail["child_show_list"] = json::array({kChildShowRow});
    return detail;
}();

// cmnt_id is 2^53 + 3, beyond the range where a double holds every integer, so reading it through
// a double would change it and break the round trip.
const json kCommentRow = json::parse(R"({
    "cmnt_id": 9007199254740995, "id": 10086, "nick_name": "小明",
    "avatar_small": "https://img.jorvista.cn/avatar/10086_s.jpg", "comment": "求拍摄地点～",
    "star": 5, "create_time": "2026-06-14 23:59:59", "reply_id": 88001, "reply_nick_name": "阿花",
    "reply_avatar_small": "https://img.jorvista.cn/avatar/10010_s.jpg",
    "reply_comment": "在南普陀寺后山", "count_useful": 12})");

// Used directly for the attention-list rows. everyModel adds city and server_status to it for
// IWRespUserInfo.
const json kUserRow = json::parse(R"({
    "id": 10086, "nick_name": "小明", "avatar_large": "https://img.jorvista.cn/avatar/10086_l.jpg",
    "avatar_small": "https://img.jorvista.cn/avatar/10086_s.jpg", "count_shows": 23,
    "count_fans": 1200, "count_attention": 56})");

const json kMyShowRow = json::parse(R"({
    "show_id": 5001, "video_group": 2, "show_intro": "洱海骑行", "scenic_name": "大理古城",
    "video_cover_290x190": "cover/5001_290x190.jpg", "count_view": 300, "count_like": 20,
    "count_comments": 4, "create_time": "2025-12-31 23:00:00"})");

const json kCollectRow = json::parse(R"({
    "show_id": 5003, "video_group": 1, "show_intro": "长城秋色", "scenic_name": "八达岭长城",
    "video_cover_290x190": "cover/5003_290x190.jpg", "id": 10010, "nick_name": "阿花",
    "avatar_small": "https://img.jorvista.cn/avatar/10010_s.jpg",
    "collect_time": "2026-06-10 20:45:30"})");

const json kScenicAreaRow = json::parse(R"({
    "scenic_id": 1024, "scenic_name": "黄山风景区",
    "scenic_cover_200x200": "https://img.jorvista.cn/scenic/1024_200x200.jpg"})");

// travel_time is free text rather than a date. img_list is an array of plain strings whose three
// entries must come back in the same order.
const json kTravelStopRow = json::parse(R"({
    "show_id": 5001, "video_cover": "cover/5001.jpg", "video": "video/5001.mp4",
    "video_time": 9.75, "lng": 121.4737, "lat": 31.2304, "like_biz_link_id": 90001,
    "collect_biz_link_id": 90002, "travel_time": "6月15日 下午", "travel_intro": "外滩夜景",
    "scenic_id": 2048, "scenic_name": "外滩", "img_list": ["img/a.jpg", "img/b.jpg", "img/c.jpg"]})");

const json kMusicRow =
    json::parse(R"({"bk_id": 17, "bk_name": "夏日微风", "bk_url": "music/bk_17.mp3"})");

// Wraps rows in the list-answer envelope the list models here read: server_status "200" plus a
// list array.
json listAnswer(std::vector<json> rows) {
    return json{{"server_status", "200"}, {"list", json::array_t(rows.begin(), rows.end())}};
}

// One table row: the model's name for traces, its sample, and two function pointers bound to the
// model type, so cases for different types fit in one vector.
struct ModelCase {
    const char* model;
    json dictionary;
    // Returns the declared field names in declaration order. The first test relies on that order
    // by expecting server_status first.
    std::vector<std::string> (*names)();
    // fromDictionary() then toDictionary(); null when no model was built.
    json (*roundTrip)(const json&);
};

template <class T>
std::vector<std::string> namesOf() {
    return T::fields().names();
}

// A refused dictionary maps to JSON null, which never equals an object sample, so a refusal fails
// the comparison instead of dereferencing an empty result.
template <class T>
json roundTripOf(const json& dictionary) {
    auto model = T::fromDictionary(dictionary);
    return model ? model->toDictionary() : json();
}

// Instantiates both helpers for T. The sample is moved into the case.
template <class T>
ModelCase modelCase(const char* name, json dictionary) {
    return {name, std::move(dictionary), &namesOf<T>, &roundTripOf<T>};
}

// Builds fresh cases on each call. Top-level samples get the extra keys their models declare
// beyond the list (display flags, comment link and count, city, travel and user ids), so the key
// sets match exactly.
std::vector<ModelCase> everyModel() {
    json showList = listAnswer({kShowListRow});
    // The display flags are sent as numbers here. A later test shows that a JSON true for
    // display_travels also reads back as 1.
    showList["display_travels"] = 1;
    showList["display_wall"] = 0;
    showList["display_live"] = 0;
    json comments = listAnswer({kCommentRow});
    comments["cmnt_link_id"] = 70001;
    comments["count_comments"] = 41;
    json user = kUserRow;
    user["server_status"] = "200";
    user["city"] = "福建 厦门";
    json travel = listAnswer({kTravelStopRow});
    travel["travels_id"] = 3001;
    travel["id"] = 10086;
    return {
        modelCase<IWBaseResp>("IWBaseResp", {{"server_status", "200"}}),
        modelCase<IWRespJorvShowRecommendList>("IWRespJorvShowRecommendList",
                                               listAnswer({kRecommendRow, kRecommendRow})),
        modelCase<IWRespJorvShowRecommendListDetail>("IWRespJorvShowRecommendListDetail",
                                                     kRecommendRow),
        modelCase<IWRespJorvShowList>("IWRespJorvShowList", showList),
        modelCase<IWRespJorvShowListDetail>("IWRespJorvShowListDetail", kShowListRow),
        modelCase<IWRespJorvShowListCommentListDetail>("IWRespJorvShowListCommentListDetail",
                                                       kShowListCommentRow),
        modelCase<IWRespJorvShowDetail>("IWRespJorvShowDetail", kShowDetail),
        modelCase<IWRespJorvShowDetailChildShowListDetail>(
            "IWRespJorvShowDetailChildShowListDetail", kChildShowRow),
        modelCase<IWRespType1CommentList>("IWRespType1CommentList", comments),
        modelCase<IWRespType1CommentListDetail>("IWRespType1CommentListDetail", kCommentRow),
        modelCase<IWRespUserInfo>("IWRespUserInfo", user),
        modelCase<IWRespAttentionUserList>("IWRespAttentionUserList", listAnswer({kUserRow})),
        modelCase<IWRespAttentionUserListDetail>("IWRespAttentionUserListDetail", kUserRow),
        modelCase<IWRespMyJorvShowList>("IWRespMyJorvShowList", listAnswer({kMyShowRow})),
        modelCase<IWRespMyJorvShowListDetail>("IWRespMyJorvShowListDetail", kMyShowRow),
        modelCase<IWRespMyJorvShowCollectList>("IWRespMyJorvShowCollectList",
                                               listAnswer({kCollectRow})),
        modelCase<IWRespMyJorvShowCollectListDetail>("IWRespMyJorvShowCollectListDetail",
                                                     kCollectRow),
        modelCase<IWRespScenicAreaList>("IWRespScenicAreaList", listAnswer({kScenicAreaRow})),
        modelCase<IWRespScenicAreaListDetail>("IWRespScenicAreaListDetail", kScenicAreaRow),
        modelCase<IWRespTravelsDetail>("IWRespTravelsDetail", travel),
        modelCase<IWRespTravelsDetailListDetail>("IWRespTravelsDetailListDetail", kTravelStopRow),
        modelCase<IWRespTravelsDetailImgListDetail>("IWRespTravelsDetailImgListDetail",
                                                    {{"img", "img/a.jpg"}}),
        modelCase<IWRespScenicByGeo>(
            "IWRespScenicByGeo",
            {{"scenic_id", 1024}, {"scenic_name", "黄山风景区"}, {"scenic_type", 5}}),
        modelCase<IWRespBkMusicList>("IWRespBkMusicList", listAnswer({kMusicRow, kMusicRow})),
        modelCase<IWRespBkMusicListDetail>("IWRespBkMusicListDetail", kMusicRow),
    };
}

// Collects top-level keys only. Nested rows are checked by their own detail-model cases.
std::set<std::string> keysOf(const json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.insert(key);
    return keys;
}

// Empty subclass that gives the TEST_F suite its own name while reusing the fixture's setup.
class ResponseModels : public ResponseModelTest {};

// Each sample holds every field its model declares (plus the base's status where the server
// sends it), so a field missing, misspelt or of the wrong kind shows up as a difference.
TEST_F(ResponseModels, EveryModelReadsAndWritesBackEveryField) {
    for (const auto& c : everyModel()) {
        SCOPED_TRACE(c.model);
        auto declared = c.names();
        std::set<std::string> declaredSet(declared.begin(), declared.end());
        // server_status is added because row models inherit it from the base even though rows
        // don't send it. For samples that already hold it the set ignores the duplicate. For
        // example, the music-row sample's three keys plus status make the four names its model
        // must declare.
        auto sampleKeys = keysOf(c.dictionary);
        sampleKeys.insert("server_status");
        EXPECT_EQ(declaredSet, sampleKeys);
        // Holds only if names() lists inherited fields before a model's own fields.
        EXPECT_EQ(declared.front(), "server_status");
        // Whole-value equality also checks each value's kind and written form. For example,
        // create_time must come back as the same local text it was read from, not as a number.
        EXPECT_EQ(c.roundTrip(c.dictionary), c.dictionary);
    }
}

TEST_F(ResponseModels, EmptyAnswerGivesAnEmptyModelAndNonObjectsGiveNone) {
    for (const auto& c : everyModel()) {
        SCOPED_TRACE(c.model);
        // An empty object reads into a model with no field set, and it must write back as an empty
        // object. So unset fields are left out, not written as null.
        EXPECT_EQ(c.roundTrip(json::object()), json::object());
    }
    // Arrays, null, a string and a number are each refused. This includes an array holding one
    // valid-looking row. Each refusal carries the model domain's not-an-object code.
    for (const char* text : {"[]", "null", "\"200\"", "200", "[{\"show_id\": 1}]"}) {
        SCOPED_TRACE(text);
        auto detail = IWRespJorvShowDetail::fromDictionary(json::parse(text));
        ASSERT_FALSE(detail);
        EXPECT_EQ(detail.error().domain, kit::kModelErrorDomain);
        EXPECT_EQ(detail.error().code, kit::kModelErrorNotAnObject);
    }
}

// Extra keys at the top, in a list row and in a nested comment row must all be dropped, so the
// written form equals the plain sample.
TEST_F(ResponseModels, UnknownKeysAreSkippedAtEveryLevel) {
    json answer = listAnswer({kShowListRow});
    answer["page_total"] = 9;
    answer["debug"] = {{"sql_ms", 3}};
    answer["list"][0]["is_top"] = true;
    answer["list"][0]["comment_list"][0]["ip"] = "10.0.0.1";
    json want = listAnswer({kShowListRow});

    auto model = IWRespJorvShowList::fromDictionary(answer);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->toDictionary(), want);
}

TEST_F(ResponseModels, ShowAnswersReadAsTheScreensUseThem) {
    auto detail = IWRespJorvShowDetail::fromDictionary(kShowDetail);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->server_status, "200");
    // Compared as int64_t. If the id passed through a double, 2^53 + 1 would round to 2^53 and
    // this would fail by one.
    EXPECT_EQ(detail->show_id, int64_t{9007199254740993});
    EXPECT_EQ(detail->nick_name, "小明");
    EXPECT_EQ(detail->show_intro, "鼓浪屿的黄昏");
    ASSERT_TRUE(detail->avatar_small);
    EXPECT_EQ(detail->avatar_small->scheme(), "https");
    EXPECT_EQ(detail->lng, 118.0671);
    EXPECT_EQ(detail->video_time, 15.25);
    // create_time text is read as a local time and must equal the fixture's instant for that time.
    EXPECT_EQ(detail->create_time, kit::Date::fromTimeIntervalSince1970(kJune15Local14h));
    ASSERT_TRUE(detail->avinfo);
    const auto& stream = detail->avinfo->at("streams").at(0);
    EXPECT_EQ(stream.at("width"), 640);
    EXPECT_EQ(stream.at("height"), 480);
    ASSERT_TRUE(detail->child_show_list);
    ASSERT_EQ(detail->child_show_list->size(), 1u);
    EXPECT_EQ(detail->child_show_list->front().show_id, 5002);

    auto feed = IWRespJorvShowRecommendList::fromDictionary(listAnswer({kRecommendRow}));
    ASSERT_TRUE(feed && feed->list && feed->list->size() == 1);
    const auto& row = feed->list->front();
    EXPECT_EQ(row.scenic_name, "黄山风景区");
    EXPECT_EQ(row.count_view, 12873);
    EXPECT_EQ(row.create_time, kit::Date::fromTimeIntervalSince1970(kJune15Local14h));
    // Rows don't carry server_status, so the inherited field stays unset.
    EXPECT_FALSE(row.server_status);

    json showListAnswer = listAnswer({kShowListRow});
    // A JSON true is accepted and read as 1. display_wall is absent from this answer, so it stays
    // unset.
    showListAnswer["display_travels"] = true;
    auto shows = IWRespJorvShowList::fromDictionary(showListAnswer);
    ASSERT_TRUE(shows && shows->list && shows->list->size() == 1);
    EXPECT_EQ(shows->display_travels, 1);
    EXPECT_FALSE(shows->display_wall);
    const auto& comments = shows->list->front().comment_list;
    ASSERT_TRUE(comments && comments->size() == 1);
    EXPECT_EQ(comments->front().comment, "太美了！");
    EXPECT_EQ(comments->front().reply_avatar_small, "avatar/10010_s.jpg");
}

TEST_F(ResponseModels, TravelStopsKeepTheServersTextsInOrder) {
    json answer = listAnswer({kTravelStopRow});
    answer["list"][0]["travel_time"] = "2026-06-15";  // a date shape stays text here
    auto travel = IWRespTravelsDetail::fromDictionary(answer);
    ASSERT_TRUE(travel && travel->list && travel->list->size() == 1);
    const auto& stop = travel->list->front();
    EXPECT_EQ(stop.travel_time, "2026-06-15");
    EXPECT_EQ(stop.travel_intro, "外滩夜景");
    ASSERT_TRUE(stop.img_list);
    // img_list converts back to a JSON array, which is compared in the sample's order.
    EXPECT_EQ(json(*stop.img_list), json::parse(R"(["img/a.jpg", "img/b.jpg", "img/c.jpg"])"));
    EXPECT_EQ(stop.lat, 31.2304);
}

TEST_F(ResponseModels, AccountAndChoiceAnswersRead) {
    json userAnswer = kUserRow;
    userAnswer["city"] = "福建 厦门";
    auto user = IWRespUserInfo::fromDictionary(userAnswer);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->city, "福建 厦门");
    EXPECT_EQ(user->count_fans, 1200);
    ASSERT_TRUE(user->avatar_large);
    // The URL keeps the exact text it was parsed from.
    EXPECT_EQ(user->avatar_large->text(), "https://img.jorvista.cn/avatar/10086_l.jpg");

    auto music = IWRespBkMusicList::fromDictionary(listAnswer({kMusicRow}));
    ASSERT_TRUE(music && music->list && music->list->size() == 1);
    EXPECT_EQ(music->list->front().bk_name, "夏日微风");
    EXPECT_EQ(music->list->front().bk_id, 17);

    auto areas = IWRespScenicAreaList::fromDictionary(listAnswer({kScenicAreaRow}));
    ASSERT_TRUE(areas && areas->list && areas->list->size() == 1);
    EXPECT_EQ(areas->list->front().scenic_name, "黄山风景区");
    ASSERT_TRUE(areas->list->front().scenic_cover_200x200);

    auto collected = IWRespMyJorvShowCollectList::fromDictionary(listAnswer({kCollectRow}));
    // kJune15Local14h minus 5 × 86400 s lands five days earlier at 14:00. Adding 6 × 3600 + 45 ×
    // 60 + 30 s then reaches 20:45:30.
    ASSERT_TRUE(collected && collected->list && collected->list->size() == 1);
    // 2026-06-10 20:45:30 at UTC+8.
    EXPECT_EQ(collected->list->front().collect_time,
              kit::Date::fromTimeIntervalSince1970(kJune15Local14h - 5 * 86400 + 6 * 3600 +
                                                   45 * 60 + 30));
}

// The screens' own rows: an answer row copied through its dictionary form into a subclass that
// adds display flags.
struct CommentRowOnScreen : IWRespModel<CommentRowOnScreen, IWRespType1CommentListDetail> {
    // The flags are not listed in fields(). fromDictionary therefore leaves them false, and
    // toDictionary never writes them.
    bool showAllCmnt = false;
    bool showAllReply = false;
    static const kit::FieldList<Self>& fields() {
        // The parent's fields plus an empty list of its own. The function-local static builds it
        // once, on first use.
        static const kit::FieldList<Self> list(Inherited::fields(), {});
        return list;
    }
};

// Same pattern for collect rows, with one selection flag.
struct CollectRowOnScreen : IWRespModel<CollectRowOnScreen, IWRespMyJorvShowCollectListDetail> {
    bool selected = false;
    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {});
        return list;
    }
};

TEST_F(ResponseModels, RowsCopyIntoScreenSubclassesWithEveryField) {
    auto comments = IWRespType1CommentList::fromDictionary(listAnswer({kCommentRow}));
    ASSERT_TRUE(comments && comments->list && comments->list->size() == 1);
    const auto& comment = comments->list->front();
    // The copy goes through toDictionary, so every declared field, including ids, dates and URLs,
    // passes through its written form.
    auto shownComment = CommentRowOnScreen::fromDictionary(comment.toDictionary());
    ASSERT_TRUE(shownComment);
    EXPECT_FALSE(shownComment->showAllCmnt);
    EXPECT_FALSE(shownComment->showAllReply);
    EXPECT_EQ(shownComment->cmnt_id, comment.cmnt_id);
    EXPECT_EQ(shownComment->create_time, comment.create_time);
    EXPECT_EQ(shownComment->reply_avatar_small, comment.reply_avatar_small);
    // Equality with the original sample shows the subclass's flags add no keys and nothing is lost
    // in the copy.
    EXPECT_EQ(shownComment->toDictionary(), kCommentRow);

    auto collected = IWRespMyJorvShowCollectList::fromDictionary(listAnswer({kCollectRow}));
    ASSERT_TRUE(collected && collected->list && collected->list->size() == 1);
    const auto& row = collected->list->front();
    auto chosen = CollectRowOnScreen::fromDictionary(row.toDictionary());
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->selected);
    EXPECT_EQ(chosen->collect_time, row.collect_time);
    EXPECT_EQ(chosen->avatar_small, row.avatar_small);
    EXPECT_EQ(chosen->toDictionary(), kCollectRow);
}

}  // namespace
