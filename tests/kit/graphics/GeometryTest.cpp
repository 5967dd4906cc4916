/*
 * Checks Rect's geometry. A rect may have a negative width or height, which spans back from its
 * origin. Such a rect is standardized for edges, equality and the set operations. Rect::null() is
 * a separate no-rect value: it is empty, unequal to zero, and passes through union, offset and
 * integral unchanged. Point containment is half-open, while rect containment counts the edges.
 */
#include "kit/graphics/Geometry.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(Rect, ContainsPointIsHalfOpen) {
    struct Case {
        const char* name;
        Rect rect;
        Point point;
        bool want;
    };
    // A point counts only when minX ≤ x < maxX and minY ≤ y < maxY. (10,10,−10,−10) covers 0..10,
    // so (0,0) is in and (10,5) is out.
    const Case cases[] = {
        {"top-left corner belongs", {0, 0, 10, 10}, {0, 0}, true},
        {"just inside the far corner", {0, 0, 10, 10}, {9.999, 9.999}, true},
        {"right edge does not belong", {0, 0, 10, 10}, {10, 5}, false},
        {"bottom edge does not belong", {0, 0, 10, 10}, {5, 10}, false},
        {"left of the rect", {0, 0, 10, 10}, {-0.001, 5}, false},
        {"negative size spans back from the origin", {10, 10, -10, -10}, {0, 0}, true},
        {"negative size: the origin is the far edge", {10, 10, -10, -10}, {10, 5}, false},
        {"zero width holds nothing", {5, 5, 0, 10}, {5, 5}, false},
        {"null holds nothing", Rect::null(), {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect.contains(c.point), c.want);
    }
}

TEST(Rect, IntersectionAndIntersects) {
    struct Case {
        const char* name;
        Rect a, b;
        Rect want;  // Rect::null() when apart
        bool intersects;
    };
    // Rects that touch still give a zero-size intersection on the shared edge rather than null.
    // Yet intersects is false for them because it needs area, and only a real gap gives null.
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true},
        {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true},
        {"touching edges share no area", {0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}, false},
        {"touching corners share no area", {0, 0, 10, 10}, {10, 10, 5, 5}, {10, 10, 0, 0}, false},
        {"apart", {0, 0, 10, 10}, {11, 0, 5, 5}, Rect::null(), false},
        {"negative sizes are standardized", {10, 10, -10, -10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true},
        {"with null", {0, 0, 10, 10}, Rect::null(), Rect::null(), false},
        {"empty rect inside", {0, 0, 10, 10}, {5, 5, 0, 0}, {5, 5, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // (10,10,−10,−10) standardizes to (0,0,10,10), so overlapping it with (5,5,10,10) leaves
        // (5,5,5,5).
        const Rect got = c.a.intersection(c.b);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(got.isNull(), c.want.isNull());
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        // intersects is checked both ways round to show that it is symmetric.
        EXPECT_EQ(c.b.intersects(c.a), c.intersects);
    }
}

TEST(Rect, UnionInsetOffsetIntegral) {
    struct Case {
        const char* name;
        Rect got, want;
    };
    // insetBy(6,0) on a width of 10 leaves −2 and turns null, while 5 leaves exactly 0 and stays a
    // rect. Edge insets read as top, left, bottom, right: 100 × 50 with {1,2,3,4} moves x by 2 and
    // y by 1, leaving 94 × 46. A union with the empty rect at (5,5) still reaches (5,5).
    const Case cases[] = {
        {"union of two", Rect(0, 0, 10, 10).unionWith({20, 5, 5, 10}), {0, 0, 25, 15}},
        {"union ignores null", Rect(1, 2, 3, 4).unionWith(Rect::null()), {1, 2, 3, 4}},
        {"null union keeps the other", Rect::null().unionWith({1, 2, 3, 4}), {1, 2, 3, 4}},
        {"union counts an empty rect's place",
         Rect(0, 0, 1, 1).unionWith({5, 5, 0, 0}),
         {0, 0, 5, 5}},
        {"union standardizes", Rect(10, 10, -10, -10).unionWith({10, 10, 1, 1}), {0, 0, 11, 11}},
        {"inset", Rect(0, 0, 10, 20).insetBy(2, 3), {2, 3, 6, 14}},
        {"negative inset grows", Rect(0, 0, 10, 20).insetBy(-1, -1), {-1, -1, 12, 22}},
        {"inset to nothing left is null", Rect(0, 0, 10, 20).insetBy(6, 0), Rect::null()},
        {"inset to exactly zero stays", Rect(0, 0, 10, 20).insetBy(5, 0), {5, 0, 0, 20}},
        {"edge insets", Rect(0, 0, 100, 50).inset({1, 2, 3, 4}), {2, 1, 94, 46}},
        {"edge insets too large", Rect(0, 0, 10, 10).inset({0, 6, 0, 6}), Rect::null()},
        {"offset", Rect(1, 2, 3, 4).offsetBy(10, -2), {11, 0, 3, 4}},
        {"offset null stays null", Rect::null().offsetBy(1, 1), Rect::null()},
        {"integral grows outwards", Rect(0.5, 0.5, 1, 1).integral(), {0, 0, 2, 2}},
        {"integral of negative coordinates", Rect(-0.5, 1.2, 2.1, 0.3).integral(), {-1, 1, 3, 1}},
        {"integral of whole numbers is unchanged", Rect(1, 2, 3, 4).integral(), {1, 2, 3, 4}},
        {"integral of null", Rect::null().integral(), Rect::null()},
    };
    // integral floors the min edges and ceils the max ones. (−0.5,1.2,2.1,0.3) spans x −0.5..1.6
    // and y 1.2..1.5, which gives (−1,1,3,1).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
        EXPECT_EQ(c.got.isNull(), c.want.isNull());
    }
}

