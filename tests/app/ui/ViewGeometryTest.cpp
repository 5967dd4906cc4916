/*
 * Checks the IW view helpers. Frame getters and setters read and change one edge, corner or size
 * while keeping the rest. fitInSize shrinks the size and keeps the aspect ratio. The ex user info
 * value is attached to a view and released with it. capture draws a view tree at the main screen's
 * scale.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "kit/image/Image.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "ui/ViewCapture.h"
#include "ui/ViewGeometry.h"

namespace {

using kit::Point;
using kit::Rect;
using kit::Size;
using kit::View;

class ViewGeometryTest : public kit::testing::AppTest {};

// The frame (10, 20, 30, 40) gives a bottom of 20 + 40 = 60 and a right of 10 + 30 = 40.
TEST_F(ViewGeometryTest, ReadsEdgesAndCornersOfTheFrame) {
    auto view = std::make_shared<View>(Rect{10, 20, 30, 40});
    EXPECT_EQ(IW::origin(*view), (Point{10, 20}));
    EXPECT_EQ(IW::size(*view), (Size{30, 40}));
    EXPECT_EQ(IW::top(*view), 20);
    EXPECT_EQ(IW::left(*view), 10);
    EXPECT_EQ(IW::bottom(*view), 60);
    EXPECT_EQ(IW::right(*view), 40);
    EXPECT_EQ(IW::width(*view), 30);
    EXPECT_EQ(IW::height(*view), 40);
    EXPECT_EQ(IW::topRight(*view), (Point{40, 20}));
    EXPECT_EQ(IW::bottomLeft(*view), (Point{10, 60}));
    EXPECT_EQ(IW::bottomRight(*view), (Point{40, 60}));
}

TEST_F(ViewGeometryTest, SettersMoveOrResizeAndKeepTheRest) {
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        Rect want;
    };
    const Rect start{10, 20, 30, 40};
    // setBottom and setRight keep the size and move the origin: bottom 100 with height 40 puts y
    // at 60, and right 100 with width 30 puts x at 70. moveBy shifts the frame by (5, -10), and
    // scaleBy multiplies only the size, 30×40 by 1.5 giving 45×60.
    const Case cases[] = {
        {"origin keeps the size",
         [](View& v) {
             IW::setOrigin(v, {1, 2});
         },
         {1, 2, 30, 40}},
        {"size keeps the origin",
         [](View& v) {
             IW::setSize(v, {5, 6});
         },
         {10, 20, 5, 6}},
        {"top keeps the size", [](View& v) { IW::setTop(v, 100); }, {10, 100, 30, 40}},
        {"left keeps the size", [](View& v) { IW::setLeft(v, -5); }, {-5, 20, 30, 40}},
        {"bottom moves the frame up to it",
         [](View& v) { IW::setBottom(v, 100); },
         {10, 60, 30, 40}},
        {"right moves the frame left to it",
         [](View& v) { IW::setRight(v, 100); },
         {70, 20, 30, 40}},
        {"width keeps the origin", [](View& v) { IW::setWidth(v, 7); }, {10, 20, 7, 40}},
        {"height keeps the origin", [](View& v) { IW::setHeight(v, 9); }, {10, 20, 30, 9}},
        {"moveBy shifts the centre",
         [](View& v) {
             IW::moveBy(v, {5, -10});
         },
         {15, 10, 30, 40}},
        {"scaleBy keeps the origin", [](View& v) { IW::scaleBy(v, 1.5); }, {10, 20, 45, 60}},
        {"scaleBy zero collapses", [](View& v) { IW::scaleBy(v, 0); }, {10, 20, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<View>(start);
        c.change(*view);
        const Rect got = view->frame();
        // Each component is compared separately with EXPECT_DOUBLE_EQ, which allows a few ulps of
        // rounding in the scaled sizes.
        EXPECT_DOUBLE_EQ(got.origin.x, c.want.origin.x);
        EXPECT_DOUBLE_EQ(got.origin.y, c.want.origin.y);
        EXPECT_DOUBLE_EQ(got.size.width, c.want.size.width);
        EXPECT_DOUBLE_EQ(got.size.height, c.want.size.height);
    }
}

TEST_F(ViewGeometryTest, FitInSizeShrinksKeepingAspectAndNeverGrows) {
    struct Case {
        const char* name;
        Rect frame;
        Size fit;
        Size want;
    };
    // The height step runs before the width step. For 300×200 into 100×100, the height step gives
    // 150×100, which is still too wide, so the width step gives 100×(100 × 100 / 150) = 100×200/3.
    const Case cases[] = {
        {"smaller stays", {0, 0, 50, 50}, {100, 100}, {50, 50}},
        {"too wide shrinks by width", {0, 0, 200, 100}, {100, 100}, {100, 50}},
        {"too tall shrinks by height", {0, 0, 100, 200}, {100, 100}, {50, 100}},
        {"too tall then still too wide", {0, 0, 300, 200}, {100, 100}, {100, 200.0 / 3}},
        {"equal width takes the width step", {0, 0, 100, 50}, {100, 100}, {100, 50}},
        {"zero height skips the height step", {0, 0, 200, 0}, {100, 100}, {100, 0}},
        {"zero width and height stay", {0, 0, 0, 0}, {100, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<View>(c.frame);
        // The origin is moved first, to show that fitInSize changes only the size.
        IW::setOrigin(*view, {7, 8});
        IW::fitInSize(*view, c.fit);
        EXPECT_EQ(IW::origin(*view), (Point{7, 8}));
        EXPECT_NEAR(IW::width(*view), c.want.width, 1e-9);
        EXPECT_NEAR(IW::height(*view), c.want.height, 1e-9);
    }
}

// setExUserInfo holds its own reference, so the model survives model.reset() and is released only
// when the button goes. exUserInfo returns a pointer to the stored std::any, which any_cast
// unwraps.
TEST_F(ViewGeometryTest, UserInfoLivesAndDiesWithTheView) {
    auto model = std::make_shared<std::string>("row model");
    std::weak_ptr<std::string> watch = model;
    {
        auto button = std::make_shared<View>();
        EXPECT_EQ(IW::exUserInfo(*button), nullptr);
        IW::setExUserInfo(*button, model);
        model.reset();
        ASSERT_NE(IW::exUserInfo(*button), nullptr);
        EXPECT_EQ(**std::any_cast<std::shared_ptr<std::string>>(IW::exUserInfo(*button)),
                  "row model");
        // Screens read it back under the shared key too.
        EXPECT_NE(button->attached(IW::exUserInfoKey), nullptr);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());

    auto view = std::make_shared<View>();
    IW::setExUserInfo(*view, 42);
    // Storing an empty std::any clears the value, so exUserInfo gives null again.
    IW::setExUserInfo(*view, std::any{});
    EXPECT_EQ(IW::exUserInfo(*view), nullptr);
}

TEST_F(ViewGeometryTest, CaptureDrawsBackgroundsAndImagesAtTheScreenScale) {
    // At scale 2, the 20×10 point root becomes a 40×20 pixel image. Pixel (x, y) covers point (x /
    // 2, y / 2): pixel (1, 1) lies in the hidden green view, (25, 5) in the child at x 10 to 20,
    // (2, 15) in the image view at y 5 to 10, and (15, 15) to its right.
    kit::Screen::main().setScale(2);
    auto root = std::make_shared<View>(Rect{0, 0, 20, 10});
    root->setBackgroundColor(kit::Color::red());
    auto child = std::make_shared<View>(Rect{10, 0, 10, 10});
    child->setBackgroundColor(kit::Color::blue());
    root->addSubview(child);
    auto hidden = std::make_shared<View>(Rect{0, 0, 5, 5});
    hidden->setBackgroundColor(kit::Color::green());
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto image = std::make_shared<kit::Image>(1, 1);
    // The 1×1 green image is stretched over the whole 5×5 image view.
    image->fill({0, 255, 0, 255});
    auto imageView = std::make_shared<kit::ImageView>(Rect{0, 5, 5, 5});
    imageView->setImage(image);
    root->addSubview(imageView);

    auto shot = IW::capture(*root);
    ASSERT_EQ(shot->pixelWidth(), 40);
    ASSERT_EQ(shot->pixelHeight(), 20);
    EXPECT_EQ(shot->pixel(1, 1), (kit::Rgba8{255, 0, 0, 255}));    // root, hidden child skipped
    EXPECT_EQ(shot->pixel(25, 5), (kit::Rgba8{0, 0, 255, 255}));   // child over the root
    EXPECT_EQ(shot->pixel(2, 15), (kit::Rgba8{0, 255, 0, 255}));   // the image view's image
    EXPECT_EQ(shot->pixel(15, 15), (kit::Rgba8{255, 0, 0, 255}));  // beside the image view

    // A view with zero width captures as an empty image.
    auto empty = std::make_shared<View>(Rect{0, 0, 0, 10});
    EXPECT_TRUE(IW::capture(*empty)->empty());
}

}  // namespace
