/*
 * Tests how the feed pages through the peer's recommended list. The first request asks for page 0
 * with page_size 10; a full page of ten moves feed()->page() up by one and leaves the footer idle.
 * A short page, an empty list or a failed load puts the footer into noMoreData. Pull-to-refresh
 * asks for page 0 again and replaces the rows only when it succeeds. The launch overlay must also
 * leave after the first answer or failure, before its own timer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeedFixture.h"
#include "app/IWLaunchScreenView.h"
#include "peer/PeerScript.h"

namespace jvtest {
namespace {

using kit::RefreshState;

// Rows without a show_id map to -1, so a missing id shows up as a mismatch instead of being
// skipped.
std::vector<int64_t> shownIds(const IWIndexViewController& feed) {
    std::vector<int64_t> ids;
    for (const auto& row : feed.dataAry())
        ids.push_back(row.show_id.value_or(-1));
    return ids;
}

// at() throws if a peer row lacks show_id, so a malformed peer answer fails the test loudly.
std::vector<int64_t> idsOf(const nlohmann::json& rows) {
    std::vector<int64_t> ids;
    for (const auto& row : rows)
        ids.push_back(row.at("show_id").get<int64_t>());
    return ids;
}

TEST_F(FeedTest, FirstPageDecidesWhetherTheListMayLoadOn) {
    struct Case {
        const char* name;
        size_t shows;
        size_t rows;
        RefreshState footer;
    };
    const Case cases[] = {
        {"exactly ten rows leave loading possible", 10, 10, RefreshState::idle},
        {"nine rows end the list at once", 9, 9, RefreshState::noMoreData},
        {"more shows than a page still bring ten", 30, 10, RefreshState::idle},
        {"no shows at all end the list", 0, 0, RefreshState::noMoreData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case relaunches, since the single-request check below counts every list request the
        // peer has seen.
        restart();
        launchWithShows(c.shows);
        EXPECT_EQ(feed()->dataAry().size(), c.rows);
        EXPECT_EQ(table().numberOfRows(0), c.rows);
        EXPECT_EQ(footer().state(), c.footer);
        // page() is one past the last page index asked for: after asking for page 0 it reads 1.
        EXPECT_EQ(feed()->page(), 1);
        EXPECT_EQ(shownIds(*feed()), idsOf(peerRows(0)));
        const auto asked = peer->requestsTo(kListPath);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].fields.at("page"), "0");
        EXPECT_EQ(asked[0].fields.at("page_size"), "10");
        EXPECT_FALSE(asked[0].fields.at("access_token").empty());
    }
}

TEST_F(FeedTest, LoadingOnAsksForTheNextPageAndAppends) {
    // With 25 shows, pages 0 and 1 hold ten rows each and page 2 holds five, fewer than page_size,
    // which is what ends the list.
    launchWithShows(25);
    ASSERT_EQ(feed()->page(), 1);

    loadMore();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(feed()->page(), 2);
    EXPECT_EQ(footer().state(), RefreshState::idle);
    auto want = idsOf(peerRows(0));
    for (auto id : idsOf(peerRows(1)))
        want.push_back(id);
    EXPECT_EQ(shownIds(*feed()), want);
    EXPECT_EQ(table().numberOfRows(0), 20u);

    // Five rows are left: fewer than a page, so the list ends there.
    loadMore();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(feed()->page(), 3);
    EXPECT_EQ(feed()->dataAry().size(), 25u);
    EXPECT_EQ(footer().state(), RefreshState::noMoreData);

    // At its end the footer asks for nothing more, however far the list is scrolled.
    table().drag(table().maxContentOffset());
    runUntilIdle();
    // The third drag to the end adds no request, so the count stays at 3.
    EXPECT_EQ(pagesAsked().size(), 3u);
}

TEST_F(FeedTest, AFailureAtLaunchStillTakesTheOverlayAway) {
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
    };
    // Three kinds of failing answer: a server status of 500 in the fields, a body that is not
    // JSON, and a dropped connection. Each must leave the feed empty at page 0 with the footer
    // ended.
    jvpeer::PeerScript refused;
    refused.fields = {{"server_status", "500"}, {"server_error", "服务器繁忙"}};
    jvpeer::PeerScript garbage;
    garbage.body = "<html>502</html>";
    jvpeer::PeerScript dropped;
    dropped.dropConnection = true;
    const Case cases[] = {
        {"server refusal", refused}, {"not JSON", garbage}, {"connection dropped", dropped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        seedShows(10);
        peer->script(kListPath, c.script);
        launch();
        // The overlay must exist before the answer arrives, so its later removal can only come
        // from handling that answer.
        ASSERT_TRUE(delegate->launchView());
        settle();

        EXPECT_TRUE(feed()->dataAry().empty());
        EXPECT_EQ(feed()->page(), 0);
        EXPECT_EQ(footer().state(), RefreshState::noMoreData);
        EXPECT_EQ(header().state(), RefreshState::idle);
        // The fade is under way long before the overlay's own 4 s timer.
        advance(kit::Duration(IWLaunchScreenView::kRemoveDuration + 0.01));
        // This check shows that the time advanced is shorter than kRemoveAfter, so the removal
        // cannot come from the overlay's own timer.
        EXPECT_LT(kit::Duration(IWLaunchScreenView::kRemoveDuration + 0.01),
                  IWLaunchScreenView::kRemoveAfter);
        EXPECT_EQ(delegate->launchView(), nullptr);
    }
}

TEST_F(FeedTest, TheFirstAnswerTakesTheOverlayAwayBeforeItsOwnTimer) {
    launchWithShows(10);
    auto overlay = delegate->launchView();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->superview());
    advance(kit::Duration(IWLaunchScreenView::kRemoveDuration + 0.01));
    EXPECT_EQ(delegate->launchView(), nullptr);
    EXPECT_FALSE(overlay->superview());
}

TEST_F(FeedTest, ALoadFailureEndsTheListUntilARefreshBringsAFullPage) {
    launchWithShows(30);
    jvpeer::PeerScript once;
    once.fields = {{"server_status", "500"}, {"server_error", "服务器繁忙"}};
    // times = 1 makes only the next list request fail; the refresh after it gets the peer's real
    // answer.
    once.times = 1;
    peer->script(kListPath, once);

    loadMore();
    EXPECT_EQ(footer().state(), RefreshState::noMoreData);
    // A failed page leaves page() and the rows as they were; only the footer changes.
    EXPECT_EQ(feed()->page(), 1);
    EXPECT_EQ(feed()->dataAry().size(), 10u);
    // With the footer ended, scrolling to the end again asks for nothing, as pagesAsked shows.
    table().drag(table().maxContentOffset());
    runUntilIdle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1"}));

    pullRefresh();
    // The refresh asks for page 0 again; a full page lifts noMoreData and sets page() back to 1.
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(footer().state(), RefreshState::idle);
    EXPECT_EQ(feed()->page(), 1);
    EXPECT_EQ(feed()->dataAry().size(), 10u);

    loadMore();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "0", "1"}));
    EXPECT_EQ(feed()->page(), 2);
    EXPECT_EQ(feed()->dataAry().size(), 20u);
}

TEST_F(FeedTest, ARefreshReplacesTheRowsAndAFailedOneKeepsThem) {
    launchWithShows(30);
    loadMore();
    ASSERT_EQ(feed()->dataAry().size(), 20u);

    pullRefresh();
    EXPECT_EQ(shownIds(*feed()), idsOf(peerRows(0)));
    EXPECT_EQ(feed()->page(), 1);

    loadMore();
    ASSERT_EQ(feed()->page(), 2);
    jvpeer::PeerScript refused;
    refused.fields = {{"server_status", "403"}, {"server_error", "无权访问"}};
    peer->script(kListPath, refused);
    pullRefresh();
    // The failed refresh keeps both loaded pages and page 2, but still ends the footer.
    EXPECT_EQ(feed()->dataAry().size(), 20u);
    EXPECT_EQ(feed()->page(), 2);
    EXPECT_EQ(footer().state(), RefreshState::noMoreData);
}

}  // namespace
}  // namespace jvtest
