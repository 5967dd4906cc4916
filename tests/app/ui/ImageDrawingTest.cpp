/*
 * Checks the IW image helpers on small synthetic pictures whose pixels can be predicted:
 * crop-to-fill, scaling with and without keeping the aspect, rotation, background filling, drawing
 * images into rects, greyscale and orientation fixing. Local helpers build banded, solid and
 * per-pixel-distinct images. Each test then compares pixel sizes and chosen pixels against values
 * worked out by hand. Results come back as shared pointers: fixOrientation hands back its argument
 * when the image is already upright, and imageByGray returns null for an empty image where the
 * other helpers return an empty one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "kit/image/Image.h"
#include "kit/image/ImageOrientation.h"
#include "kit/testing/AppTest.h"
#include "ui/ImageDrawing.h"

namespace {

using kit::Image;
using kit::ImageOrientation;
using kit::Rect;
using kit::Rgba8;
using kit::Size;

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
// kClear marks pixels that nothing was drawn on.
constexpr Rgba8 kClear{0, 0, 0, 0};

// Three bands across the long axis of the picture: the outer quarters red and blue, the middle
// half green, so a centred crop of the middle comes out all green.
Image bands(int w, int h, bool alongX) {
    // Each pixel's fraction is taken at its centre, so for w = 400 column 99 (0.249) is red and
    // column 100 (0.251) is green, making the green band exactly columns 100 to 299.
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double f = alongX ? (x + 0.5) / w : (y + 0.5) / h;
            img.setPixel(x, y, f < 0.25 ? kRed : f < 0.75 ? kGreen : kBlue);
        }
    }
    return img;
}

Image solid(int w, int h, Rgba8 p) {
    Image img(w, h);
    img.fill(p);
    return img;
}

// Every pixel different, so any misplaced pixel shows.
Image numbered(int w, int h) {
    // Red 20 + 40x and green 20 + 40y keep pixels distinct for x and y up to 5 before the byte
    // wraps, and the tests use at most 4 x 3.
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, Rgba8{uint8_t(20 + 40 * x), uint8_t(20 + 40 * y), 200, 255});
    }
    return img;
}

class ImageDrawingTest : public kit::testing::AppTest {};

// Crop-to-fill scales until the target is covered, then keeps the centre. 400 x 200 into 100 x 100
// scales by 0.5 to 200 x 100 and keeps source columns 100 to 299, exactly the green band. 100 x
// 100 into 200 x 50 scales by 2 and keeps the middle 50 of 200 rows.
TEST_F(ImageDrawingTest, ScaleAndCropFillsTheTargetFromTheMiddle) {
    struct Case {
        const char* name;
        Image image;
        Size target;
        std::vector<std::pair<int, int>> green;  // pixels that must show the middle band
    };
    const Case cases[] = {
        {"wide image to a square: middle columns",
         bands(400, 200, true),
         {100, 100},
         {{2, 2}, {97, 50}, {50, 97}}},
        {"tall image to a square: middle rows",
         bands(200, 400, false),
         {100, 100},
         {{2, 2}, {50, 97}, {97, 50}}},
        {"square to a wide strip: middle rows",
         bands(100, 100, false),
         {200, 50},
         {{2, 2}, {197, 47}}},
        {"square to a tall strip: middle columns",
         bands(100, 100, true),
         {50, 200},
         {{2, 2}, {47, 197}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = IW::imageByScalingAndCroppingForSize(c.image, c.target);
        ASSERT_EQ(out->pixelWidth(), int(c.target.width));
        ASSERT_EQ(out->pixelHeight(), int(c.target.height));
        EXPECT_DOUBLE_EQ(out->scale(), 1);
        // Corners and far edges of the output are probed, so any leak of the red or blue band
        // would show.
        for (auto [x, y] : c.green)
            EXPECT_EQ(out->pixel(x, y), kGreen) << x << "," << y;
    }

    Image same = numbered(4, 3);
    // At the image's own size the pixels must come out unchanged.
    EXPECT_TRUE(IW::imageByScalingAndCroppingForSize(same, {4, 3})->samePixels(same));
}

// With fit, the source's shape decides which target side is kept: a wider image takes the target
// width, and a square or tall one takes the target height. So 200 x 200 into 80 x 100 comes out
// 100 x 100, wider than the target.
TEST_F(ImageDrawingTest, ScaleWithAndWithoutKeepingTheAspect) {
    struct Case {
        const char* name;
        Size image;
        Size target;
        bool fit;
        Size want;
    };
    const Case cases[] = {
        {"stretched", {400, 200}, {100, 100}, false, {100, 100}},
        {"wide takes the target width", {400, 200}, {100, 100}, true, {100, 50}},
        {"tall takes the target height", {200, 400}, {100, 100}, true, {50, 100}},
        {"square counts as tall", {200, 200}, {80, 100}, true, {100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = IW::imageByScalingForSize(solid(int(c.image.width), int(c.image.height), kRed),
                                             c.target, c.fit);
        EXPECT_EQ(out->pixelWidth(), int(c.want.width));
        EXPECT_EQ(out->pixelHeight(), int(c.want.height));
        // A red bottom-right pixel shows the drawing reaches the last row and column.
        EXPECT_EQ(out->pixel(int(c.want.width) - 1, int(c.want.height) - 1), kRed);
    }
}

// Degenerate sizes or inputs, NaN included, give a non-null empty image; imageByGray on an empty
// image instead returns null.
TEST_F(ImageDrawingTest, ZeroOrNegativeSizesGiveEmptyImages) {
    const Image image = solid(10, 10, kRed);
    const Image none;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Image>()> run;
    };
    const Case cases[] = {
        {"crop to zero width",
         [&] {
             return IW::imageByScalingAndCroppingForSize(image, {0, 10});
         }},
        {"crop to negative height",
         [&] {
             return IW::imageByScalingAndCroppingForSize(image, {10, -5});
         }},
        {"crop from an empty image",
         [&] {
             return IW::imageByScalingAndCroppingForSize(none, {10, 10});
         }},
        {"crop to a NaN size",
         [&] {
             return IW::imageByScalingAndCroppingForSize(image, {NAN, 10});
         }},
        {"scale to zero",
         [&] {
             return IW::imageByScalingForSize(image, {0, 0}, false);
         }},
        {"fit to zero height",
         [&] {
             return IW::imageByScalingForSize(image, {10, 0}, true);
         }},
        {"fit to negative width",
         [&] {
             return IW::imageByScalingForSize(solid(20, 10, kRed), {-10, 10}, true);
         }},
        {"fit an empty image",
         [&] {
             return IW::imageByScalingForSize(none, {10, 10}, true);
         }},
        {"rotate an empty image", [&] { return IW::imageRotatedByDegrees(none, 90); }},
        {"background of an empty image",
         [&] { return IW::imageByDrawBackgroudWithColor(none, kit::Color::red()); }},
        {"append onto an empty image", [&] { return IW::imageByAppendImage(none, {image}, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = c.run();
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(out->empty());
    }
    EXPECT_EQ(IW::imageByGray(none), nullptr);
    // An empty image with a turned orientation still comes back empty from fixOrientation.
    auto turned = std::make_shared<Image>();
    turned->setOrientation(ImageOrientation::Right);
    EXPECT_TRUE(IW::fixOrientation(turned)->empty());
}

// Positive angles turn clockwise, and the canvas grows to the rotated bounding box. A 4 x 2 image
// at 90 becomes 2 x 4 with its top-left red pixel moved to the top-right at (1, 0), and -90 lands
// the same as 270. Exactly one red pixel must remain in every case.
TEST_F(ImageDrawingTest, RotationTurnsClockwiseOntoTheBoundingBox) {
    Image marked = solid(4, 2, kBlue);
    marked.setPixel(0, 0, kRed);
    struct Case {
        const char* name;
        double degrees;
        int w, h;
        int redX, redY;
    };
    const Case cases[] = {
        {"no turn", 0, 4, 2, 0, 0},        {"quarter turn", 90, 2, 4, 1, 0},
        {"half turn", 180, 4, 2, 3, 1},    {"three quarters", 270, 2, 4, 0, 3},
        {"quarter back", -90, 2, 4, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = IW::imageRotatedByDegrees(marked, c.degrees);
        ASSERT_EQ(out->pixelWidth(), c.w);
        ASSERT_EQ(out->pixelHeight(), c.h);
        EXPECT_EQ(out->pixel(c.redX, c.redY), kRed);
        int reds = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x)
                reds += out->pixel(x, y) == kRed;
        }
        EXPECT_EQ(reds, 1);
        // The radians variant must give identical pixels for the same angle.
        EXPECT_TRUE(IW::imageRotatedByRadians(marked, c.degrees * std::numbers::pi / 180)
                        ->samePixels(*out));
    }

    // An eighth of a turn: the canvas holds the diagonal, its corners stay clear.
    auto diamond = IW::imageRotatedByDegrees(solid(10, 10, kGreen), 45);
    // 10 x 10 turned 45 needs a box 10 * sqrt 2 = 14.1 wide, which comes out as 14. Its corners
    // fall outside the turned square and stay clear, while the centre and a point near the top
    // middle are covered.
    EXPECT_EQ(diamond->pixelWidth(), 14);
    EXPECT_EQ(diamond->pixelHeight(), 14);
    EXPECT_EQ(diamond->pixel(0, 0), kClear);
    EXPECT_EQ(diamond->pixel(13, 13), kClear);
    EXPECT_EQ(diamond->pixel(7, 7), kGreen);
    EXPECT_EQ(diamond->pixel(7, 1), kGreen);
}

// Rotation works on the image as displayed. A 4 x 3 image stored with Right orientation, rotated
// by 0, gives the same 3 x 4 pixels as fixOrientation.
TEST_F(ImageDrawingTest, RotationStartsFromTheImageAsShown) {
    auto stored = std::make_shared<Image>(numbered(4, 3));
    stored->setOrientation(ImageOrientation::Right);
    auto upright = IW::fixOrientation(stored);
    auto rotated = IW::imageRotatedByDegrees(*stored, 0);
    EXPECT_EQ(rotated->pixelWidth(), 3);
    EXPECT_EQ(rotated->pixelHeight(), 4);
    EXPECT_TRUE(rotated->samePixels(*upright));
}

// The background colour shows only through transparent pixels, and the result is a separate image.
TEST_F(ImageDrawingTest, BackgroundAndAppendedImagesCompose) {
    Image holed = solid(2, 2, kRed);
    holed.setPixel(0, 0, kClear);
    auto backed = IW::imageByDrawBackgroudWithColor(holed, kit::Color::blue());
    EXPECT_EQ(backed->pixel(0, 0), kBlue);
    EXPECT_EQ(backed->pixel(1, 1), kRed);
    EXPECT_NE(&*backed, &holed);
    EXPECT_EQ(holed.pixel(0, 0), kClear);  // the argument is left alone

    const Image base = solid(4, 4, kRed);
    // Each image is stretched over the rect at the same position: the green 1 x 1 fills the 2 x 2
    // rect at the origin and the blue one fills the rect at (2, 2), leaving the other two corners
    // red.
    auto composed =
        IW::imageByAppendImage(base, {solid(1, 1, kGreen), solid(1, 1, kBlue), solid(1, 1, kClear)},
                               {Rect{0, 0, 2, 2}, Rect{2, 2, 2, 2}});
    ASSERT_EQ(composed->pixelWidth(), 4);
    EXPECT_EQ(composed->pixel(1, 1), kGreen);
    EXPECT_EQ(composed->pixel(3, 3), kBlue);
    EXPECT_EQ(composed->pixel(3, 0), kRed);
    EXPECT_EQ(composed->pixel(0, 3), kRed);

    // Later images land over earlier ones, in order.
    auto layered = IW::imageByAppendImage(base, {solid(1, 1, kGreen), solid(1, 1, kBlue)},
                                          {Rect{0, 0, 4, 4}, Rect{0, 0, 2, 4}});
    EXPECT_EQ(layered->pixel(0, 0), kBlue);
    EXPECT_EQ(layered->pixel(3, 0), kGreen);
}

// The output is single-channel Grey8. The value is read from r and must equal kit::lumaOf of the
// source colour, with white at 255.
TEST_F(ImageDrawingTest, GrayIsSingleChannelLuma) {
    Image colours(3, 1);
    colours.setPixel(0, 0, kRed);
    colours.setPixel(1, 0, {255, 255, 255, 255});
    colours.setPixel(2, 0, kBlue);
    auto grey = IW::imageByGray(colours);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->format(), kit::PixelFormat::Grey8);
    EXPECT_EQ(grey->pixelWidth(), 3);
    EXPECT_EQ(grey->pixel(0, 0).r, kit::lumaOf(255, 0, 0));
    EXPECT_EQ(grey->pixel(1, 0).r, 255);
    EXPECT_EQ(grey->pixel(2, 0).r, kit::lumaOf(0, 0, 255));
}

// Each orientation other than Up must come back as a new upright RGBA8 image at scale 1 matching
// the hand-written table, while Up returns the very argument.
TEST_F(ImageDrawingTest, FixOrientationRedrawsEveryOrientationUpright) {
    // What a person sees of a 4 x 3 picture whose pixels are numbered row by row (0 1 2 3 /
    // 4 5 6 7 / 8 9 10 11), written out by hand from what each camera orientation means: e.g.
    // Right is a picture to be turned a quarter clockwise, so its top row ends up as the
    // right-hand column, read downwards.
    struct Case {
        ImageOrientation orientation;
        std::vector<std::vector<int>> shown;  // rows of stored pixel numbers
    };
    const Case cases[] = {
        {ImageOrientation::Up, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}},
        {ImageOrientation::Down, {{11, 10, 9, 8}, {7, 6, 5, 4}, {3, 2, 1, 0}}},
        {ImageOrientation::UpMirrored, {{3, 2, 1, 0}, {7, 6, 5, 4}, {11, 10, 9, 8}}},
        {ImageOrientation::DownMirrored, {{8, 9, 10, 11}, {4, 5, 6, 7}, {0, 1, 2, 3}}},
        {ImageOrientation::Left, {{3, 7, 11}, {2, 6, 10}, {1, 5, 9}, {0, 4, 8}}},
        {ImageOrientation::Right, {{8, 4, 0}, {9, 5, 1}, {10, 6, 2}, {11, 7, 3}}},
        {ImageOrientation::LeftMirrored, {{0, 4, 8}, {1, 5, 9}, {2, 6, 10}, {3, 7, 11}}},
        {ImageOrientation::RightMirrored, {{11, 7, 3}, {10, 6, 2}, {9, 5, 1}, {8, 4, 0}}},
    };
    for (const auto& c : cases) {
        const ImageOrientation o = c.orientation;
        SCOPED_TRACE(kit::orientationName(o));
        auto stored = std::make_shared<Image>(numbered(4, 3));
        stored->setOrientation(o);
        auto fixed = IW::fixOrientation(stored);
        ASSERT_NE(fixed, nullptr);
        if (o == ImageOrientation::Up) {
            EXPECT_EQ(fixed, stored);  // the very image
            continue;
        }
        EXPECT_NE(fixed, stored);
        EXPECT_EQ(fixed->orientation(), ImageOrientation::Up);
        EXPECT_EQ(fixed->format(), kit::PixelFormat::RGBA8);
        EXPECT_DOUBLE_EQ(fixed->scale(), 1);
        const int h = static_cast<int>(c.shown.size());
        const int w = static_cast<int>(c.shown[0].size());
        ASSERT_EQ(fixed->pixelWidth(), w);
        ASSERT_EQ(fixed->pixelHeight(), h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Table entries are stored pixel numbers, and n % 4 and n / 4 turn one back into
                // stored x and y. For example, Right's first entry 8 is stored pixel (0, 2).
                const int n = c.shown[y][x];
                EXPECT_EQ(fixed->pixel(x, y), stored->pixel(n % 4, n / 4)) << x << "," << y;
            }
        }
        EXPECT_EQ(stored->orientation(), o);  // the argument is left alone
    }
}

// fixOrientation converts to RGBA8 at one pixel per point. A grey 400 x 300 image turned Right
// gives 300 x 400 RGBA. An 8 x 6 image at scale 2, shown as 4 x 3 points and turned Left, gives 3
// x 4 pixels.
TEST_F(ImageDrawingTest, FixOrientationAlwaysGivesRgbaAtOnePixelPerPoint) {
    // A grey photo turned Right, shown 300 x 400 at scale 1.
    auto grey = std::make_shared<Image>(400, 300, kit::PixelFormat::Grey8);
    grey->fill({90, 90, 90, 255});
    grey->setOrientation(ImageOrientation::Right);
    auto fixed = IW::fixOrientation(grey);
    EXPECT_EQ(fixed->format(), kit::PixelFormat::RGBA8);
    EXPECT_EQ(fixed->pixelWidth(), 300);
    EXPECT_EQ(fixed->pixelHeight(), 400);
    EXPECT_EQ(fixed->pixel(150, 200), (Rgba8{90, 90, 90, 255}));

    // At scale 2 the shown size is in points, and so is the result.
    auto retina = std::make_shared<Image>(8, 6, kit::PixelFormat::RGBA8, 2.0);
    retina->fill(kGreen);
    retina->setOrientation(ImageOrientation::Left);
    auto small = IW::fixOrientation(retina);
    EXPECT_EQ(small->pixelWidth(), 3);
    EXPECT_EQ(small->pixelHeight(), 4);
    EXPECT_EQ(small->pixel(1, 1), kGreen);
}

}  // namespace
