#include "FeedFixture.h"

#include <gtest/gtest.h>

#include "config/IWConfig.h"
#include "demo/IWEmbeddedPeer.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "root/IWAppScenes.h"

namespace jvtest {

void FeedTest::SetUp() {
    AppTest::SetUp();
    peer = std::make_unique<jvpeer::Peer>();
    // Only statuses a test injects reach the app, not the host's own network.
    kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
    IWRegisterAppScenes();
}

void FeedTest::TearDown() {
    delegate.reset();
    if (peer) peer->stop();
    AppTest::TearDown();
    kit::resetModelDateConversion();
}

void FeedTest::seedShows(size_t count) {
    if (!peer->isRunning()) peer->start();
    if (count == 0) {
        // Nothing listed at all; the app's client may still ask for a token.
        peer->seed({{"clients",
                     {{{"client_id", IWConfig::oauthClientId()},
                       {"client_secret", IWConfig::oauthClientSecret()}}}}});
        return;
    }
    peer->seed(IWEmbeddedPeer::demoSeed(*peer, home() / "demo-media", static_cast<int>(count),
                                        clock().now().timeIntervalSince1970()));
}

void FeedTest::launch() {
    if (!peer->isRunning()) peer->start();
    IWEmbeddedPeer::pointHostsAt(*peer);
    delegate = std::make_shared<AppDelegate>();
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(feed()) << "the first screen is not the feed";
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
    table().drag({0, -2 * kit::RefreshHeader::height});
    ASSERT_TRUE(header().isRefreshing()) << "the pull did not start a refresh";
    settle();
}

std::shared_ptr<kit::NavigationController> FeedTest::nav() const {
    if (!delegate || !delegate->window()) return nullptr;
    return std::dynamic_pointer_cast<kit::NavigationController>(
        delegate->window()->rootViewController());
}

std::shared_ptr<IWIndexViewController> FeedTest::feed() const {
    auto n = nav();
    if (!n || n->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<IWIndexViewController>(n->viewControllers().front());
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
