/*
 * Checks how feed cells slide their cover image as rows move through the view, and how flicks show
 * or hide the navigation bar. The parallax cases pin parallaxOffset to excess * ((height / 2 -
 * top) / height) - excess / 2, first as a pure function and then on live cells after a scroll.
 * Other tests cover a root of zero height, the title gradient's layer setup, and the bar's state
 * after drags with chosen release velocities on the manual clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FeedFixture.h"
#include "kit/ui/Screen.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

TEST(IWIndexTableViewCellParallax, CoverOffsetFollowsTheRowThroughTheView) {
    struct Case {
        const char* name;
        float excess, top, height, want;
    };
    // Worked through the formula: at mid-height 60 * ((300 - 300) / 600) - 30 = -30; at the top 60
    // * (300 / 600) - 30 = 0; above the view, top -300 gives 60 * (600 / 600) - 30 = 30.
    const Case cases[] = {
        {"row at the top shows the cover's top edge", 60, 0, 600, 0},
        {"row at mid-height shows its middle", 60, 300, 600, -30},
        {"row at the bottom shows its bottom edge", 60, 600, 600, -60},
        {"row a quarter down", 60, 150, 600, -15},
        {"row above the view goes past the top edge", 60, -300, 600, 30},
        {"a cover as tall as its frame never moves", 0, 250, 600, 0},
        {"odd sizes stay in single precision", 67, 100, 667,
         67.0f * ((667.0f / 2 - 100.0f) / 667.0f) - 67.0f / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected values are computed in float, so EXPECT_FLOAT_EQ compares two
        // single-precision results; the odd-size case checks that the function does not round
        // differently.
        EXPECT_FLOAT_EQ(IWIndexTableViewCell::parallaxOffset(c.excess, c.top, c.height), c.want);
    }
}

TEST(IWIndexTableViewCellParallax, ARootViewWithoutHeightLeavesTheCoverAlone) {
    auto cell = IWIndexTableViewCell::make(IWIndexViewController::kCellIdentifier);
    kit::TableView table(kit::Rect{0, 0, 375, 600});
    // A root of height zero would make the formula divide by zero; the cell must then leave the
    // cover's origin as it was and must not produce NaN.
    kit::View root(kit::Rect{0, 0, 375, 0});
    const double before = cell->coverImageView()->frame().origin.y;
    cell->cellOnTableView(table, root);
    EXPECT_EQ(cell->coverImageView()->frame().origin.y, before);
    EXPECT_FALSE(std::isnan(cell->coverImageView()->frame().origin.y));
}

TEST(IWIndexTableViewCellGradient, TheTitleMaskDarkensTowardsItsBottom) {
    auto cell = IWIndexTableViewCell::make(IWIndexViewController::kCellIdentifier);
    auto gradient = cell->titleGradient();
    ASSERT_TRUE(gradient);
    const auto& sublayers = cell->titleMaskView()->layer().sublayers();
    ASSERT_EQ(sublayers.size(), 1u);
    EXPECT_EQ(sublayers[0], gradient);
    EXPECT_EQ(gradient->frame(), (kit::Rect{0, 0, kit::Screen::main().bounds().size.width,
                                            cell->titleMaskView()->frame().size.height}));
    EXPECT_EQ(gradient->startPoint(), (kit::Point{0, 0}));
    EXPECT_EQ(gradient->endPoint(), (kit::Point{0, 1}));
    ASSERT_EQ(gradient->colors().size(), 2u);
    EXPECT_EQ(gradient->colors()[0], kit::Color::black().withAlpha(0));
    EXPECT_EQ(gradient->colors()[1], kit::Color::black());
    // The cover is taller than its frame, which is what lets it slide.
    EXPECT_GT(cell->coverImageView()->frame().size.height,
              cell->coverMaskView()->frame().size.height);
}

TEST_F(FeedTest, ScrollingSlidesEveryVisibleCover) {
    launchWithShows(10);
    // After this scroll at least two cells must be visible, so the formula is checked at more than
    // one row position.
    table().setContentOffset({0, 260});
    auto root = feed()->view();
    const auto cells = table().visibleCells();
    ASSERT_GE(cells.size(), 2u);
    for (const auto& c : cells) {
        auto cell = std::dynamic_pointer_cast<IWIndexTableViewCell>(c);
        ASSERT_TRUE(cell);
        const auto top =
            static_cast<float>(table().convertRectTo(cell->frame(), root.get()).minY());
        const auto excess = static_cast<float>(cell->coverImageView()->frame().size.height -
                                               cell->coverMaskView()->frame().size.height);
        // The root view's height is used as the formula's height, as on the live screen.
        const auto height = static_cast<float>(root->frame().size.height);
        EXPECT_FLOAT_EQ(static_cast<float>(cell->coverImageView()->frame().origin.y),
                        excess * ((height / 2 - top) / height) - excess / 2);
    }
}

TEST_F(FeedTest, FlicksTowardsLaterRowsHideTheBarAndOthersShowIt) {
    launchWithShows(10);
    struct Case {
        const char* name;
        bool hiddenBefore;
        double velocity;
        bool hiddenAfter;
    };
    const Case cases[] = {
        {"upward flick hides", false, 0.8, true},
        {"upward flick keeps it hidden", true, 0.1, true},
        {"let go at rest shows", true, 0, false},
        {"downward flick shows", true, -0.8, false},
        {"downward flick keeps it shown", false, -0.3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the bar without animation and the offset back to 300, so no case depends
        // on the one before it.
        nav()->setNavigationBarHidden(c.hiddenBefore, false);
        table().setContentOffset({0, 300});
        // The drag moves 320 points and is released with the given vertical velocity: positive
        // velocities flick towards later rows, 0 lets go at rest.
        table().drag({0, 320}, {0, c.velocity});
        // One second on the manual clock lets the deceleration and any bar animation finish before
        // the bar's state is read.
        advance(1s);
        EXPECT_EQ(nav()->isNavigationBarHidden(), c.hiddenAfter);
    }
}

}  // namespace
}  // namespace jvtest
