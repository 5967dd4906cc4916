/*
 * Checks Color: the makers, the component accessors, the 8-bit form from rgba8, equality, pattern
 * colours named after an image, and description strings. Components keep whatever value they are
 * given, and only rgba8 clamps to 0..255.
 */
#include "kit/graphics/Color.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(Color, MakersAndBytes) {
    struct Case {
        const char* name;
        Color color;
        double r, g, b, a;
        std::array<uint8_t, 4> bytes;
    };
    // Bytes are rounded: alpha 0.5 becomes 128, and white's alpha 0.25 gives 63.75 and then 64.
    // Going the other way, 51/255 reads back as 0.2.
    const Case cases[] = {
        {"fromRGB takes 0..255 and alpha 0..1",
         Color::fromRGB(255, 51, 0, 0.5),
         1,
         0.2,
         0,
         0.5,
         {255, 51, 0, 128}},
        {"fromHex", Color::fromHex(0x3399FF), 0.2, 0.6, 1, 1, {51, 153, 255, 255}},
        {"white level", Color::white(0.5, 0.25), 0.5, 0.5, 0.5, 0.25, {128, 128, 128, 64}},
        {"plain white", Color::white(), 1, 1, 1, 1, {255, 255, 255, 255}},
        {"clear", Color::clear(), 0, 0, 0, 0, {0, 0, 0, 0}},
        {"out of range is clamped only in bytes",
         Color(1.5, -0.5, 0.5, 2),
         1.5,
         -0.5,
         0.5,
         2,
         {255, 0, 128, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.color.redComponent(), c.r);
        EXPECT_DOUBLE_EQ(c.color.greenComponent(), c.g);
        EXPECT_DOUBLE_EQ(c.color.blueComponent(), c.b);
        EXPECT_DOUBLE_EQ(c.color.alpha(), c.a);
        EXPECT_EQ(c.color.rgba8(), c.bytes);
        EXPECT_FALSE(c.color.isPattern());
    }
}

TEST(Color, EqualityAndPatterns) {
    EXPECT_EQ(Color::fromRGB(255, 255, 255), Color::white());
    EXPECT_EQ(Color::black(), Color::white(0));
    EXPECT_NE(Color::red(), Color::red().withAlpha(0.5));

    // A pattern equals only a pattern with the same image name, and withAlpha keeps the name while
    // replacing the alpha.
    const Color pattern = Color::patternImage("bg_tile");
    EXPECT_TRUE(pattern.isPattern());
    EXPECT_EQ(pattern.patternImageName(), "bg_tile");
    EXPECT_EQ(pattern, Color::patternImage("bg_tile"));
    EXPECT_NE(pattern, Color::patternImage("other_tile"));
    EXPECT_NE(pattern, Color::black());  // same components, but a pattern is not a plain colour
    const Color faded = pattern.withAlpha(0.5);
    EXPECT_EQ(faded.patternImageName(), "bg_tile");
    EXPECT_DOUBLE_EQ(faded.alpha(), 0.5);

    // Alpha 0.5 shows as its byte 0x80, written after the three colour bytes.
    EXPECT_EQ(Color::fromRGB(255, 0, 16, 0.5).description(), "#FF001080");
    EXPECT_EQ(pattern.description(), "pattern(bg_tile)");
}

}  // namespace
}  // namespace kit
