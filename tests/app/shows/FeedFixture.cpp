/*
 * Drives the launched app's show feed from tests: it seeds the peer, launches the app, and scrolls
 * or pulls the feed's table. Each action ends in settle(), which waits until the feed's header and
 * footer refresh controls are both quiet and the main loop is idle. pagesAsked and peerRows read
 * the peer's side, so tests can compare what the app asked for against what the peer would answer.
 */
#include "FeedFixture.h"

#include <gtest/gtest.h>

namespace jvtest {

void FeedTest::seedShows(size_t count) {
    // Seeding needs a running peer; it is started only when it is not already running, so a later
    // seed in the same test reuses it.
    if (!peer->isRunning()) peer->start();
    if (count == 0) {
        // Nothing listed at all; the app's client may still ask for a token.
        peer->seed({{"clients", appClientSeed()["clients"]}});
        return;
    }
    peer->seed(demoSeed(static_cast<int>(count)));
}

void FeedTest::launch() {
    if (!peer->isRunning()) peer->start();
    launchApp();
}

void FeedTest::launchWithShows(size_t count) {
    seedShows(count);
    launch();
    settle();
}

void FeedTest::settle() {
    ASSERT_TRUE(runUntil([&] { return !header().isRefreshing() && !footer().isRefreshing(); }))
        << "the feed's requests were not answered";
    runUntilIdle();
}

void FeedTest::loadMore() {
    table().drag(table().maxContentOffset());
    settle();
}

void FeedTest::pullRefresh() {
    table().setContentOffset(table().minContentOffset());
    // The pull goes two header heights past the top, well beyond the header itself; if no refresh
    // began, the test fails here instead of timing out in settle.
    table().drag({0, -2 * kit::RefreshHeader::height});
    ASSERT_TRUE(header().isRefreshing()) << "the pull did not start a refresh";
    settle();
}

std::shared_ptr<IWIndexTableViewCell> FeedTest::cellAt(size_t row) {
    table().scrollToRow({0, row}, kit::TableViewScrollPosition::middle, false);
    return std::dynamic_pointer_cast<IWIndexTableViewCell>(table().cellForRow({0, row}));
}

std::vector<std::string> FeedTest::pagesAsked() const {
    std::vector<std::string> pages;
    for (const auto& r : peer->requestsTo(kListPath)) {
        auto it = r.fields.find("page");
        pages.push_back(it == r.fields.end() ? "<none>" : it->second);
    }
    return pages;
}

nlohmann::json FeedTest::peerRows(int page) {
    auto answer =
        peer->shows().recommendList({{"page", std::to_string(page)}, {"page_size", "10"}});
    return answer.value("list", nlohmann::json::array());
}

}  // namespace jvtest
