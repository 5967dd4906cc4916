/*
 * Tests Image itself: pixel layout and bounds for RGBA8 and Grey8, size in points from scale and
 * orientation, the mapping to EXIF orientation numbers, and conversion between formats. It also
 * tests Image::named, which loads PNGs from the bundle's images folder, shares one instance per
 * name, refuses paths and lets tests register images that win until a process reset.
 */
#include "kit/image/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"
#include "kit/image/PngCodec.h"
#include "kit/testing/AppTest.h"
#include "tests/kit/image/TestImages.h"

namespace kit {
namespace {

using testing::imageFromRows;
using testing::rowsOf;

TEST(Image, PixelsAndFormats) {
    Image rgba(3, 2);
    EXPECT_FALSE(rgba.empty());
    // Three pixels at four bytes each is 12 bytes per row, and 24 in all.
    EXPECT_EQ(rgba.bytesPerRow(), 12u);
    EXPECT_EQ(rgba.bytes().size(), 24u);
    EXPECT_EQ(rgba.pixel(2, 1), (Rgba8{0, 0, 0, 0}));  // starts transparent
    rgba.setPixel(2, 1, {10, 20, 30, 40});
    EXPECT_EQ(rgba.pixel(2, 1), (Rgba8{10, 20, 30, 40}));
    // Row-major, top row first, four bytes per pixel in R, G, B, A order.
    EXPECT_EQ(rgba.bytes()[1 * 12 + 2 * 4 + 0], 10);
    EXPECT_EQ(rgba.bytes()[1 * 12 + 2 * 4 + 3], 40);

    // Outside the bitmap reads nothing and writes nowhere.
    rgba.setPixel(3, 0, {1, 1, 1, 1});
    rgba.setPixel(-1, 0, {1, 1, 1, 1});
    EXPECT_EQ(rgba.pixel(3, 0), Rgba8{});
    EXPECT_EQ(rgba.pixel(0, -1), Rgba8{});
    // Only bytes 20 to 23 may be non-zero, so the writes out of range changed nothing.
    for (size_t i = 0; i < rgba.bytes().size(); ++i) {
        if (i < 20 || i > 23) {
            EXPECT_EQ(rgba.bytes()[i], 0) << i;
        }
    }

    Image grey(2, 2, PixelFormat::Grey8);
    EXPECT_EQ(grey.bytesPerRow(), 2u);
    EXPECT_EQ(grey.pixel(0, 0), (Rgba8{0, 0, 0, 255}));  // black, opaque
    grey.setPixel(1, 0, {255, 0, 0, 7});                 // luma of red; alpha has nowhere to go
    // One byte per pixel, read back into r, g and b with alpha 255.
    EXPECT_EQ(grey.pixel(1, 0), (Rgba8{76, 76, 76, 255}));

    // A zero or negative side gives an empty image with width 0 and no bytes.
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-2, 3}}) {
        Image none(w, h);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(none.pixelWidth(), 0);
        EXPECT_TRUE(none.bytes().empty());
    }
    EXPECT_TRUE(Image().empty());
}