TEST(Rect, EdgesEmptinessAndEquality) {
    // (10,20,−4,−6) spans x 6..10 and y 14..20, so it reports width 4 and height 6 and equals
    // (6,14,4,6).
    const Rect flipped(10, 20, -4, -6);
    EXPECT_EQ(flipped.minX(), 6);
    EXPECT_EQ(flipped.maxX(), 10);
    EXPECT_EQ(flipped.minY(), 14);
    EXPECT_EQ(flipped.maxY(), 20);
    EXPECT_EQ(flipped.midX(), 8);
    EXPECT_EQ(flipped.midY(), 17);
    EXPECT_EQ(flipped.width(), 4);
    EXPECT_EQ(flipped.height(), 6);
    EXPECT_EQ(flipped, Rect(6, 14, 4, 6));

    struct Case {
        const char* name;
        Rect rect;
        bool empty, null;
    };
    // A rect is empty when either side is zero. A negative side still has area, and null counts as
    // empty.
    const Case cases[] = {
        {"zero", Rect::zero(), true, false},
        {"no width", {3, 3, 0, 5}, true, false},
        {"no height", {3, 3, 5, 0}, true, false},
        {"area", {3, 3, 1, 1}, false, false},
        {"negative area", {3, 3, -1, -1}, false, false},
        {"null", Rect::null(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect.isEmpty(), c.empty);
        EXPECT_EQ(c.rect.isNull(), c.null);
    }
    EXPECT_EQ(Rect::null(), Rect::null());
    // Null and zero are both empty, but they are different values.
    EXPECT_NE(Rect::null(), Rect::zero());
    EXPECT_NE(Rect(0, 0, 1, 1), Rect(0, 0, 1, 2));
}

TEST(Rect, ContainsRect) {
    struct Case {
        const char* name;
        Rect outer, inner;
        bool want;
    };
    // Unlike point containment, an inner rect may reach the far edges, even an empty rect sitting
    // exactly on the far corner. Null lies inside nothing.
    const Case cases[] = {
        {"inside", {0, 0, 10, 10}, {1, 1, 2, 2}, true},
        {"itself, edges included", {0, 0, 10, 10}, {0, 0, 10, 10}, true},
        {"crosses the edge", {0, 0, 10, 10}, {9, 9, 2, 2}, false},
        {"empty rect on the far edge", {0, 0, 10, 10}, {10, 10, 0, 0}, true},
        {"null inside nothing", {0, 0, 10, 10}, Rect::null(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outer.contains(c.inner), c.want);
    }
}

}  // namespace
}  // namespace kit
