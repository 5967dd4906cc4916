/*
 * Checks BitmapContext, which draws into a pixel buffer through a current transform and hands the
 * result out as Images. Tests build small images from letter rows with imageFromRows and read
 * results back the same way with rowsOf. They cover orientation, transforms, bilinear sampling,
 * source-over blending with context alpha, pixel coverage, sizes at a given scale, grey canvases
 * and pattern fills. Each case makes its own context, applies any transform before drawing, and
 * reads pixels back through makeImage or pixels().
 */
#include "kit/image/BitmapContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "tests/kit/image/TestImages.h"

namespace kit {
namespace {

using testing::imageFromRows;
using testing::rowsOf;
using Rows = std::vector<std::string>;
constexpr double kPi = std::numbers::pi;

// Stored 2 wide, 3 tall, no symmetry: every turn and flip shows up.
const Rows kStored = {"AB", "CD", "EF"};

struct OrientationCase {
    ImageOrientation orientation;
    Rows shown;
};
// Each entry gives the stored rows as they should look once the orientation is applied. The Left
// and Right entries come out 3 wide by 2 tall. Both orientation tests share this table.
const OrientationCase kOrientationCases[] = {
    {ImageOrientation::Up, {"AB", "CD", "EF"}},
    {ImageOrientation::Down, {"FE", "DC", "BA"}},
    {ImageOrientation::Left, {"BDF", "ACE"}},   // a quarter turn counter-clockwise
    {ImageOrientation::Right, {"ECA", "FDB"}},  // a quarter turn clockwise
    {ImageOrientation::UpMirrored, {"BA", "DC", "FE"}},
    {ImageOrientation::DownMirrored, {"EF", "CD", "AB"}},
    {ImageOrientation::LeftMirrored, {"ACE", "BDF"}},
    {ImageOrientation::RightMirrored, {"FDB", "ECA"}},
};

TEST(BitmapContext, DrawsImagesAsTheirOrientationShowsThem) {
    for (const auto& c : kOrientationCases) {
        SCOPED_TRACE(orientationName(c.orientation));
        Image image = imageFromRows(kStored);
        image.setOrientation(c.orientation);
        // The context is sized from image.size(), which already reflects the orientation, as the
        // asserts against the shape of the shown rows confirm.
        BitmapContext context(image.size());
        ASSERT_EQ(context.pixelWidth(), int(c.shown[0].size()));
        ASSERT_EQ(context.pixelHeight(), int(c.shown.size()));
        // drawImage at a point applies the image's orientation, unlike drawBitmap below, which
        // lays down the stored pixels as they are.
        context.drawImage(image, Point{0, 0});
        EXPECT_EQ(rowsOf(*context.makeImage()), c.shown);
    }
}

// The classic way to stand a photo upright: a bottom-left-origin bitmap context, a turn and a
// flip on its transform, and the raw bitmap drawn in. It must agree with the shown image.
TEST(BitmapContext, RawBitmapRedrawAgreesWithTheShownImage) {
    for (const auto& c : kOrientationCases) {
        SCOPED_TRACE(orientationName(c.orientation));
        Image image = imageFromRows(kStored);
        image.setOrientation(c.orientation);
        // w and h are the shown size. When the orientation swaps them, the stored bitmap is h wide
        // and w tall.
        const double w = image.size().width, h = image.size().height;
        AffineTransform t;
        // The turn comes first. Down gets a half turn about the canvas centre, and Left and Right
        // get a quarter turn shifted back into view.
        switch (c.orientation) {
            case ImageOrientation::Down:
            case ImageOrientation::DownMirrored:
                t = AffineTransform::makeTranslation(w, h).rotated(kPi);
                break;
            case ImageOrientation::Left:
            case ImageOrientation::LeftMirrored:
                // For Left, a point (x, y) of the raw h × w rect goes to (w − y, x), which fills
                // the w × h canvas.
                t = AffineTransform::makeTranslation(w, 0).rotated(kPi / 2);
                break;
            case ImageOrientation::Right:
            case ImageOrientation::RightMirrored:
                t = AffineTransform::makeTranslation(0, h).rotated(-kPi / 2);
                break;
            default:
                break;
        }
        // The mirror is added next. Because translated and scaled put new steps first, it acts
        // before the turn, sending x to width − x. The width here is that of the raw rect: w for
        // Up and Down, h for Left and Right.
        switch (c.orientation) {
            case ImageOrientation::UpMirrored:
            case ImageOrientation::DownMirrored:
                t = t.translated(w, 0).scaled(-1, 1);
                break;
            case ImageOrientation::LeftMirrored:
            case ImageOrientation::RightMirrored:
                t = t.translated(h, 0).scaled(-1, 1);
                break;
            default:
                break;
        }
        // With the origin at the bottom left, drawBitmap lands the stored rows upright, whereas
        // the top-left case below needs an explicit flip.
        BitmapContext context({w, h}, 1.0, PixelFormat::RGBA8, BitmapContext::Origin::BottomLeft);
        context.concatCTM(t);
        context.drawBitmap(
            image, swapsWidthAndHeight(c.orientation) ? Rect(0, 0, h, w) : Rect(0, 0, w, h));
        EXPECT_EQ(rowsOf(*context.makeImage()), c.shown);
    }
}

TEST(BitmapContext, RotatingTheTransformTurnsTheDrawing) {
    // Turned a quarter clockwise about the canvas centre, as the rotation helpers do.
    const Image image = imageFromRows(kStored);
    // The 2 × 3 image is drawn in a rect centred on the origin. After the quarter turn, the
    // translation carries it to the centre (1.5, 1) of the 3 × 2 canvas. With y pointing down, the
    // turn reads as clockwise.
    BitmapContext context({3, 2});
    context.translateCTM(1.5, 1);
    context.rotateCTM(kPi / 2);
    context.drawImage(image, Rect(-1, -1.5, 2, 3));
    EXPECT_EQ(rowsOf(*context.makeImage()), (Rows{"ECA", "FDB"}));

    // drawBitmap on a top-left canvas lands upside down unless the transform flips it back.
    BitmapContext raw({2, 3});
    // Without a transform the stored rows come out in reverse order.
    raw.drawBitmap(image, Rect(0, 0, 2, 3));
    EXPECT_EQ(rowsOf(*raw.makeImage()), (Rows{"EF", "CD", "AB"}));
    BitmapContext flipped({2, 3});
    // Shifting down by the height and then flipping y brings row 0 of the bitmap back to the top.
    flipped.translateCTM(0, 3);
    flipped.scaleCTM(1, -1);
    flipped.drawBitmap(image, Rect(0, 0, 2, 3));
    EXPECT_EQ(rowsOf(*flipped.makeImage()), kStored);
}

TEST(BitmapContext, ScaledDrawsSampleBilinearly) {
    struct Case {
        const char* name;
        Rows source;
        Rect rect;
        Size canvas;
        std::vector<Rgba8> want;  // the canvas pixels, row by row
    };
    const Rgba8 clear{0, 0, 0, 0};
    // At source position 0.75 the weights are 3/4 black and 1/4 white, so 255/4 = 63.75 rounds to
    // 64, and at 1.25 the value 191.25 gives 191. Halving maps each canvas centre to 1.0 or 3.0,
    // midway between two source centres, so black and white mix to 127.5, which rounds to 128.
    const Case cases[] = {
        // Canvas centres fall at 0.25, 0.75, 1.25, 1.75 source pixels: the outer two clamp to
        // the edge pixels, the inner two mix 3:1.
        {"doubling across",
         {"KW"},
         {0, 0, 4, 1},
         {4, 1},
         {{0, 0, 0, 255}, {64, 64, 64, 255}, {191, 191, 191, 255}, {255, 255, 255, 255}}},
        {"doubling down",
         {"K", "W"},
         {0, 0, 1, 4},
         {1, 4},
         {{0, 0, 0, 255}, {64, 64, 64, 255}, {191, 191, 191, 255}, {255, 255, 255, 255}}},
        // Mixing with a transparent pixel fades the red; the colour hidden under zero alpha
        // (black or white) must not tint it.
        {"fading into transparent black",
         {"A."},
         {0, 0, 4, 1},
         {4, 1},
         {{255, 0, 0, 255}, {255, 0, 0, 191}, {255, 0, 0, 64}, clear}},
        {"fading into transparent white",
         {"A,"},
         {0, 0, 4, 1},
         {4, 1},
         {{255, 0, 0, 255}, {255, 0, 0, 191}, {255, 0, 0, 64}, clear}},
        {"halving picks the mix of each pair",
         {"KWKW"},
         {0, 0, 2, 1},
         {2, 1},
         {{128, 128, 128, 255}, {128, 128, 128, 255}}},
        // Covers [0.5, 2.5): the last centre sits on the far edge and is left out.
        {"offset half a pixel",
         {"KW"},
         {0.5, 0, 2, 1},
         {3, 1},
         {{0, 0, 0, 255}, {128, 128, 128, 255}, clear}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapContext context(c.canvas);
        context.drawImage(imageFromRows(c.source), c.rect);
        const Image out = *context.makeImage();
        std::vector<Rgba8> got;
        for (int y = 0; y < out.pixelHeight(); ++y)
            for (int x = 0; x < out.pixelWidth(); ++x)
                got.push_back(out.pixel(x, y));
        EXPECT_EQ(got, c.want);
    }
}

TEST(BitmapContext, SourceOverBlending) {
    struct Case {
        const char* name;
        Rgba8 below;
        Color paint;
        double contextAlpha;
        Rgba8 want;
    };
    // The expected bytes follow from the paint's alpha held as the byte 128. For half blue over
    // red, red keeps 255·(1 − 128/255) = 127 and blue gets 128. A context alpha of exactly 0.5
    // leaves 127.5 for red, which rounds to 128. Half white over half-alpha black reaches alpha ≈
    // 0.752, giving the byte 192, with colour ≈ 0.502/0.752 of white, which is 170.
    const Case cases[] = {
        {"opaque covers", {0, 0, 255, 255}, Color::red(), 1, {255, 0, 0, 255}},
        {"transparent leaves alone", {0, 0, 255, 255}, Color::clear(), 1, {0, 0, 255, 255}},
        {"half over nothing keeps its colour",
         {0, 0, 0, 0},
         Color::blue().withAlpha(0.5),
         1,
         {0, 0, 255, 128}},
        {"half blue over red",
         {255, 0, 0, 255},
         Color::blue().withAlpha(0.5),
         1,
         {127, 0, 128, 255}},
        {"half white over half black",
         {0, 0, 0, 128},
         Color::white(1, 0.5),
         1,
         {170, 170, 170, 192}},
        {"context alpha weakens opaque paint",
         {255, 0, 0, 255},
         Color::blue(),
         0.5,
         {128, 0, 128, 255}},
        {"context alpha zero paints nothing", {255, 0, 0, 255}, Color::blue(), 0, {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapContext context({1, 1});
        // The canvas starts clear, so the ground colour is laid down by drawing a one-pixel image
        // first.
        Image below(1, 1);
        below.setPixel(0, 0, c.below);
        context.drawImage(below, Rect(0, 0, 1, 1));
        context.setAlpha(c.contextAlpha);
        context.fillRect(Rect(0, 0, 1, 1), c.paint);
        EXPECT_EQ(context.pixels().pixel(0, 0), c.want);

        // An image of that colour blends the same way as the fill.
        BitmapContext viaImage({1, 1});
        viaImage.drawImage(below, Rect(0, 0, 1, 1));
        viaImage.setAlpha(c.contextAlpha);
        Image paint(1, 1);
        // The fill colour's bytes become a one-pixel image, so drawing that image must give
        // exactly what fillRect gave.
        const auto bytes = c.paint.rgba8();
        paint.setPixel(0, 0, {bytes[0], bytes[1], bytes[2], bytes[3]});
        viaImage.drawImage(paint, Rect(0, 0, 1, 1));
        EXPECT_EQ(viaImage.pixels().pixel(0, 0), c.want);
    }
}

// '#' for a painted pixel, '.' for an untouched one.
Rows coverage(const Image& image) {
    Rows rows;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.pixelWidth(); ++x)
            row += image.pixel(x, y).a ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(BitmapContext, FillsWhatTheTransformCovers) {
    struct Case {
        const char* name;
        double scale;
        BitmapContext::Origin origin;
        // Runs on the fresh context before the fill, so the rect is given in the transformed
        // space.
        std::function<void(BitmapContext&)> transform;
        Rect rect;
        Rows want;
    };
    const auto topLeft = BitmapContext::Origin::TopLeft;
    const auto none = [](BitmapContext&) {};
    // A pixel counts when its centre falls inside the transformed rect, with far edges excluded.
    // The quarter turn sends (0,−4,2,4) to x 0..4 and y 0..2, filling the top two rows.
    // (0.5,0.5,2,1) covers the centres at 0.5 and 1.5 across, but only the one at 0.5 down.
    const Case cases[] = {
        {"plain", 1, topLeft, none, {1, 1, 2, 1}, {"....", ".##.", "....", "...."}},
        {"translated",
         1,
         topLeft,
         [](BitmapContext& c) { c.translateCTM(2, 1); },
         {0, 0, 2, 2},
         {"....", "..##", "..##", "...."}},
        {"scaled",
         1,
         topLeft,
         [](BitmapContext& c) { c.scaleCTM(2, 2); },
         {1, 0, 1, 1},
         {"..##", "..##", "....", "...."}},
        {"a quarter turn",
         1,
         topLeft,
         [](BitmapContext& c) { c.rotateCTM(kPi / 2); },
         {0, -4, 2, 4},
         {"####", "####", "....", "...."}},
        {"saved state comes back",
         1,
         topLeft,
         [](BitmapContext& c) {
             c.saveGState();
             c.translateCTM(3, 3);
             c.restoreGState();
         },
         {0, 0, 1, 1},
         {"#...", "....", "....", "...."}},
        {"a pixel counts when its centre is inside",
         1,
         topLeft,
         none,
         {0.25, 0.25, 0.5, 0.5},
         {"#...", "....", "....", "...."}},
        {"a pixel does not count when its centre is outside",
         1,
         topLeft,
         none,
         {0.6, 0, 1, 0.5},
         {"....", "....", "....", "...."}},
        {"far edges are excluded",
         1,
         topLeft,
         none,
         {0.5, 0.5, 2, 1},
         {"##..", "....", "....", "...."}},
        {"beyond the canvas is cut off",
         1,
         topLeft,
         none,
         {-10, 3, 100, 100},
         {"....", "....", "....", "####"}},
        {"two pixels per point",
         2,
         topLeft,
         none,
         {0, 0, 1, 0.5},
         {"##..", "....", "....", "...."}},
        {"bottom-left origin",
         1,
         BitmapContext::Origin::BottomLeft,
         none,
         {0, 0, 3, 1},
         {"....", "....", "....", "###."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size in points is 4/scale, so every case gets a 4 × 4 pixel canvas and each wanted
        // row has four columns.
        BitmapContext context({4 / c.scale, 4 / c.scale}, c.scale, PixelFormat::RGBA8, c.origin);
        ASSERT_EQ(context.pixelWidth(), 4);
        c.transform(context);
        context.fillRect(c.rect, Color::black());
        EXPECT_EQ(coverage(*context.makeImage()), c.want);
    }
}

TEST(BitmapContext, PixelSizeAndResultingImage) {
    struct Case {
        const char* name;
        Size size;
        double scale;
        int width, height;
    };
    // Pixel size is the point size times the scale, cut down to whole pixels: 10.5 × 2 = 21, and
    // 2.7 gives 2. A width of zero pixels gives a 0 × 0 canvas, and so do negative sizes and NaN.
    const Case cases[] = {
        {"whole points", {10, 3}, 1, 10, 3},
        {"scale two", {10.5, 3}, 2, 21, 6},
        {"fractions are cut off", {2.7, 1.5}, 1, 2, 1},
        {"a hair below a whole number still counts", {0.7 * 3, 1}, 1, 2, 1},
        {"zero width", {0, 5}, 1, 0, 0},
        {"negative", {-3, 4}, 1, 0, 0},
        {"below one pixel", {0.4, 4}, 1, 0, 0},
        {"not a number", {std::nan(""), 4}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapContext context(c.size, c.scale);
        EXPECT_EQ(context.pixelWidth(), c.width);
        EXPECT_EQ(context.pixelHeight(), c.height);
        EXPECT_EQ(context.empty(), c.width == 0);
        context.fillRect(Rect(0, 0, 100, 100), Color::red());  // never writes out of bounds
        const auto image = context.makeImage();
        EXPECT_EQ(image->empty(), c.width == 0);
        // The image keeps the context's scale even when it has no pixels.
        EXPECT_EQ(image->scale(), c.scale);
    }

    BitmapContext context({2, 2}, 2);
    context.fillRect(Rect(0, 0, 2, 2), Color::red());
    const auto first = context.makeImage();
    EXPECT_EQ(first->size(), (Size{2, 2}));
    EXPECT_EQ(first->orientation(), ImageOrientation::Up);
    // The rect is in points, so at scale 2 it clears the top-left 2 × 2 pixels.
    context.clearRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(first->pixel(0, 0), (Rgba8{255, 0, 0, 255}));  // taken images do not change
    EXPECT_EQ(context.makeImage()->pixel(0, 0), Rgba8{});
    // pixel takes pixel coordinates, so (2,2) lies outside the cleared block and is still red.
    EXPECT_EQ(context.makeImage()->pixel(2, 2), (Rgba8{255, 0, 0, 255}));
}

TEST(BitmapContext, DrawsAnImageAtItsSizeInPoints) {
    // With scale 2, each 2 × 2 pixel block is one point, so when the image is drawn at (1,1) on a
    // scale-1 canvas each block becomes a single pixel.
    const Image retina = imageFromRows({"AABB", "AABB", "CCDD", "CCDD"}, 2.0);  // 2 x 2 points
    BitmapContext context({4, 4});
    context.drawImage(retina, Point{1, 1});
    EXPECT_EQ(rowsOf(*context.makeImage()), (Rows{"....", ".AB.", ".CD.", "...."}));
}

TEST(BitmapContext, GreyCanvas) {
    BitmapContext context({3, 1}, 1.0, PixelFormat::Grey8);
    // A Grey8 canvas starts opaque black rather than clear.
    EXPECT_EQ(context.pixels().pixel(0, 0), (Rgba8{0, 0, 0, 255}));  // starts black
    Image source = imageFromRows({"AW."});
    context.drawImage(source, Rect(0, 0, 3, 1));
    context.setAlpha(0.5);
    context.fillRect(Rect(2, 0, 1, 1), Color::white());
    const auto image = context.makeImage();
    EXPECT_EQ(image->format(), PixelFormat::Grey8);
    // 76 matches 0.299 × 255 = 76.2, the usual luma weight for red.
    EXPECT_EQ(image->pixel(0, 0).r, 76);   // red's luma
    EXPECT_EQ(image->pixel(1, 0).r, 255);  // white
    // White at context alpha 0.5 over black gives 127.5, stored as 128.
    EXPECT_EQ(image->pixel(2, 0).r, 128);  // half white over black
}

class PatternFillTest : public testing::AppTest {};

TEST_F(PatternFillTest, TilesTheNamedImage) {
    // Registers a 2 × 2 image under the name, so Color::patternImage("tile") can find it.
    Image::setNamedImageForTesting("tile", std::make_shared<Image>(imageFromRows({"AB", "CD"})));
    BitmapContext context({5, 3});
    context.fillRect(Rect(0, 0, 5, 3), Color::patternImage("tile"));
    // The tile repeats from the origin, so the 5 × 3 canvas reads A B A B A across its first row.
    EXPECT_EQ(rowsOf(*context.makeImage()), (Rows{"ABABA", "CDCDC", "ABABA"}));

    // The tiling is anchored to user space, not to the filled rect.
    BitmapContext offset({3, 2});
    // Pixel (1,1) takes tile cell (1,1), which is D, and pixel (2,1) wraps round to cell (0,1),
    // which is C.
    offset.fillRect(Rect(1, 1, 2, 1), Color::patternImage("tile"));
    EXPECT_EQ(rowsOf(*offset.makeImage()), (Rows{"...", ".DC"}));

    BitmapContext missing({2, 2});
    // An unknown image name paints nothing and leaves the canvas clear.
    missing.fillRect(Rect(0, 0, 2, 2), Color::patternImage("no_such_tile"));
    EXPECT_EQ(rowsOf(*missing.makeImage()), (Rows{"..", ".."}));
}

}  // namespace
}  // namespace kit
