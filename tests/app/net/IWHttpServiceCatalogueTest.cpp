/*
 * Exercises IWHttpService across its catalogue of operations against ServiceTest's in-process
 * peer. A table pairs each operation's start call with its request path, the form fields it must
 * send and a predicate on the decoded result. Each case clears the peer's request log, waits on an
 * Outcome filled by a record helper, and checks that exactly one POST went to that path with those
 * fields plus the signed-in uid. Further tests cover ids joined into one field, the varied shapes
 * a server may use for one detail, and identifiers above 2^53 carried both ways without loss.
 */
#include <functional>

#include "ServiceFixture.h"

namespace {

using jvtest::ServiceTest;
using nlohmann::json;
using Fields = std::map<std::string, std::string>;

// Adds nothing to ServiceTest; it only names the suite.
class IWHttpServiceCatalogueTest : public ServiceTest {};

// The test signs in first, so every request in the table is expected to carry the signed-in user's
// uid field.
TEST_F(IWHttpServiceCatalogueTest, EveryOperationPostsItsPathAndParametersAndReadsTheAnswer) {
    signInAlice();
    // clip is JSON text passed as a plain string, so the expected videos_json field is that same
    // text rather than a re-encoding of it.
    const std::string clip = R"([{"video":"jorv_show/2026/06/new1.mp4","lng":120.15,"lat":30.25}])";
    // The private address is kSecondaryHost followed by an object path; both signing cases below
    // build on it.
    const std::string privateAddress = std::string(kSecondaryHost) + "jorv_show/2026/06/a.mp4";
    using Start = std::function<void(IWHttpServiceCatalogueTest&, const Recorder&)>;
    // start launches the call with the fixture and the Outcome to fill. fields holds the form
    // values the peer must receive, all as strings, so page 0 is expected to arrive as "0".
    struct Case {
        const char* path;
        Start start;
        Fields fields;
        std::function<bool(const json&)> resultIsRight;
    };
    // Three common result checks: a true flag, a positive integer id, and a model whose list holds
    // exactly n entries.
    auto isTrue = [](const json& r) { return r == true; };
    auto positive = [](const json& r) { return r.is_number_integer() && r.get<int64_t>() > 0; };
    auto listOf = [](size_t n) {
        return [n](const json& r) { return r.contains("list") && r["list"].size() == n; };
    };
    const Case cases[] = {
        {"api/jorv/index/get_jorv_show_recommend_list",
         [](auto& t, auto& r) {
             // recordModel decodes the answer into the named model type and stores its JSON form
             // in the Outcome, which is what the predicate inspects.
             t.service().getJorvShowRecommendList(
                 {{"page", 0}, {"page_size", 10}},
                 t.template recordModel<IWRespJorvShowRecommendList>(r));
         },
         {{"page", "0"}, {"page_size", "10"}},
         listOf(5)},
        {"api/jorv/user/get_user_info",
         [](auto& t, auto& r) {
             t.service().getUserInfo(1002, t.template recordModel<IWRespUserInfo>(r));
         },
         {{"user_id", "1002"}},
         [](const json& r) { return r.value("nick_name", "") == "鲍勃"; }},
        {"api/jorv/other/report",
         [](auto& t, auto& r) {
             // recordIdentifier keeps the returned id, and positive requires it to be an integer
             // above zero.
             t.service().report(
                 {{"biz_id", 101}, {"biz_code", "jv_jorv_show"}, {"report_type", 99}},
                 t.recordIdentifier(r));
         },
         {{"biz_id", "101"}, {"biz_code", "jv_jorv_show"}, {"report_type", "99"}},
         positive},
        {"api/jorv/travels/get_travels_detail",
         [](auto& t, auto& r) {
             t.service().getTravelsDetail(9, t.template recordModel<IWRespTravelsDetail>(r));
         },
         {{"travels_id", "9"}},
         [](const json& r) { return r.value("travels_id", 0) == 9 && r["list"].size() == 1; }},
        {"api/jorv/travels/footprint",
         [](auto& t, auto& r) {
             t.service().getFootprint(101, t.template recordModel<IWRespTravelsDetail>(r));
         },
         {{"show_id", "101"}},
         [](const json& r) { return r.value("travels_id", 0) == 9; }},
        {"api/jorv/travels/pub_travels",
         [clip](auto& t, auto& r) {
             // Numeric parameters such as bk_id 1 must be sent as text, while clip is already text
             // and goes unchanged.
             t.service().pubTravels({{"videos_json", clip}, {"show_intro", "游"}, {"bk_id", 1}},
                                    t.recordIdentifier(r));
         },
         {{"videos_json", clip}, {"show_intro", "游"}, {"bk_id", "1"}},
         positive},
        {"api/jorv/user/my_jorv_show_list",
         [](auto& t, auto& r) {
             t.service().myJorvShowList(t.template recordModel<IWRespMyJorvShowList>(r));
         },
         {},
         [](const json& r) { return r.contains("list"); }},
        {"api/jorv/user/my_jorv_show_collect_list",
         [](auto& t, auto& r) {
             t.service().myJorvShowCollectList(
                 t.template recordModel<IWRespMyJorvShowCollectList>(r));
         },
         {},
         listOf(3)},
        {"api/jorv/scenic/get_scenic_by_geo",
         [](auto& t, auto& r) {
             t.service().getScenicByGeo({{"lat", 30.25}, {"lng", 120.15}},
                                        t.template recordModel<IWRespScenicByGeo>(r));
         },
         {{"lat", "30.25"}, {"lng", "120.15"}},
         [](const json& r) { return r.value("scenic_name", "") == "西湖"; }},
        {"api/jorv/jorv_show/get_jorv_show_list",
         [](auto& t, auto& r) {
             t.service().getJorvShowList({{"page", 0},
                                          {"page_size", 20},
                                          {"comment_size", 2},
                                          {"type", 1},
                                          {"scenic_id", 7}},
                                         t.template recordModel<IWRespJorvShowList>(r));
         },
         {{"page", "0"},
          {"page_size", "20"},
          {"comment_size", "2"},
          {"type", "1"},
          {"scenic_id", "7"}},
         [](const json& r) {
             // Besides the list size, the second show must carry a comment_list, matching the
             // comment_size asked for.
             return r["list"].size() == 2 && r["list"][1].contains("comment_list");
         }},
        {"api/jorv/jorv_show/get_jorv_show_detail",
         [](auto& t, auto& r) {
             t.service().getJorvShowDetail(101, t.template recordModel<IWRespJorvShowDetail>(r));
         },
         {{"show_id", "101"}},
         [](const json& r) {
             // avinfo is compared with a parsed object, so the model must hold structured data
             // rather than the JSON text.
             return r.value("cmnt_link_id", 0) == 5001 &&
                    r["avinfo"] == json::parse(R"({"streams":[{"width":640,"height":480}]})");
         }},
        {"api/jorv/jorv_show/get_scenic_area_list",
         [](auto& t, auto& r) {
             // The keyword goes in as a plain string argument, not a parameter map, and is sent
             // under the keyword field.
             t.service().getScenicAreaList("西湖", t.template recordModel<IWRespScenicAreaList>(r));
         },
         {{"keyword", "西湖"}},
         listOf(1)},
        {"api/jorv/jorv_show/pub_jorv_show",
         [clip](auto& t, auto& r) {
             // An empty show_intro must still be sent as an empty field, not dropped.
             t.service().pubJorvShow({{"videos_json", clip}, {"show_intro", ""}},
                                     t.recordIdentifier(r));
         },
         {{"videos_json", clip}, {"show_intro", ""}},
         positive},
        {"api/jorv/jorv_show/like_jorv_show",
         [](auto& t, auto& r) { t.service().likeJorvShow(101, t.recordFlag(r)); },
         {{"show_id", "101"}},
         isTrue},
        {"uc/user/link/link_biz_check",
         [](auto& t, auto& r) { t.service().linkBizCheck(6001, t.recordFlag(r)); },
         {{"biz_link_id", "6001"}},
         isTrue},
        {"api/jorv/jorv_show/un_like_jorv_show",
         [](auto& t, auto& r) { t.service().unLikeJorvShow(101, t.recordFlag(r)); },
         {{"show_id", "101"}},
         isTrue},
        {"api/jorv/jorv_show/collect_jorv_show",
         [](auto& t, auto& r) { t.service().collectJorvShow(101, t.recordFlag(r)); },
         {{"show_id", "101"}},
         isTrue},
        {"api/jorv/jorv_show/un_collect_jorv_show",
         [](auto& t, auto& r) { t.service().unCollectJorvShow(101, t.recordFlag(r)); },
         {{"show_id", "101"}},
         isTrue},
        {"api/jorv/jorv_show/get_bkmusiclist",
         [](auto& t, auto& r) {
             t.service().getBkMusicList(t.template recordModel<IWRespBkMusicList>(r));
         },
         {},
         listOf(1)},
        {"uc/user/cmnt/get_type_1_comment_list",
         [](auto& t, auto& r) {
             t.service().getType1CommentList(
                 {{"cmnt_link_id", 5001}, {"page", 0}, {"page_size", 10}},
                 t.template recordModel<IWRespType1CommentList>(r));
         },
         {{"cmnt_link_id", "5001"}, {"page", "0"}, {"page_size", "10"}},
         listOf(1)},
        {"uc/user/cmnt/comment",
         [](auto& t, auto& r) {
             t.service().comment(
                 {{"cmnt_link_id", 5001}, {"comment", "同感"}, {"parent_cmnt_id", 1}},
                 t.recordIdentifier(r));
         },
         {{"cmnt_link_id", "5001"}, {"comment", "同感"}, {"parent_cmnt_id", "1"}},
         positive},
        {"uc/user/cmnt/comment_userful",
         [](auto& t, auto& r) { t.service().commentUserful(1, t.recordFlag(r)); },
         {{"cmnt_id", "1"}},
         isTrue},
        {"api/utils/qiniu/get_upload_token",
         [](auto& t, auto& r) {
             // recordText keeps a string answer; the token only has to be a non-empty string.
             t.service().getUploadToken({{"key", "jorv_show/2026/06/x.mp4"}, {"type", 1}},
                                        t.recordText(r));
         },
         {{"key", "jorv_show/2026/06/x.mp4"}, {"type", "1"}},
         [](const json& r) { return r.is_string() && !r.get<std::string>().empty(); }},
        {"api/utils/qiniu/get_private_down_url",
         [privateAddress](auto& t, auto& r) {
             t.service().getPrivateDownUrl(privateAddress, t.recordText(r));
         },
         {{"url", privateAddress}},
         [privateAddress](const json& r) {
             // rfind at position 0 is a prefix test: the answer must start with the private
             // address immediately followed by "?e=".
             return r.is_string() && r.get<std::string>().rfind(privateAddress + "?e=", 0) == 0;
         }},
        {"uc/user/attention/attention_user",
         [](auto& t, auto& r) { t.service().attentionUser(1002, t.recordFlag(r)); },
         {{"followed_id", "1002"}},
         isTrue},
        {"uc/user/attention/attention_user_check",
         [](auto& t, auto& r) { t.service().attentionUserCheck(1002, t.recordFlag(r)); },
         {{"followed_id", "1002"}},
         isTrue},
        {"uc/user/attention/get_attention_user_list",
         [](auto& t, auto& r) {
             t.service().getAttentionUserList(t.template recordModel<IWRespAttentionUserList>(r));
         },
         {},
         listOf(1)},
        {"uc/user/attention/un_attention_user",
         [](auto& t, auto& r) { t.service().unAttentionUser(1002, t.recordFlag(r)); },
         {{"followed_id", "1002"}},
         isTrue},
    };
    // Clearing the log at the start of each case makes requests()[0] belong to this case, so any
    // extra request fails the size check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        peer.clearRequests();
        auto r = std::make_shared<Outcome>();
        c.start(*this, r);
        wait(r);
        // gtest evaluates the streamed *r->error only when the expectation fails, that is, only
        // when an error is present.
        EXPECT_FALSE(r->error) << *r->error;
        EXPECT_TRUE(c.resultIsRight(r->result)) << r->result.dump();
        ASSERT_EQ(peer.requests().size(), 1u);
        EXPECT_EQ(peer.requests()[0].method, "POST");
        EXPECT_EQ(peer.requests()[0].path, c.path);
        // The expected fields never include uid, so lastFields is expected to leave it out; uid is
        // checked separately on the next line.
        EXPECT_EQ(lastFields(c.path), c.fields);
        EXPECT_EQ(peer.requests()[0].fields.at("uid"), "u-alice");
    }

