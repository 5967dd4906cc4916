#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/IWLaunchScreenView.h"
#include "demo/IWEmbeddedPeer.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/net/Reachability.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/render/Canvas.h"
#include "kit/render/Renderer.h"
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
#include "tests/support/LaunchedAppTest.h"

namespace {

// The whole app as the jorvista program starts it without a server of its own: the embedded
// peer with the demo content on loopback, every host pointed at it, the real start-up; only the
// app's clock is the manual one.
class FeedLaunchE2ETest : public jvtest::LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        peer = IWEmbeddedPeer::start(home() / "demo-media");
    }
    void TearDown() override {
        kit::ImageLoader::shared().waitUntilIdle();  // cover downloads run on threads of their own
        LaunchedAppTest::TearDown();
    }

    // Launches the app and waits for the feed's first answer (the overlay is still on);
    // nullptr, with a failure recorded, when the feed is not the first screen or no answer
    // came.
    std::shared_ptr<IWIndexViewController> launchToFirstAnswer() {
        delegate = std::make_shared<AppDelegate>();
        auto& app = kit::Application::shared();
        app.setDelegate(delegate);
        EXPECT_TRUE(app.launch());
        auto window = delegate->window();
        auto nav =
            window
                ? std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController())
                : nullptr;
        auto feed = nav ? std::dynamic_pointer_cast<IWIndexViewController>(nav->topViewController())
                        : nullptr;
        if (!feed) {
            ADD_FAILURE() << "the first screen is not the feed";
            return nullptr;
        }
        auto& table = *feed->tableView();
        if (!runUntil([&] {
                return !feed->dataAry().empty() && !kit::RefreshHeader::of(table)->isRefreshing();
            })) {
            ADD_FAILURE() << "the feed's first answer did not come";
            return nullptr;
        }
        return feed;
    }
};

TEST_F(FeedLaunchE2ETest, LaunchShowsThePeersFirstPageAndTakesTheOverlayAway) {
    auto feed = launchToFirstAnswer();
    ASSERT_TRUE(feed);
    auto window = delegate->window();
    ASSERT_TRUE(delegate->launchView());
    EXPECT_EQ(delegate->launchView()->superview(), window);
    auto& table = *feed->tableView();
    advance(kit::Duration(IWLaunchScreenView::kRemoveDuration + 0.01));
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
    // The window's tree is what the tour prints: the feed's texts are in it, the overlay is
    // not.
    table.setContentOffset(table.minContentOffset());
    const std::string tree = kit::describe(*window);
    EXPECT_NE(tree.find(rows[0].at("show_intro").get<std::string>()), std::string::npos);
    EXPECT_EQ(tree.find("IWLaunchScreenView"), std::string::npos);
}

// The feed as drawn: each row in view shows its own cover's pixels where the cover shows.
TEST_F(FeedLaunchE2ETest, EachVisibleRowShowsItsCoverPicture) {
    auto feed = launchToFirstAnswer();
    ASSERT_TRUE(feed);
    auto window = delegate->window();
    auto& table = *feed->tableView();
    advance(kit::Duration(IWLaunchScreenView::kRemoveDuration + 0.01));
    ASSERT_EQ(delegate->launchView(), nullptr);
    // The demo server makes the covers from its clips when first asked.
    auto covered = [&] {
        for (const auto& cell : table.visibleCells())
            if (!std::dynamic_pointer_cast<IWIndexTableViewCell>(cell)->coverImageView()->image())
                return false;
        return true;
    };
    ASSERT_TRUE(runUntil(covered, std::chrono::seconds(60)));
    window->layoutIfNeeded();

    const double scale = 2;
    auto shot = kit::Renderer::shared().renderWindow(*window, scale);
    ASSERT_EQ(shot->pixelWidth(), 750);
    ASSERT_EQ(shot->pixelHeight(), 1334);
    const auto cells = table.visibleCells();
    ASSERT_GE(cells.size(), 2u);
    const double barBottom =
        kit::NavigationController::statusBarHeight + kit::NavigationController::barHeight;
    for (const auto& c : cells) {
        auto cell = std::dynamic_pointer_cast<IWIndexTableViewCell>(c);
        SCOPED_TRACE(*cell->titleLabel()->text());
        auto cover = cell->coverImageView();
        auto image = cover->image();
        // Where the cover shows: inside its clipping mask, above the title's gradient, below
        // the bar, on the screen.
        kit::Rect shown = cover->convertRectTo(cover->bounds(), window.get())
                              .intersection(cell->coverMaskView()->convertRectTo(
                                  cell->coverMaskView()->bounds(), window.get()))
                              .intersection({0, barBottom, 375, 667 - barBottom});
        const kit::Rect title =
            cell->titleMaskView()->convertRectTo(cell->titleMaskView()->bounds(), window.get());
        if (title.minY() < shown.maxY())
            shown.size.height = std::max(0.0, title.minY() - shown.minY());
        if (shown.size.height < 20) continue;  // a sliver under the bar says nothing
        const kit::Rect placed = kit::Canvas::placement(
            image->size(), cover->convertRectTo(cover->bounds(), window.get()),
            cover->contentMode());
        int samples = 0, matching = 0;
        for (double y = shown.minY() + 4; y < shown.maxY() - 4; y += 9) {
            for (double x = shown.minX() + 4; x < shown.maxX() - 4; x += 13) {
                const kit::Rgba8 drawn = shot->pixel(int(x * scale), int(y * scale));
                const kit::Rgba8 source = image->pixel(
                    int((x - placed.minX()) / placed.size.width * image->pixelWidth()),
                    int((y - placed.minY()) / placed.size.height * image->pixelHeight()));
                ++samples;
                if (std::abs(drawn.r - source.r) <= 24 && std::abs(drawn.g - source.g) <= 24 &&
                    std::abs(drawn.b - source.b) <= 24)
                    ++matching;
            }
        }
        ASSERT_GT(samples, 50);
        // Edges inside the picture blur a little in the scaling; nearly every sample matches.
        EXPECT_GE(matching, samples * 9 / 10) << matching << " of " << samples;
    }
}

}  // namespace
