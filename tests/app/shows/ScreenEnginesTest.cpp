// The engines behind the feed, the user's lists and the footprint, driven directly against the
// peer: what they report, and the answers they must drop without a call (overtaken, another
// account's, or arriving after the engine has gone).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "account/IWUC.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "places/IWFootPrintEngine.h"
#include "shows/IWIndexEngine.h"
#include "shows/IWMyCollectEngine.h"
#include "shows/IWMyVideosEngine.h"
#include "tests/app/shows/ShowPaths.h"
#include "tests/app/shows/ShowsPeerFixture.h"

namespace jvtest {
namespace {

using nlohmann::json;

constexpr const char* kCollectPath = "api/jorv/user/my_jorv_show_collect_list";
constexpr const char* kMyShowsPath = "api/jorv/user/my_jorv_show_list";
constexpr const char* kFootprintPath = "api/jorv/travels/footprint";

// Only area 7 is seeded here, and each test seeds its own shows.
class ScreenEnginesTest : public ShowsPeerTest {
protected:
    void SetUp() override {
        ShowsPeerTest::SetUp();
        peer.seed({{"scenic_areas", {{{"scenic_id", 7}, {"scenic_name", "西湖"}}}}});
    }
    // Shows 301 and 302 are collected by u-alice, so her collect list reads [301, 302].
    void seedCollectedShows() {
        peer.seed({{"shows",
                    {show(301, 7, {{"collected_by", {"u-alice"}}}),
                     show(302, 7, {{"collected_by", {"u-alice"}}})}}});
    }
    // A zero count on the shared indicator means no request is still in flight.
    bool networkIdle() const {
        return kit::NetworkActivityIndicator::shared().activityCount() == 0;
    }
};

// Row ids in order, with a missing show_id read as 0.
std::vector<int64_t> showIds(const IWMyCollectEngine::Rows& rows) {
    std::vector<int64_t> ids;
    for (const auto& row : rows)
        ids.push_back(row.show_id.value_or(0));
    return ids;
}

TEST_F(ScreenEnginesTest, OnlyTheNewestLoadOfAListIsReported) {
    seedCollectedShows();
    signInAlice();
    auto engine = std::make_shared<IWMyCollectEngine>();
    // The first answer comes last: without the engine's check it would win.
    jvpeer::PeerScript slow;
    // The delay holds back only the first request (times = 1), so the second load's answer arrives
    // first.
    slow.delaySeconds = 0.3;
    slow.times = 1;
    peer.script(kCollectPath, slow);
    int firstCalls = 0;
    std::optional<kit::Result<IWMyCollectEngine::Rows>> second;
    engine->load([&](auto) { ++firstCalls; });
    engine->load([&](kit::Result<IWMyCollectEngine::Rows> rows) { second = std::move(rows); });
    // answered() counts answers the engine has handled, reported or not, so reaching 2 means the
    // late first answer has also come in.
    waitFor([&] { return engine->answers().answered() == 2; });
    EXPECT_EQ(firstCalls, 0) << "an overtaken answer is dropped, not reported";
    ASSERT_TRUE(second);
    ASSERT_TRUE(*second);
    EXPECT_EQ(showIds(**second), (std::vector<int64_t>{301, 302}));
}

TEST_F(ScreenEnginesTest, AListAskedForBeforeASignOutIsNotReported) {
    seedCollectedShows();
    signInAlice();
    auto engine = std::make_shared<IWMyCollectEngine>();
    int calls = 0;
    engine->load([&](auto) { ++calls; });
    // Signing out between the request and its answer makes the answer another account's, so it
    // must be dropped.
    IWUC::sharedInstance().logout();
    waitFor([&] { return engine->answers().answered() == 1; });
    EXPECT_EQ(calls, 0) << "the answer belongs to the account that has gone";
}

TEST_F(ScreenEnginesTest, AFailedListReportsTheServersError) {
    signInAlice();
    auto engine = std::make_shared<IWMyVideosEngine>();
    failNext(kMyShowsPath);
    std::optional<kit::Result<IWMyVideosEngine::Rows>> answer;
    engine->load([&](kit::Result<IWMyVideosEngine::Rows> rows) { answer = std::move(rows); });
    waitFor([&] { return answer.has_value(); });
    ASSERT_FALSE(*answer);
    // The injected failure's code and text come through unchanged.
    EXPECT_EQ(answer->error().code, 500);
    EXPECT_EQ(answer->error().description, "服务器开小差了");
}

TEST_F(ScreenEnginesTest, UncollectingReportsTheServersFlagAndTheListLosesTheShows) {
    seedCollectedShows();
    signInAlice();
    auto engine = std::make_shared<IWMyCollectEngine>();
    std::optional<kit::Result<bool>> taken;
    // Uncollecting 301 answers with the server's flag, and a reload after it lists only 302.
    engine->unCollectJorvShows({301}, [&](kit::Result<bool> ok) { taken = std::move(ok); });
    waitFor([&] { return taken.has_value(); });
    ASSERT_TRUE(*taken);
    EXPECT_TRUE(**taken);
    std::optional<kit::Result<IWMyCollectEngine::Rows>> rows;
    engine->load([&](kit::Result<IWMyCollectEngine::Rows> r) { rows = std::move(r); });
    waitFor([&] { return rows.has_value(); });
    ASSERT_TRUE(*rows);
    EXPECT_EQ(showIds(**rows), (std::vector<int64_t>{302}));
}

TEST_F(ScreenEnginesTest, AnAnswerAfterTheEngineHasGoneIsDroppedWithoutACall) {
    peer.seed({{"shows", {show(401, 7)}}});
    int calls = 0;
    auto engine = std::make_shared<IWIndexEngine>();
    engine->refresh([&](auto) { ++calls; });
    // The engine is released before its answer can arrive.
    engine.reset();
    // The answer comes and is handled: nothing is reported and nothing is left waiting.
    waitFor([&] { return networkIdle() && peer.requestsTo(kRecommendPath).size() == 1; });
    EXPECT_EQ(calls, 0);
}

TEST_F(ScreenEnginesTest, FeedPagesReplaceThenAppendAndAFailureKeepsTheRows) {
    json shows = json::array();
    // Fifteen shows make a full first page of ten and a short second page of five.
    for (int64_t id = 501; id <= 515; ++id)
        shows.push_back(show(id, 7));
    peer.seed({{"shows", shows}});
    auto engine = std::make_shared<IWIndexEngine>();
    std::optional<kit::Result<IWIndexEngine::Page>> page;
    // Clears the last answer, starts a refresh or loadMore, and waits for its single answer.
    auto ask = [&](bool more) {
        page.reset();
        auto done = [&](kit::Result<IWIndexEngine::Page> p) { page = std::move(p); };
        if (more)
            engine->loadMore(done);
        else
            engine->refresh(done);
        waitFor([&] { return page.has_value(); });
    };
    ask(false);
    ASSERT_TRUE(*page);
    EXPECT_FALSE((*page)->end) << "a full page may have more after it";
    EXPECT_EQ(engine->rows().size(), 10u);
    EXPECT_EQ(engine->page(), 1);
    // loadMore appends five rows to reach 15. The short page marks the end and moves the page to
    // 2.
    ask(true);
    ASSERT_TRUE(*page);
    EXPECT_TRUE((*page)->end);
    EXPECT_EQ(engine->rows().size(), 15u);
    EXPECT_EQ(engine->page(), 2);
    failNext(kRecommendPath);
    ask(false);
    // A failed refresh changes neither the rows nor the page.
    EXPECT_FALSE(*page);
    EXPECT_EQ(engine->rows().size(), 15u) << "a failed refresh keeps what the list had";
    EXPECT_EQ(engine->page(), 2);
}

TEST_F(ScreenEnginesTest, FootMarksAskTheTravelOrTheShowsFootprintByTheIdsType) {
    peer.seed({{"shows", {show(101, 7, {{"uid", "u-alice"}})}},
               {"travels",
                {{{"travels_id", 9},
                  {"uid", "u-alice"},
                  {"stops",
                   {{{"show_id", 101},
                     {"travel_time", "2026-06-01 10:00:00"},
                     {"lat", 30.26},
                     {"lng", 120.15}}}}}}}});
    struct Case {
        const char* name;
        std::string needId;
        int64_t idType;
        const char* path;  // the request it makes; nullptr for none
        std::map<std::string, std::string> fields;
    };
    // idType 0 asks the travel by travels_id and idType 1 asks a show's footprint by show_id. An
    // id that does not parse as a 64-bit number fails with 500 and sends nothing.
    const Case cases[] = {
        {"a travel", "9", 0, kTravelPath, {{"travels_id", "9"}}},
        {"a show's travel", "101", 1, kFootprintPath, {{"show_id", "101"}}},
        {"not a number", "9a", 0, nullptr, {}},
        {"beyond 64 bits", "99999999999999999999", 1, nullptr, {}},
    };
    IWFootPrintEngine engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Request counts are taken before each case so the no-request cases can be checked against
        // them.
        const size_t travelAsks = peer.requestsTo(kTravelPath).size();
        const size_t footprintAsks = peer.requestsTo(kFootprintPath).size();
        std::optional<kit::Result<IWRespTravelsDetail>> answer;
        engine.getFootMark(c.needId, c.idType,
                           [&](kit::Result<IWRespTravelsDetail> a) { answer = std::move(a); });
        EXPECT_FALSE(answer) << "never answered before the caller has returned";
        waitFor([&] { return answer.has_value(); });
        if (!c.path) {
            ASSERT_FALSE(*answer);
            EXPECT_EQ(answer->error().code, 500);
            EXPECT_EQ(peer.requestsTo(kTravelPath).size(), travelAsks);
            EXPECT_EQ(peer.requestsTo(kFootprintPath).size(), footprintAsks);
            continue;
        }
        ASSERT_TRUE(*answer) << answer->error().description;
        ASSERT_TRUE((*answer)->list);
        EXPECT_EQ((*answer)->list->size(), 1u);
        EXPECT_EQ(lastFields(c.path), c.fields);
    }
}

}  // namespace
}  // namespace jvtest
