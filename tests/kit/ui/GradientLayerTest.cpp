/*
 * Checks GradientLayer: its default top-to-bottom axis, keeping its properties as a sublayer,
 * serving as a view's own layer, and colorAt. Judged by the expected colours, colorAt projects a
 * point in unit coordinates onto the start-to-end axis and holds the end colours past either end.
 * It interpolates component-wise between stops that are evenly spaced, or placed by locations when
 * there is one location per colour.
 */
#include "kit/ui/GradientLayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/testing/AppTest.h"
#include "kit/ui/View.h"

namespace {

using kit::Color;
using kit::GradientLayer;
using kit::Point;

class GradientLayerTest : public kit::testing::AppTest {};

// Interpolated components are doubles, so each channel, alpha included, is compared within 1e-9.
void expectColorNear(const Color& got, const Color& want) {
    EXPECT_NEAR(got.redComponent(), want.redComponent(), 1e-9);
    EXPECT_NEAR(got.greenComponent(), want.greenComponent(), 1e-9);
    EXPECT_NEAR(got.blueComponent(), want.blueComponent(), 1e-9);
    EXPECT_NEAR(got.alpha(), want.alpha(), 1e-9);
}

TEST_F(GradientLayerTest, HoldsItsPropertiesAndLivesAsASublayer) {
    auto view = std::make_shared<kit::View>(kit::Rect{0, 0, 375, 40});
    auto gradient = std::make_shared<GradientLayer>();
    EXPECT_EQ(gradient->startPoint(), (Point{0.5, 0}));  // top to bottom unless told
    EXPECT_EQ(gradient->endPoint(), (Point{0.5, 1}));
    gradient->setFrame({0, 0, 375, 40});
    gradient->setColors({Color::black().withAlpha(0), Color::black()});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({0, 1});
    view->layer().addSublayer(gradient);
    ASSERT_EQ(view->layer().sublayers().size(), 1u);
    auto held = std::dynamic_pointer_cast<GradientLayer>(view->layer().sublayers().front());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->colors().size(), 2u);
    EXPECT_EQ(held->frame(), (kit::Rect{0, 0, 375, 40}));
    EXPECT_EQ(held->locations(), std::nullopt);
}

TEST_F(GradientLayerTest, AViewCanHaveAGradientAsItsOwnLayer) {
    struct GradientView : kit::View {
        // Hands the view a GradientLayer to use as its own layer, in place of a default one.
        GradientView() : View(std::make_unique<GradientLayer>(), {10, 20, 200, 4}) {}
        // The static_cast holds because the constructor installed a GradientLayer.
        GradientLayer& gradient() { return static_cast<GradientLayer&>(layer()); }
    };
    auto view = std::make_shared<GradientView>();
    ASSERT_NE(dynamic_cast<GradientLayer*>(&view->layer()), nullptr);
    EXPECT_EQ(view->layer().view(), view.get());
    EXPECT_EQ(view->frame(), (kit::Rect{10, 20, 200, 4}));
    view->gradient().setColors({Color::red(), Color::blue()});
    view->gradient().setStartPoint({0, 0.5});
    view->gradient().setEndPoint({1, 0.5});
    // On a horizontal red-to-blue axis the midpoint is half of each: (0.5, 0, 0.5).
    expectColorNear(view->gradient().colorAt({0.5, 0.5}), Color(0.5, 0, 0.5));
    // Geometry still goes through the view's layer.
    view->setFrame({0, 0, 100, 4});
    EXPECT_EQ(view->gradient().bounds(), (kit::Rect{0, 0, 100, 4}));
}

TEST_F(GradientLayerTest, ColourAtAPointFollowsTheAxisAndLocations) {
    const Color clearBlack = Color::black().withAlpha(0);
    struct Case {
        const char* name;
        std::vector<Color> colors;
        std::optional<std::vector<double>> locations;
        Point start, end, at;
        Color want;
    };
    // Worked values: in the vertical fade, (0.9, 0.5) projects to 0.5 whatever its x, giving half
    // alpha. With three even stops at 0, 0.5 and 1, x = 0.75 lies halfway from green to blue,
    // giving (0, 0.5, 0.5). With red at 0.5 and blue at 1, x = 0.75 is halfway between them, and x
    // = 0.25 is before the first stop, so it is plain red. One location for two colours falls back
    // to even stops.
    const Case cases[] = {
        {"top of a vertical fade",
         {clearBlack, Color::black()},
         {},
         {0, 0},
         {0, 1},
         {0.3, 0},
         clearBlack},
        {"middle of a vertical fade",
         {clearBlack, Color::black()},
         {},
         {0, 0},
         {0, 1},
         {0.9, 0.5},
         Color::black().withAlpha(0.5)},
        {"bottom holds past the end",
         {clearBlack, Color::black()},
         {},
         {0, 0},
         {0, 1},
         {0, 1.5},
         Color::black()},
        {"left to right, three even stops",
         {Color::red(), Color::green(), Color::blue()},
         {},
         {0, 0.5},
         {1, 0.5},
         {0.75, 0.2},
         Color(0, 0.5, 0.5)},
        {"locations move the stops",
         {Color::red(), Color::blue()},
         std::vector<double>{0.5, 1},
         {0, 0.5},
         {1, 0.5},
         {0.75, 0},
         Color(0.5, 0, 0.5)},
        {"before the first location",
         {Color::red(), Color::blue()},
         std::vector<double>{0.5, 1},
         {0, 0.5},
         {1, 0.5},
         {0.25, 0},
         Color::red()},
        {"locations not one per colour are ignored",
         {Color::red(), Color::blue()},
         std::vector<double>{0.9},
         {0, 0.5},
         {1, 0.5},
         {0.5, 0},
         Color(0.5, 0, 0.5)},
        {"one colour fills", {Color::green()}, {}, {0, 0}, {0, 1}, {0.5, 0.5}, Color::green()},
        {"no colours is clear", {}, {}, {0, 0}, {0, 1}, {0.5, 0.5}, Color::clear()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GradientLayer g;
        g.setColors(c.colors);
        // An empty optional, written {} in the table, leaves the stops evenly spaced.
        g.setLocations(c.locations);
        g.setStartPoint(c.start);
        g.setEndPoint(c.end);
        expectColorNear(g.colorAt(c.at), c.want);
    }
}

}  // namespace
