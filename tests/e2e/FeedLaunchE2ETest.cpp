#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/IWLaunchScreenView.h"
#include "demo/IWEmbeddedPeer.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/net/Reachability.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Application.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Window.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "root/IWAppScenes.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"

namespace {

// The whole app as the jorvista program starts it without a server of its own: the embedded
// peer with the demo content on loopback, every host pointed at it, the real start-up; only the
// app's clock is the manual one.
class FeedLaunchE2ETest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
        IWRegisterAppScenes();
        peer = IWEmbeddedPeer::start(home() / "demo-media");
    }
    void TearDown() override {
        delegate.reset();
        if (peer) peer->stop();
        AppTest::TearDown();
        kit::resetModelDateConversion();
    }

    std::unique_ptr<jvpeer::Peer> peer;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(FeedLaunchE2ETest, LaunchShowsThePeersFirstPageAndTakesTheOverlayAway) {
    delegate = std::make_shared<AppDelegate>();
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    ASSERT_TRUE(app.launch());
    auto window = delegate->window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(delegate->launchView());
    EXPECT_EQ(delegate->launchView()->superview(), window);

    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    ASSERT_TRUE(nav);
    auto feed = std::dynamic_pointer_cast<IWIndexViewController>(nav->topViewController());
    ASSERT_TRUE(feed);
    auto& table = *feed->tableView();
    ASSERT_TRUE(runUntil([&] {
        return !feed->dataAry().empty() && !kit::RefreshHeader::of(table)->isRefreshing();
    }));
    advance(IWLaunchScreenView::kRemoveDuration + 0.01);
    EXPECT_EQ(delegate->launchView(), nullptr);

    const auto answer = peer->shows().recommendList({{"page", "0"}, {"page_size", "10"}});
    const auto& rows = answer.at("list");
    ASSERT_EQ(rows.size(), 10u);
    ASSERT_EQ(feed->dataAry().size(), 10u);
    EXPECT_EQ(kit::AutoRefreshFooter::of(table)->state(), kit::RefreshState::idle);
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        table.scrollToRow({0, r}, kit::TableViewScrollPosition::middle, false);
        auto cell = std::dynamic_pointer_cast<IWIndexTableViewCell>(table.cellForRow({0, r}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(feed->dataAry()[r].show_id, rows[r].at("show_id").get<int64_t>());
        EXPECT_EQ(cell->titleLabel()->text(), rows[r].at("show_intro").get<std::string>());
        EXPECT_EQ(cell->scenicLabel()->text(), rows[r].at("scenic_name").get<std::string>());
        EXPECT_EQ(cell->countViewLabel()->text(), rows[r].at("count_view").dump());
        EXPECT_EQ(cell->countLikeLabel()->text(), rows[r].at("count_like").dump());
    }
    // The window's tree is what the tour prints: the feed's texts are in it, the overlay is not.
    table.setContentOffset(table.minContentOffset());
    const std::string tree = kit::describe(*window);
    EXPECT_NE(tree.find(rows[0].at("show_intro").get<std::string>()), std::string::npos);
    EXPECT_EQ(tree.find("IWLaunchScreenView"), std::string::npos);
}

}  // namespace