TEST(Image, SizeInPointsFollowsScaleAndOrientation) {
    struct Case {
        ImageOrientation orientation;
        double scale;
        Size want;
    };
    // Left and Right variants swap the sides: 4x6 pixels at scale 3 become 6/3 by 4/3 points.
    const Case cases[] = {
        {ImageOrientation::Up, 1, {4, 6}},
        {ImageOrientation::Up, 2, {2, 3}},
        {ImageOrientation::Down, 2, {2, 3}},
        {ImageOrientation::UpMirrored, 1, {4, 6}},
        {ImageOrientation::DownMirrored, 1, {4, 6}},
        {ImageOrientation::Left, 2, {3, 2}},
        {ImageOrientation::Right, 1, {6, 4}},
        {ImageOrientation::LeftMirrored, 1, {6, 4}},
        {ImageOrientation::RightMirrored, 3, {2, 4.0 / 3.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orientationName(c.orientation));
        Image image(4, 6);
        image.setScale(c.scale);
        image.setOrientation(c.orientation);
        EXPECT_EQ(image.size(), c.want);
        EXPECT_EQ(image.pixelWidth(), 4);  // the stored bitmap never turns
    }
    Image image(4, 6, PixelFormat::RGBA8, 2);
    // Zero, negative and NaN scales are ignored, and the scale stays 2.
    for (double bad : {0.0, -1.0, std::nan("")})
        image.setScale(bad);
    EXPECT_EQ(image.scale(), 2);
}

TEST(Image, ExifNumbering) {
    // Each orientation maps into 1..8 and back to itself.
    for (ImageOrientation o : kAllImageOrientations) {
        SCOPED_TRACE(orientationName(o));
        const int exif = exifOrientation(o);
        EXPECT_GE(exif, 1);
        EXPECT_LE(exif, 8);
        EXPECT_EQ(orientationFromExif(exif), o);
    }
    EXPECT_EQ(exifOrientation(ImageOrientation::Right), 6);  // the usual portrait photo
    EXPECT_EQ(exifOrientation(ImageOrientation::LeftMirrored), 5);
    // Numbers outside 1..8 have no orientation.
    EXPECT_EQ(orientationFromExif(0), std::nullopt);
    EXPECT_EQ(orientationFromExif(9), std::nullopt);
}

TEST(Image, ConvertingBetweenFormats) {
    Image rgba = imageFromRows({"AW", ".K"});
    rgba.setPixel(1, 1, {255, 255, 255, 128});  // half-transparent white lands on black as grey
    const Image grey = rgba.converted(PixelFormat::Grey8);
    EXPECT_EQ(grey.format(), PixelFormat::Grey8);
    EXPECT_EQ(grey.pixel(0, 0).r, 76);
    EXPECT_EQ(grey.pixel(1, 0).r, 255);
    EXPECT_EQ(grey.pixel(0, 1).r, 0);
    // White at alpha 128 over black gives grey 128.
    EXPECT_EQ(grey.pixel(1, 1).r, 128);
    const Image back = grey.converted(PixelFormat::RGBA8);
    // Converting back gives equal channels and full opacity.
    EXPECT_EQ(back.pixel(1, 1), (Rgba8{128, 128, 128, 255}));
    EXPECT_TRUE(rgba.converted(PixelFormat::RGBA8).samePixels(rgba));
}

class NamedImageTest : public testing::AppTest {
protected:
    // Points the bundle at a temporary folder for each test; TearDown puts the old one back.
    void SetUp() override {
        AppTest::SetUp();
        oldBundle_ = Paths::bundle();
        Paths::setBundle(bundle_.path());
        std::filesystem::create_directories(bundle_.path() / "images");
    }
    void TearDown() override {
        Paths::setBundle(oldBundle_);
        AppTest::TearDown();
    }
    void writeBundleImage(const std::string& file, const Image& image) {
        // A failed assertion here returns from this helper only, not from the test.
        ASSERT_TRUE(PngCodec::writeFile(image, bundle_.path() / "images" / file));
    }

    testing::TempDir bundle_;
    std::filesystem::path oldBundle_;
};

TEST_F(NamedImageTest, LoadsFromTheBundleOnceAndRefusesPaths) {
    writeBundleImage("cm_avatar_small.png", imageFromRows({"AB", "CD"}));
    // Lands in the bundle root, outside images, so the test can show that "../outside" is not
    // followed.
    writeBundleImage("../outside.png", imageFromRows({"A"}));

    const auto image = Image::named("cm_avatar_small");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(rowsOf(*image), (std::vector<std::string>{"AB", "CD"}));
    EXPECT_EQ(image->name(), "cm_avatar_small");
    EXPECT_EQ(Image::named("cm_avatar_small"), image);  // one shared image per name
    // The name also resolves with its .png extension.
    ASSERT_NE(Image::named("cm_avatar_small.png"), nullptr);

    EXPECT_EQ(Image::named("missing"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
    EXPECT_EQ(Image::named("../outside"), nullptr);
    // Names with a folder part are refused even when the file exists.
    EXPECT_EQ(Image::named("images/cm_avatar_small"), nullptr);

    std::ofstream(bundle_.path() / "images" / "broken.png") << "not a png";
    EXPECT_EQ(Image::named("broken"), nullptr);
}

TEST_F(NamedImageTest, RegisteredImagesWinUntilReset) {
    writeBundleImage("tile.png", imageFromRows({"A"}));
    // A registered image takes the place of the bundle file of the same name.
    Image::setNamedImageForTesting("tile", std::make_shared<Image>(imageFromRows({"BB"})));
    Image::setNamedImageForTesting("memory_only", std::make_shared<Image>(imageFromRows({"C"})));

    ASSERT_NE(Image::named("tile"), nullptr);
    EXPECT_EQ(rowsOf(*Image::named("tile")), (std::vector<std::string>{"BB"}));
    ASSERT_NE(Image::named("memory_only"), nullptr);
    EXPECT_EQ(Image::named("memory_only")->name(), "memory_only");

    // Registering null drops the override, and the bundle file is used again.
    Image::setNamedImageForTesting("tile", nullptr);
    EXPECT_EQ(rowsOf(*Image::named("tile")), (std::vector<std::string>{"A"}));

    // A reset forgets registrations, so a name with no file finds nothing.
    resetProcessState();
    EXPECT_EQ(Image::named("memory_only"), nullptr);
}

}  // namespace
}  // namespace kit
