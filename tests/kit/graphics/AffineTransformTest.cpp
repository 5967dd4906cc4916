/*
 * Checks AffineTransform: how points, sizes and rects map through it, how steps combine, and
 * inversion. a.concat(b) applies a first and then b. The grow-in-place helpers (scaled,
 * translated, rotated) put the new step before the existing ones, so when a chain is applied it
 * runs from its last call back to its first. Quarter turns are compared exactly, and a rect maps
 * to the axis-aligned box around its corners.
 */
#include "kit/graphics/AffineTransform.h"

#include <gtest/gtest.h>

#include <numbers>

namespace kit {
namespace {

constexpr double kPi = std::numbers::pi;

void expectNear(Point got, Point want) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << got;
    EXPECT_NEAR(got.y, want.y, 1e-9) << got;
}

TEST(AffineTransform, MapsPointsInTheOrderTheStepsAreGiven) {
    using T = AffineTransform;
    struct Case {
        const char* name;
        T transform;
        Point in, want;
    };
    // Translate then scale sends (1,1) to (11,1) and then to (22,2). Scale then translate gives
    // (2,2) and then (12,2). The scaled-then-translated chain runs translate first, so it also
    // gives (22,2).
    const Case cases[] = {
        {"identity", T::identity(), {3, 4}, {3, 4}},
        {"translation", T::makeTranslation(10, -2), {3, 4}, {13, 2}},
        {"scale", T::makeScale(2, -3), {3, 4}, {6, -12}},
        {"quarter turn takes x towards y", T::makeRotation(kPi / 2), {1, 0}, {0, 1}},
        {"quarter turn takes y towards -x", T::makeRotation(kPi / 2), {0, 1}, {-1, 0}},
        {"concat: translate, then scale",
         T::makeTranslation(10, 0).concat(T::makeScale(2, 2)),
         {1, 1},
         {22, 2}},
        {"concat: scale, then translate",
         T::makeScale(2, 2).concat(T::makeTranslation(10, 0)),
         {1, 1},
         {12, 2}},
        // Growing a transform puts each new step first, as drawing contexts do.
        {"scaled then translated acts as translate-first",
         T::identity().scaled(2, 2).translated(10, 0),
         {1, 1},
         {22, 2}},
        {"rotate about a centre",
         T::makeTranslation(5, 5).rotated(kPi).translated(-5, -5),
         {0, 0},
         {10, 10}},
        {"scale about a point",
         T::makeTranslation(4, 4).scaled(3, 3).translated(-4, -4),
         {5, 4},
         {7, 4}},
    };
    // The last two cases run right to left. (0,0) shifts to (-5,-5), turns half round to (5,5),
    // and shifts on to (10,10). (5,4) goes to (1,0), then (3,0), then (7,4).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.transform.apply(c.in), c.want);
    }
}

TEST(AffineTransform, QuarterTurnsAreExact) {
    // Equality here is exact, so makeRotation must give true zeros and ones at quarter turns
    // rather than the tiny remainder that cos(π/2) leaves in double arithmetic.
    EXPECT_EQ(AffineTransform::makeRotation(kPi / 2), (AffineTransform{0, 1, -1, 0, 0, 0}));
    EXPECT_EQ(AffineTransform::makeRotation(kPi), (AffineTransform{-1, 0, 0, -1, 0, 0}));
    EXPECT_EQ(AffineTransform::makeRotation(-kPi / 2), (AffineTransform{0, -1, 1, 0, 0, 0}));
    EXPECT_EQ(AffineTransform::makeRotation(0), AffineTransform::identity());
    // A bounding box of a quarter-turned 300 x 400 rect is exactly 400 x 300.
    const Rect box = AffineTransform::makeRotation(kPi / 2).apply(Rect(0, 0, 300, 400));
    EXPECT_EQ(box, Rect(-400, 0, 400, 300));
}

TEST(AffineTransform, InverseUndoesAndSingularHasNone) {
    using T = AffineTransform;
    // The last entry is not a chain of steps, but its linear part still has the non-zero
    // determinant 1·4 − 2·3 = −2.
    const T invertible[] = {
        T::identity(),
        T::makeTranslation(3, -7),
        T::makeScale(2, 0.5),
        T::makeRotation(0.3),
        T::makeTranslation(10, 20).rotated(1.1).scaled(-2, 3),
        T{1, 2, 3, 4, 5, 6},
    };
    for (const T& t : invertible) {
        SCOPED_TRACE(::testing::PrintToString(t));
        const auto inv = t.inverted();
        ASSERT_TRUE(inv.has_value());
        EXPECT_TRUE(t.isInvertible());
        for (Point p : {Point{0, 0}, Point{1, -2}, Point{123.5, 7}}) {
            // Both orders are checked: applying t and then its inverse, and applying the single
            // transform t.concat(*inv), must each give back the point.
            expectNear(inv->apply(t.apply(p)), p);
            expectNear(t.concat(*inv).apply(p), p);
        }
    }
    // Zero scale on either axis, or the entries 1, 2, 2, 4 with determinant 1·4 − 2·2 = 0, leave
    // nothing to invert.
    const T singular[] = {T::makeScale(0, 1), T::makeScale(1, 0), T{1, 2, 2, 4, 5, 6}};
    for (const T& t : singular) {
        SCOPED_TRACE(::testing::PrintToString(t));
        EXPECT_FALSE(t.inverted().has_value());
        EXPECT_FALSE(t.isInvertible());
    }
}

TEST(AffineTransform, SizesAndRects) {
    // The scale comes first, so (1,1,4,5) scales to (2,3,8,15) and then shifts to (102,103,8,15).
    const auto t = AffineTransform::makeTranslation(100, 100).scaled(2, 3);
    EXPECT_EQ(t.apply(Size{4, 5}), (Size{8, 15}));  // translation does not move a size
    struct Case {
        const char* name;
        AffineTransform transform;
        Rect in, want;
    };
    // Mirroring (1,0,4,2) sends x from 1..5 to −5..−1, reported with a positive width. The eighth
    // turn spins the 2 × 2 square so its corners lie on the axes at distance √2.
    const Case cases[] = {
        {"translate and scale", t, {1, 1, 4, 5}, {102, 103, 8, 15}},
        {"mirror keeps a positive size",
         AffineTransform::makeScale(-1, 1),
         {1, 0, 4, 2},
         {-5, 0, 4, 2}},
        {"eighth turn gives the bounding box",
         AffineTransform::makeRotation(kPi / 4),
         {-1, -1, 2, 2},
         {-std::numbers::sqrt2, -std::numbers::sqrt2, 2 * std::numbers::sqrt2,
          2 * std::numbers::sqrt2}},
        {"null stays null", t, Rect::null(), Rect::null()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect got = c.transform.apply(c.in);
        EXPECT_EQ(got.isNull(), c.want.isNull());
        if (c.want.isNull()) continue;
        EXPECT_NEAR(got.minX(), c.want.minX(), 1e-9);
        EXPECT_NEAR(got.minY(), c.want.minY(), 1e-9);
        EXPECT_NEAR(got.width(), c.want.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.want.height(), 1e-9);
    }
    EXPECT_TRUE(AffineTransform::identity().isIdentity());
    // isIdentity compares exactly, so a scale that is off by 0.0001 does not count.
    EXPECT_FALSE(AffineTransform::makeScale(1, 1.0001).isIdentity());
}

}  // namespace
}  // namespace kit
