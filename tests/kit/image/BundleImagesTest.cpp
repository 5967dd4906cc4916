#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "kit/base/Paths.h"
#include "kit/image/Image.h"
#include "kit/testing/AppTest.h"

// The named images the build draws into the real bundle: every name the app asks for must load,
// at two pixels per point, and look like what it stands for.
namespace kit {
namespace {

class BundleImagesTest : public testing::AppTest {};

enum class Coverage { Clear, Faint, Partly, Opaque };

struct Counts {
    int clear = 0;
    int opaque = 0;
    int total = 0;
};

Counts countAlpha(const Image& image) {
    Counts c;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const uint8_t a = image.pixel(x, y).a;
            c.clear += a == 0;
            c.opaque += a == 255;
            ++c.total;
        }
    }
    return c;
}

TEST_F(BundleImagesTest, EveryNameLoadsFromTheBuiltBundleAtItsSize) {
    ASSERT_EQ(std::filesystem::path(Paths::bundle()), std::filesystem::path(JV_BUNDLE_DIR));

    struct Case {
        const char* name;
        int width;  // pixels: points x 2
        int height;
        Coverage coverage;
    };
    const Case cases[] = {
        {"cm_hook", 44, 44, Coverage::Partly},
        {"cm_hook_placeholder", 44, 44, Coverage::Clear},
        {"cm_dotted", 2, 1, Coverage::Partly},
        {"cm_avatar_small", 60, 60, Coverage::Partly},
        {"loading_logo", 120, 120, Coverage::Partly},
        {"loading_logo_inverted", 120, 32, Coverage::Faint},
        {"launch_bg", 750, 1334, Coverage::Opaque},
        {"launch_logo", 240, 240, Coverage::Partly},
        {"launch_company", 320, 64, Coverage::Partly},
        {"index_record", 100, 100, Coverage::Partly},
        {"index_count_view", 24, 24, Coverage::Partly},
        {"index_count_like", 24, 24, Coverage::Partly},
        {"index_count_comment", 24, 24, Coverage::Partly},
        {"index_scenic", 24, 24, Coverage::Partly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Image::named(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format(), PixelFormat::RGBA8);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        const Counts n = countAlpha(*image);
        switch (c.coverage) {
            case Coverage::Clear:
                EXPECT_EQ(n.clear, n.total);
                break;
            case Coverage::Faint:
                // A reflection: painted, but nowhere solid.
                EXPECT_LT(n.clear, n.total);
                EXPECT_EQ(n.opaque, 0);
                break;
            case Coverage::Opaque:
                EXPECT_EQ(n.opaque, n.total);
                break;
            case Coverage::Partly:
                // A shape on a clear ground: something is painted solid and something left clear.
                EXPECT_GT(n.opaque, 0);
                EXPECT_GT(n.clear, 0);
                break;
        }
    }
}

TEST_F(BundleImagesTest, OptionSheetMarksLookTheirPart) {
    // The dotted separator's tile: one light grey dot, then one gap.
    const auto dotted = Image::named("cm_dotted");
    ASSERT_NE(dotted, nullptr);
    EXPECT_EQ(dotted->pixel(0, 0), (Rgba8{200, 200, 200, 255}));
    EXPECT_EQ(dotted->pixel(1, 0), (Rgba8{0, 0, 0, 0}));

    // The check mark is drawn in the sheet's orange and leaves its corners clear.
    const auto hook = Image::named("cm_hook");
    ASSERT_NE(hook, nullptr);
    int orange = 0;
    for (int y = 0; y < hook->pixelHeight(); ++y) {
        for (int x = 0; x < hook->pixelWidth(); ++x) {
            orange += hook->pixel(x, y) == Rgba8{255, 156, 13, 255};
        }
    }
    EXPECT_GT(orange, 40);
    const int far = hook->pixelWidth() - 1;
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{far, 0}, std::pair{0, far}, std::pair{far, far}}) {
        EXPECT_EQ(hook->pixel(x, y).a, 0) << x << "," << y;
    }
}

}  // namespace
}  // namespace kit

TEST(BundleImages, NamedImagesMeasureInPointsAtTwoPixelsEach) {
    auto hook = kit::Image::named("cm_hook");
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->scale(), 2);
    EXPECT_EQ(hook->size(), (kit::Size{22, 22}));
}
