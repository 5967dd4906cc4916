/*
 * Launches the app against the embedded demo peer, waits for the feed's first answer and then for
 * a cover on every visible row, renders the window at scale 2, and compares sampled screen pixels
 * inside each cover's visible area with the cover image's own pixels. SetUp injects an Unknown
 * reachability status, registers the scenes and starts the peer before the test launches anything.
 * TearDown waits for image loads, drops the delegate and stops the peer before the base teardown,
 * then resets date conversion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/AppDelegate.h"
#include "app/IWAppScenes.h"
#include "app/IWLaunchScreenView.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/image/ImageLoader.h"
#include "kit/net/Reachability.h"
#include "kit/render/Canvas.h"
#include "kit/render/Renderer.h"
#include "kit/runtime/Application.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Window.h"
#include "peer/Peer.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"
#include "tour/IWEmbeddedPeer.h"

namespace {

// The feed as the jorvista program shows it against its embedded demo server, drawn.
class FeedPictureE2ETest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
        IWRegisterAppScenes();
        peer = IWEmbeddedPeer::start(home() / "demo-media");
    }
    void TearDown() override {
        // Cover downloads run on threads of their own; waiting here keeps them from finishing
        // after the delegate and peer are gone.
        kit::ImageLoader::shared().waitUntilIdle();
        delegate.reset();
        // Stopped only when start gave back a peer.
        if (peer) peer->stop();
        AppTest::TearDown();
        kit::resetModelDateConversion();
    }

    std::unique_ptr<jvpeer::Peer> peer;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(FeedPictureE2ETest, EachVisibleRowShowsItsCoverPicture) {
    delegate = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    ASSERT_TRUE(kit::Application::shared().launch());
    auto window = delegate->window();
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    auto feed = std::dynamic_pointer_cast<IWIndexViewController>(nav->topViewController());
    ASSERT_TRUE(feed);
    auto& table = *feed->tableView();
    // The feed has rows and the refresh header has stopped, so the first answer is fully applied.
    ASSERT_TRUE(runUntil([&] {
        return !feed->dataAry().empty() && !kit::RefreshHeader::of(table)->isRefreshing();
    }));
    // The extra 0.01 puts the clock just past the overlay's removal time, so the launch view is
    // already gone.
    advance(IWLaunchScreenView::kRemoveDuration + 0.01);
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
    // At scale 2 the 375 by 667 window comes out as 750 by 1334 pixels.
    auto shot = kit::Renderer::shared().renderWindow(*window, scale);
    ASSERT_EQ(shot->pixelWidth(), 750);
    ASSERT_EQ(shot->pixelHeight(), 1334);
    const auto cells = table.visibleCells();
    ASSERT_GE(cells.size(), 2u);
    // Rows above this y are covered by the status bar and navigation bar.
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
        // Cuts the area off at the top of the title's gradient: with shown at y 100 to 300 and the
        // title at 250, the height becomes 150; a title above the area gives 0.
        if (title.minY() < shown.maxY())
            shown.size.height = std::max(0.0, title.minY() - shown.minY());
        if (shown.size.height < 20) continue;  // a sliver under the bar says nothing
        // The rect the image is actually drawn into under the cover's content mode, used to map
        // each screen point back to an image pixel.
        const kit::Rect placed = kit::Canvas::placement(
            image->size(), cover->convertRectTo(cover->bounds(), window.get()),
            cover->contentMode());
        int samples = 0, matching = 0;
        // A grid of 13 by 9 points inset 4 from each edge; a 200 by 150 area gives 15 by 16, or
        // 240, samples.
        for (double y = shown.minY() + 4; y < shown.maxY() - 4; y += 9) {
            for (double x = shown.minX() + 4; x < shown.maxX() - 4; x += 13) {
                // Screen points scale by 2 to shot pixels; the image pixel is the point's fraction
                // across the placed rect times the image's pixel size.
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
        // 90 percent by integer math: 240 samples need 216 matches.
        ASSERT_GT(samples, 50);
        // Edges inside the picture blur a little in the scaling; nearly every sample matches.
        EXPECT_GE(matching, samples * 9 / 10) << matching << " of " << samples;
    }
}

}  // namespace