    peer.clearRequests();
    // The overload without a callback returns the signed address as an optional. The peer's object
    // store must accept it at the peer clock's current time, and the same url field must have been
    // sent.
    auto signedUrl = service().getPrivateDownUrl(privateAddress);
    ASSERT_TRUE(signedUrl);
    EXPECT_TRUE(peer.objectStore().verifyPrivateUrl(*signedUrl, peer.clock().now()));
    EXPECT_EQ(lastFields("api/utils/qiniu/get_private_down_url"),
              (Fields{{"url", privateAddress}}));
}

// unCollectJorvShows sends every id in one show_id field on the single-show path, joined with
// commas. The returned flag is expected true only while something was still collected, so
// repeating the same three ids gives false.
TEST_F(IWHttpServiceCatalogueTest, UncollectingSeveralShowsSendsTheirIdsJoinedWithCommas) {
    signInAlice();
    struct Case {
        const char* name;
        std::vector<int64_t> ids;
        const char* sent;
        bool status;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot represent, so the sent text proves the
    // id was formatted from the integer rather than through floating point.
    const Case cases[] = {
        {"three shows", {3, 17, 42}, "3,17,42", true},
        {"none collected any more", {3, 17, 42}, "3,17,42", false},
        {"one show", {101}, "101", false},
        {"identifiers beyond 2^53", {9007199254740993}, "9007199254740993", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = std::make_shared<Outcome>();
        service().unCollectJorvShows(c.ids, recordFlag(r));
        wait(r);
        EXPECT_FALSE(r->error);
        EXPECT_EQ(r->result, c.status);
        EXPECT_EQ(lastFields("api/jorv/jorv_show/un_collect_jorv_show"),
                  (Fields{{"show_id", c.sent}}));
    }
    // The peer's own state confirms the first case reached every id in the joined list, not just
    // the first one.
    for (int64_t id : {3, 17, 42})
        EXPECT_FALSE(peer.shows().isCollected(id, "u-alice")) << id;
}

// detail fetches show 101, optionally under a peer script, and returns the model's JSON. Each case
// expects the plain answer with its changes applied, where a null change means the key must be
// absent.
TEST_F(IWHttpServiceCatalogueTest, TheShapesAServerMaySendMapToTheSameDetail) {
    auto detail = [&](std::optional<jvpeer::PeerScript> script) {
        // Scripts are cleared on every call so none leaks into the next case, and the nullopt call
        // yields the unscripted baseline.
        peer.clearScripts();
        if (script) peer.script("api/jorv/jorv_show/get_jorv_show_detail", *script);
        auto r = std::make_shared<Outcome>();
        service().getJorvShowDetail(101, recordModel<IWRespJorvShowDetail>(r));
        wait(r);
        EXPECT_FALSE(r->error);
        return r->result;
    };
    const json plain = detail(std::nullopt);
    ASSERT_EQ(plain["avinfo"], json::parse(R"({"streams":[{"width":640,"height":480}]})"));
    ASSERT_EQ(plain["nick_name"], "鲍勃");
    auto script = [](auto edit) {
        jvpeer::PeerScript s;
        edit(s);
        return s;
    };
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
        json changes;  // what differs from the plain answer's model
    };
    // A numeric status and avinfo sent as JSON text both decode to the plain model. A null
    // nick_name, and avinfo text that parses to an array, both drop their field. A numeric
    // scenic_name 7 becomes the string "7".
    const Case cases[] = {
        {"status as the number 200",
         script([](auto& s) { s.statusForm = jvpeer::PeerScript::StatusForm::Number; }),
         json::object()},
        {"avinfo as JSON text", script([](auto& s) { s.avinfoAsText = true; }), json::object()},
        {"a null field",
         script([](auto& s) {
             s.fields = {{"nick_name", nullptr}};
         }),
         {{"nick_name", nullptr}}},
        {"avinfo as text that is no JSON object",
         script([](auto& s) {
             s.fields = {{"avinfo", "[1,2]"}};
         }),
         {{"avinfo", nullptr}}},
        {"scenic name as a number",
         script([](auto& s) {
             s.fields = {{"scenic_name", 7}};
         }),
         {{"scenic_name", "7"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json want = plain;
        for (const auto& [key, value] : c.changes.items()) {
            // A null change erases the key, since the expected model JSON leaves out fields that
            // could not be filled.
            if (value.is_null()) {
                want.erase(key);
            } else {
                want[key] = value;
            }
        }
        EXPECT_EQ(detail(c.script), want);
    }
}

// Show 9007199254740993 (2^53 + 1) must be sent as that exact decimal text and read back as that
// exact int64 show_id. An inline completion keeps the typed model instead of its JSON form, so the
// field is checked as an integer.
TEST_F(IWHttpServiceCatalogueTest, IdentifiersTravelExactlyBothWays) {
    auto r = std::make_shared<Outcome>();
    std::optional<IWRespJorvShowDetail> detail;
    service().getJorvShowDetail(9007199254740993, [&, r](std::optional<IWRespJorvShowDetail> model,
                                                         std::optional<kit::Error> error) {
        ++r->calls;
        detail = std::move(model);
        r->error = std::move(error);
    });
    wait(r);
    // On failure the message shows the error description, or an empty string when no error was
    // given.
    ASSERT_TRUE(detail) << (r->error ? r->error->description : "");
    EXPECT_EQ(detail->show_id, int64_t{9007199254740993});
    EXPECT_EQ(detail->show_intro, "大数");
    EXPECT_EQ(lastFields("api/jorv/jorv_show/get_jorv_show_detail"),
              (Fields{{"show_id", "9007199254740993"}}));
}

}  // namespace
