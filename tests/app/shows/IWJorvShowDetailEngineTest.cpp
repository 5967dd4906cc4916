/*
 * Tests the show detail engine against the in-process peer. A detail load has to come first: each
 * later operation (comments, related shows, relations, like, collect, follow, report, comment)
 * works from the loaded show, and before that it fails without sending anything. SetUp seeds two
 * scenic areas, twelve plain shows, show 101 with likes, a video and stream info, and seven
 * comments on link 1010. run, runFlag and runWith start one operation with a recording completion,
 * wait for it, and expect exactly one call. Failed requests are checked for which state they keep
 * and which they clear.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "shows/IWJorvShowDetailEngine.h"
#include "tests/app/shows/ShowPaths.h"
#include "tests/app/shows/ShowsPeerFixture.h"

namespace jvtest {
namespace {

using nlohmann::json;

constexpr const char* kDetailPath = "api/jorv/jorv_show/get_jorv_show_detail";
constexpr const char* kUserInfoPath = "api/jorv/user/get_user_info";

// What a recorder saw. calls lets runWith check that the completion ran exactly once, and status
// is filled only for bool completions that succeeded.
struct Outcome {
    int calls = 0;
    bool ok = false;
    std::optional<kit::Error> error;
    std::optional<bool> status;  // the server's flag, for the actions that answer one
};

// Where a table mixes operations, a flag action is started with a completion that keeps only
// whether it worked.
kit::Completion<bool> withoutFlag(kit::Completion<void> done) {
    // Success becomes an empty success and a failure passes its error on unchanged, so flag
    // actions fit the Done-typed operation table.
    return [done = std::move(done)](kit::Result<bool> result) mutable {
        done(result ? kit::Result<void>() : kit::Result<void>(result.error()));
    };
}

class DetailEngineTest : public ShowsPeerTest {
protected:
    // Show 101 carries the values later tests read back: 12 likes, a video path and one 1280x720
    // stream.
    void SetUp() override {
        ShowsPeerTest::SetUp();
        json shows = json::array();
        // Scenic area 7: nine shows, so a full page of related shows; area 8: three.
        for (int64_t i = 1; i <= 9; ++i)
            shows.push_back(show(700 + i, 7));
        for (int64_t i = 1; i <= 3; ++i)
            shows.push_back(show(800 + i, 8));
        shows.push_back(show(101, 7,
                             {{"count_like", 12},
                              {"video", "jorv_show/2026/06/a.mp4"},
                              {"avinfo", {{"streams", {{{"width", 1280}, {"height", 720}}}}}}}));
        // Comment i is created on day i of the month, so comment 7 is the newest and the comment
        // test expects it first.
        json comments = json::array();
        for (int64_t i = 1; i <= 7; ++i)
            comments.push_back({{"cmnt_id", i},
                                {"cmnt_link_id", 1010},
                                {"uid", "u-alice"},
                                {"comment", "评论" + std::to_string(i)},
                                {"create_time", "2026-06-0" + std::to_string(i) + " 09:00:00"}});
        // Areas 7 and 8 are named here because shows refer to them by scenic_id.
        peer.seed({{"scenic_areas",
                    {{{"scenic_id", 7}, {"scenic_name", "西湖"}},
                     {{"scenic_id", 8}, {"scenic_name", "黄山"}}}},
                   {"shows", shows},
                   {"comments", comments}});
    }

    // Builds an engine and runs one detail load. A failed load marks the test failed but still
    // returns the engine, because EXPECT does not stop the test.
    std::shared_ptr<IWJorvShowDetailEngine> loaded(int64_t showId) {
        auto engine = IWJorvShowDetailEngine::initWithShowId(showId);
        auto outcome = run([&](auto done) { engine->getJorvShowDetail(std::move(done)); });
        EXPECT_TRUE(outcome.ok) << (outcome.error ? outcome.error->description : "");
        return engine;
    }

    template <class T>
    static kit::Completion<T> recorder(std::shared_ptr<Outcome> outcome) {
        return [outcome](kit::Result<T> result) {
            ++outcome->calls;
            outcome->ok = result.ok();
            if (!result) outcome->error = result.error();
            if constexpr (std::is_same_v<T, bool>)
                if (result) outcome->status = result.value();
        };
    }

    // run takes void completions and runFlag takes bool ones. Both go through runWith.
    Outcome run(const std::function<void(IWJorvShowDetailEngine::Done)>& start) {
        return runWith<void>(start);
    }
    Outcome runFlag(const std::function<void(IWJorvShowDetailEngine::FlagDone)>& start) {
        return runWith<bool>(start);
    }

    template <class T>
    Outcome runWith(const std::function<void(kit::Completion<T>)>& start) {
        auto outcome = std::make_shared<Outcome>();
        start(recorder<T>(outcome));
        // The count is checked right after the wait, so a completion called twice by then fails
        // the test.
        waitFor([&] { return outcome->calls > 0; });
        EXPECT_EQ(outcome->calls, 1);
        return *outcome;
    }

    // Each row is one of two row types, and both have an optional show_id. A missing id reads as
    // 0, and no list gives an empty vector.
    static std::vector<int64_t> relatedIds(const IWJorvShowDetailEngine& engine) {
        std::vector<int64_t> ids;
        if (!engine.recommendList()) return ids;
        for (const auto& row : *engine.recommendList())
            ids.push_back(std::visit([](const auto& r) { return r.show_id.value_or(0); }, row));
        return ids;
    }
};

// The load sends the id as the text field "101". A failed reload returns the injected 500 and
// keeps the earlier show, including its 12 likes.
TEST_F(DetailEngineTest, DetailLoadsAndAFailedReloadKeepsTheShow) {
    auto engine = loaded(101);
    ASSERT_TRUE(engine->jorvShowDetail());
    EXPECT_EQ(engine->jorvShowDetail()->show_id, 101);
    EXPECT_EQ(lastFields(kDetailPath).at("show_id"), "101");

    failNext(kDetailPath);
    auto failed = run([&](auto done) { engine->getJorvShowDetail(std::move(done)); });
    EXPECT_FALSE(failed.ok);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, 500);
    ASSERT_TRUE(engine->jorvShowDetail()) << "a failed reload must keep the show";
    EXPECT_EQ(engine->jorvShowDetail()->count_like, 12);

    // Show 999 was never seeded, so its load fails and no show appears.
    auto missing = IWJorvShowDetailEngine::initWithShowId(999);
    EXPECT_FALSE(run([&](auto done) { missing->getJorvShowDetail(std::move(done)); }).ok);
    EXPECT_FALSE(missing->jorvShowDetail());
}

// The screen plays what the engine addresses: the loaded show's video, nothing before it loads.
TEST_F(DetailEngineTest, TheVideoAddressIsTheLoadedShowsVideo) {
    // With no detail loaded there is nothing to address, so videoUrl is empty.
    EXPECT_FALSE(IWJorvShowDetailEngine::initWithShowId(101)->videoUrl());
    auto engine = loaded(101);
    auto video = engine->videoUrl();
    ASSERT_TRUE(video);
    // Shows' videos are in the private bucket: the address is signed.
    EXPECT_TRUE(video->path().ends_with("/jorv_show/2026/06/a.mp4")) << video->absoluteString();
    EXPECT_NE(video->absoluteString().find("token="), std::string::npos) << video->absoluteString();
}

// An answer that holds no show is no show: the load fails, and a show loaded earlier stays.
TEST_F(DetailEngineTest, AnAnswerWithoutAShowIsAFailure) {
    // Both bodies report status 200 but carry no show_id, and each must count as a failure in the
    // cn.jorvista domain.
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"nothing but the status", R"({"server_status":"200"})"},
        {"a show without its identifier", R"({"server_status":"200","show_intro":"无名"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jvpeer::PeerScript empty;
        empty.body = c.body;
        // times = 1 limits the script to one request, so the following loaded(101) gets the real
        // show.
        empty.times = 1;
        peer.script(kDetailPath, empty);
        auto fresh = IWJorvShowDetailEngine::initWithShowId(101);
        auto outcome = run([&](auto done) { fresh->getJorvShowDetail(std::move(done)); });
        EXPECT_FALSE(outcome.ok);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "cn.jorvista");
        EXPECT_EQ(outcome.error->code, 500);
        EXPECT_FALSE(outcome.error->description.empty());
        EXPECT_FALSE(fresh->jorvShowDetail());

        auto engine = loaded(101);
        // The first script was used up by the fresh engine, so it is set again for this reload.
        peer.script(kDetailPath, empty);
        EXPECT_FALSE(run([&](auto done) { engine->getJorvShowDetail(std::move(done)); }).ok);
        ASSERT_TRUE(engine->jorvShowDetail());
        EXPECT_EQ(engine->jorvShowDetail()->show_id, 101);
    }
}

// Every operation fails with code 500 in the cn.jorvista domain while no show is loaded. No
// request of any kind reaches the peer, because not even a detail load was started.
TEST_F(DetailEngineTest, OperationsBeforeTheShowArrivedSendNothingAndFail) {
    auto engine = IWJorvShowDetailEngine::initWithShowId(101);
    using Start = std::function<void(IWJorvShowDetailEngine::Done)>;
    // Flag actions are wrapped with withoutFlag so that all seven entries share one Start type.
    const std::pair<const char*, Start> operations[] = {
        {"comments", [&](auto d) { engine->getJorvShowCmnt(std::move(d)); }},
        {"related", [&](auto d) { engine->getJorvShowRecommend(std::move(d)); }},
        {"follow", [&](auto d) { engine->attentionUser(true, withoutFlag(std::move(d))); }},
        {"collect", [&](auto d) { engine->collectJorvShow(true, withoutFlag(std::move(d))); }},
        {"like", [&](auto d) { engine->likeJorvShow(true, withoutFlag(std::move(d))); }},
        {"report", [&](auto d) { engine->report(1, std::move(d)); }},
        {"comment", [&](auto d) { engine->cmnt("好", std::move(d)); }},
    };
    for (const auto& [name, start] : operations) {
        SCOPED_TRACE(name);
        auto outcome = run(start);
        EXPECT_FALSE(outcome.ok);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, 500);
        EXPECT_EQ(outcome.error->domain, "cn.jorvista");
        EXPECT_FALSE(outcome.error->description.empty());
    }
    int about = 0;
    // getUserAboutInfo's callback carries no result. Even without a show it is called exactly
    // once.
    engine->getUserAboutInfo([&] { ++about; });
    waitFor([&] { return about > 0; });
    EXPECT_EQ(about, 1);
    EXPECT_FALSE(engine->userAttentioned() || engine->showLiked() || engine->showCollected());
    EXPECT_TRUE(peer.requests().empty()) << "nothing may be sent before the show has arrived";
}

// The ratio is the first stream's height over its width: 720/1280 = 0.5625 and 640/480 ≈ 1.33.
// Numeric text is parsed. Missing, zero, negative or non-numeric sizes give 0.75.
TEST_F(DetailEngineTest, AspectRatioComesFromTheFirstStream) {
    struct Case {
        const char* name;
        json avinfo;  // null: none
        double want;
    };
    const Case cases[] = {
        {"1280x720", {{"streams", {{{"width", 1280}, {"height", 720}}}}}, 0.5625},
        {"portrait", {{"streams", {{{"width", 480}, {"height", 640}}}}}, 640.0f / 480.0f},
        {"numeric text", {{"streams", {{{"width", "640"}, {"height", "360"}}}}}, 0.5625},
        {"only the first stream counts",
         {{"streams", {{{"width", 100}, {"height", 100}}, {{"width", 1}, {"height", 9}}}}},
         1.0},
        {"no avinfo", nullptr, 0.75},
        {"no streams", {{"format", {{"duration", "3"}}}}, 0.75},
        {"empty stream list", {{"streams", json::array()}}, 0.75},
        {"no height", {{"streams", {{{"width", 1280}}}}}, 0.75},
        {"zero width", {{"streams", {{{"width", 0}, {"height", 720}}}}}, 0.75},
        {"zero height", {{"streams", {{{"width", 1280}, {"height", 0}}}}}, 0.75},
        {"text that is no number", {{"streams", {{{"width", "wide"}, {"height", "720"}}}}}, 0.75},
        {"negative", {{"streams", {{{"width", -1280}, {"height", 720}}}}}, 0.75},
    };
    // Shows 9001 onward are seeded in one pass and loaded in a second pass in the same order, so
    // ++id pairs each case with its own show.
    int64_t id = 9000;
    for (const auto& c : cases) {
        ++id;
        // A null avinfo means the show is seeded with no avinfo key at all.
        json extra = c.avinfo.is_null() ? json::object() : json{{"avinfo", c.avinfo}};
        peer.seed({{"shows", {show(id, 7, extra)}}});
    }
    id = 9000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = loaded(++id);
        EXPECT_DOUBLE_EQ(engine->getAVAspectRatio(), c.want);
    }
    // Show 1 is never loaded, so the default of 0.75 applies.
    EXPECT_DOUBLE_EQ(IWJorvShowDetailEngine::initWithShowId(1)->getAVAspectRatio(), 0.75);
}

// The first page asks page 0 with size 5 for link 1010. Seven comments exist, so five come back
// with a total of 7, newest first.
TEST_F(DetailEngineTest, FirstFiveCommentsAndAFailedReloadLeavesNone) {
    auto engine = loaded(101);
    EXPECT_TRUE(run([&](auto d) { engine->getJorvShowCmnt(std::move(d)); }).ok);
    ASSERT_TRUE(engine->cmntList());
    ASSERT_TRUE(engine->cmntList()->list);
    EXPECT_EQ(engine->cmntList()->list->size(), 5u);
    EXPECT_EQ(engine->cmntList()->count_comments, 7);
    EXPECT_EQ(engine->cmntList()->list->front().comment, "评论7");  // newest first
    EXPECT_EQ(lastFields(kCommentsPath),
              (std::map<std::string, std::string>{
                  {"cmnt_link_id", "1010"}, {"page", "0"}, {"page_size", "5"}}));

    // Unlike the detail, a failed comment reload leaves no comment list.
    failNext(kCommentsPath);
    auto failed = run([&](auto d) { engine->getJorvShowCmnt(std::move(d)); });
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(engine->cmntList());
}

// Area rows are asked with page_size 8 for the show's scenic_id. A short area is topped up from
// the recommended list with page_size 8 minus its rows: three rows ask 5, none ask 8. Area 7 holds
// ten shows, so it needs no top-up.
TEST_F(DetailEngineTest, RelatedShowsAreToppedUpFromTheRecommendedList) {
    struct Case {
        const char* name;
        int64_t showId;
        bool emptyArea;
        bool failScenic;
        bool failTopUp;
        bool wantOk;
        size_t wantScenicRows;
        std::optional<std::string> wantTopUpSize;  // nullopt: no top-up asked
        size_t wantRows;
    };
    const Case cases[] = {
        {"a full area", 101, false, false, false, true, 8, std::nullopt, 8},
        {"three in the area", 801, false, false, false, true, 3, "5", 8},
        {"none in the area", 801, true, false, false, true, 0, "8", 8},
        {"failed top-up keeps the area's rows", 801, false, false, true, false, 3, "5", 3},
        {"failed area request", 801, false, true, false, false, 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = loaded(c.showId);
        // Requests are cleared so that fieldsTo sees only this case's top-up.
        peer.clearRequests();
        if (c.emptyArea) {
            jvpeer::PeerScript empty;
            // An empty list answers the area request once, which gives the zero-row case.
            empty.fields = {{"list", json::array()}};
            empty.times = 1;
            peer.script(kScenicListPath, empty);
        }
        if (c.failScenic) failNext(kScenicListPath);
        if (c.failTopUp) failNext(kRecommendPath);

        auto outcome = run([&](auto d) { engine->getJorvShowRecommend(std::move(d)); });
        EXPECT_EQ(outcome.ok, c.wantOk);
        auto scenic = lastFields(kScenicListPath);
        EXPECT_EQ(scenic,
                  (std::map<std::string, std::string>{{"page", "0"},
                                                      {"page_size", "8"},
                                                      {"scenic_id", c.showId == 101 ? "7" : "8"},
                                                      {"type", "1"},
                                                      {"comment_size", "0"}}));
        auto topUps = fieldsTo(kRecommendPath);
        if (c.wantTopUpSize) {
            ASSERT_EQ(topUps.size(), 1u);
            EXPECT_EQ(topUps[0].at("page"), "0");
            EXPECT_EQ(topUps[0].at("page_size"), *c.wantTopUpSize);
        } else {
            EXPECT_TRUE(topUps.empty());
        }
        if (c.failScenic) {
            EXPECT_FALSE(engine->recommendList()) << "a failed area request keeps the old list";
            continue;
        }
        ASSERT_TRUE(engine->recommendList());
        const auto& rows = *engine->recommendList();
        ASSERT_EQ(rows.size(), c.wantRows);
        for (size_t i = 0; i < rows.size(); ++i) {
            // IWRespJorvShowListDetail rows come from the area and the other alternative from the
            // top-up. Area rows must fill the first wantScenicRows places.
            const bool scenicRow = std::holds_alternative<IWRespJorvShowListDetail>(rows[i]);
            EXPECT_EQ(scenicRow, i < c.wantScenicRows) << "row " << i;
        }
        if (c.wantScenicRows == 3) {
            // The area's rows first, in the peer's own order.
            auto area = peer.shows().showList(
                {{"scenic_id", "8"}, {"page", "0"}, {"page_size", "8"}, {"type", "1"}});
            // The peer is asked with the same fields to get the order the engine must keep.
            std::vector<int64_t> want;
            for (const auto& row : area.at("list"))
                want.push_back(row.at("show_id"));
            auto ids = relatedIds(*engine);
            EXPECT_EQ(std::vector<int64_t>(ids.begin(), ids.begin() + 3), want);
        }
    }
}

// A guest gets only the owner's profile (user_id kBobId) and makes no follow check, so every flag
// stays false. A signed-in member's callback runs four times, which the waits count.
TEST_F(DetailEngineTest, GuestAndSignedInRelations) {
    peer.seed(
        {{"follows", {{{"follower", "u-alice"}, {"followed", "u-bob"}}}},
         {"shows", {show(102, 7, {{"liked_by", {"u-alice"}}, {"collected_by", {"u-alice"}}})}}});
    auto guest = loaded(102);
    int guestCalls = 0;
    guest->getUserAboutInfo([&] { ++guestCalls; });
    waitFor([&] { return guestCalls > 0; });
    EXPECT_EQ(guestCalls, 1);
    ASSERT_TRUE(guest->userInfo());
    EXPECT_EQ(guest->userInfo()->nick_name, "鲍勃");
    EXPECT_EQ(lastFields(kUserInfoPath).at("user_id"), std::to_string(kBobId));
    EXPECT_FALSE(guest->userAttentioned() || guest->showLiked() || guest->showCollected());
    EXPECT_TRUE(peer.requestsTo(kFollowCheckPath).empty());

    signInAlice();
    auto member = loaded(102);
    int calls = 0;
    member->getUserAboutInfo([&] { ++calls; });
    waitFor([&] { return calls == 4; });
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(member->userAttentioned());
    EXPECT_TRUE(member->showLiked());
    EXPECT_TRUE(member->showCollected());
    auto links = fieldsTo(kLinkCheckPath);
    ASSERT_EQ(links.size(), 2u);
    // The two link checks ask 1021 and 1022, in either order.
    std::set<std::string> asked{links[0].at("biz_link_id"), links[1].at("biz_link_id")};
    EXPECT_EQ(asked, (std::set<std::string>{"1021", "1022"}));

    // Failed checks read as false, and a failed profile leaves none.
    failNext(kFollowCheckPath);
    // Both link checks fail, so like and collect must read as false.
    failNext(kLinkCheckPath, 2);
    failNext(kUserInfoPath);
    calls = 0;
    member->getUserAboutInfo([&] { ++calls; });
    waitFor([&] { return calls == 4; });
    EXPECT_FALSE(member->userInfo());
    EXPECT_FALSE(member->userAttentioned() || member->showLiked() || member->showCollected());
}

// Liking sets the flag and count_like at once, 12 + 1 = 13, before the answer arrives. A failed
// unlike or unfollow keeps the local change, while the peer still records the follow.
TEST_F(DetailEngineTest, ActionsSetTheirStateAtOnceAndKeepItWhenTheRequestFails) {
    signInAlice();
    auto engine = loaded(101);

    auto liked = std::make_shared<Outcome>();
    engine->likeJorvShow(true, recorder<bool>(liked));
    EXPECT_TRUE(engine->showLiked());
    EXPECT_EQ(engine->jorvShowDetail()->count_like, 13) << "counted before the answer";
    waitFor([&] { return liked->calls > 0; });
    EXPECT_TRUE(liked->ok);
    EXPECT_EQ(liked->status, true) << "the server's flag comes through";
    EXPECT_TRUE(peer.shows().isLiked(101, "u-alice"));

    failNext("api/jorv/jorv_show/un_like_jorv_show");
    auto unliked = runFlag([&](auto d) { engine->likeJorvShow(false, std::move(d)); });
    EXPECT_FALSE(unliked.ok);
    EXPECT_FALSE(engine->showLiked()) << "a failed request is not undone";
    EXPECT_EQ(engine->jorvShowDetail()->count_like, 12);

    EXPECT_TRUE(runFlag([&](auto d) { engine->collectJorvShow(true, std::move(d)); }).ok);
    EXPECT_TRUE(engine->showCollected());
    EXPECT_TRUE(peer.shows().isCollected(101, "u-alice"));
    EXPECT_TRUE(runFlag([&](auto d) { engine->attentionUser(true, std::move(d)); }).ok);
    EXPECT_TRUE(engine->userAttentioned());
    EXPECT_TRUE(peer.shows().isFollowing("u-alice", "u-bob"));
    failNext("uc/user/attention/un_attention_user");
    EXPECT_FALSE(runFlag([&](auto d) { engine->attentionUser(false, std::move(d)); }).ok);
    EXPECT_FALSE(engine->userAttentioned());
    EXPECT_TRUE(peer.shows().isFollowing("u-alice", "u-bob"));
}

// The report sends show 101 as biz_id with biz_code jv_jorv_show and the given report_type. The
// comment text is sent untrimmed with link 1010.
TEST_F(DetailEngineTest, ReportAndCommentSendTheShowsIdentifiers) {
    signInAlice();
    auto engine = loaded(101);
    EXPECT_TRUE(run([&](auto d) { engine->report(99, std::move(d)); }).ok);
    EXPECT_EQ(lastFields("api/jorv/other/report"),
              (std::map<std::string, std::string>{
                  {"biz_id", "101"}, {"biz_code", "jv_jorv_show"}, {"report_type", "99"}}));
    EXPECT_EQ(peer.shows().reportCount(), 1u);

    EXPECT_TRUE(run([&](auto d) { engine->cmnt(" 真好看 ", std::move(d)); }).ok);
    EXPECT_EQ(lastFields(kCommentPath), (std::map<std::string, std::string>{
                                            {"cmnt_link_id", "1010"}, {"comment", " 真好看 "}}));
    failNext(kCommentPath);
    auto failed = run([&](auto d) { engine->cmnt("再来", std::move(d)); });
    EXPECT_FALSE(failed.ok);
    ASSERT_TRUE(failed.error);
    // A failed comment reports the injected error's description, the same text the list test
    // expects.
    EXPECT_EQ(failed.error->description, "服务器开小差了");
}

}  // namespace
}  // namespace jvtest
