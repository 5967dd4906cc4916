/*
 * Checks PanGestureRecognizer::drag, which replays a path of points through the recognizer's
 * actions without a Finger. The first point reports began, middle points report changed and the
 * last reports ended, or cancelled when the second argument is true. A path of fewer than two
 * points, or a disabled recognizer, returns false and runs no action.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/View.h"

namespace {

TEST(PanGestureRecognizer, RunsItsActionsAlongThePath) {
    auto view = std::make_shared<kit::View>(kit::Rect{0, 0, 100, 100});
    std::vector<std::pair<kit::GestureState, kit::Point>> seen;
    auto pan = std::make_shared<kit::PanGestureRecognizer>([&](kit::GestureRecognizer& g) {
        seen.push_back({g.state(), g.locationIn(nullptr)});
    });
    view->addGestureRecognizer(pan);
    ASSERT_TRUE(pan->drag({{10, 90}, {10, 60}, {10, 20}}));
    const std::vector<std::pair<kit::GestureState, kit::Point>> want = {
        {kit::GestureState::began, {10, 90}},
        {kit::GestureState::changed, {10, 60}},
        {kit::GestureState::ended, {10, 20}}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(pan->state(), kit::GestureState::possible);

    seen.clear();
    // With cancel set, a two-point path gives began and then cancelled.
    ASSERT_TRUE(pan->drag({{0, 0}, {0, 5}}, true));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().first, kit::GestureState::cancelled);

    seen.clear();
    EXPECT_FALSE(pan->drag({{0, 0}})) << "a path needs two points";
    pan->setEnabled(false);
    EXPECT_FALSE(pan->drag({{0, 0}, {0, 5}}));
    EXPECT_TRUE(seen.empty());
}

}  // namespace
