/*
 * Checks the geometry the clustering rests on: the quadtree's point-in-rectangle,
 * rectangle-overlap and rectangle-containment tests, the projection of latitude and longitude onto
 * the unit square, and the centred search square with its squared distance. Each table pairs a
 * case name, shown by SCOPED_TRACE on failure, with its expected answer. Cases one representable
 * double past an edge, made with std::nextafter, hold every comparison to being inclusive, and NaN
 * or infinite inputs must fall outside.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "places/BMKClusterAlgorithm.h"
#include "places/BMKClusterQuadtree.h"
#include "places/BMKQuadItem.h"

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ClusterGeometry, PointInRectIncludesEveryEdgeAndCorner) {
    const ClusterRect r{0.25, 0.5, 0.25, 0.125};  // x 0.25..0.5, y 0.5..0.625
    struct Case {
        const char* name;
        ClusterPoint pt;
        bool in;
    };
    // Each "just" case sits one double past an edge, so a strict comparison would fail an edge
    // case and a loose one would fail its neighbour.
    const Case cases[] = {
        {"inside", {0.3, 0.55}, true},
        {"left edge", {0.25, 0.55}, true},
        {"right edge", {0.5, 0.55}, true},
        {"top edge", {0.3, 0.5}, true},
        {"bottom edge", {0.3, 0.625}, true},
        {"top-left corner", {0.25, 0.5}, true},
        {"bottom-right corner", {0.5, 0.625}, true},
        {"just left", {std::nextafter(0.25, 0.0), 0.55}, false},
        {"just right", {std::nextafter(0.5, 1.0), 0.55}, false},
        {"just above", {0.3, std::nextafter(0.5, 0.0)}, false},
        {"just below", {0.3, std::nextafter(0.625, 1.0)}, false},
        {"NaN", {kNotANumber, 0.55}, false},
        {"infinite", {0.3, -kInf}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BMKClusterQuadtree::rectContainsPt(r, c.pt), c.in);
    }
}

TEST(ClusterGeometry, RectanglesThatTouchIntersect) {
    const ClusterRect a{0, 0, 0.5, 0.5};
    struct Case {
        const char* name;
        ClusterRect b;
        bool meets;
    };
    // Rectangles are x, y, width, height: a spans 0 to 0.5 on both axes, so b starting at exactly
    // 0.5 shares an edge or corner and counts, while b one double later does not.
    const Case cases[] = {
        {"overlapping", {0.25, 0.25, 0.5, 0.5}, true},
        {"inside", {0.1, 0.1, 0.1, 0.1}, true},
        {"around", {-1, -1, 3, 3}, true},
        {"sharing the right edge", {0.5, 0.1, 0.2, 0.2}, true},
        {"sharing the bottom edge", {0.1, 0.5, 0.2, 0.2}, true},
        {"touching a corner", {0.5, 0.5, 0.2, 0.2}, true},
        {"a gap to the right", {std::nextafter(0.5, 1.0), 0.1, 0.2, 0.2}, false},
        {"a gap below", {0.1, std::nextafter(0.5, 1.0), 0.2, 0.2}, false},
        {"beside but not level", {0.6, 0.6, 0.2, 0.2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BMKClusterQuadtree::isRect(a, c.b), c.meets);
        EXPECT_EQ(BMKClusterQuadtree::isRect(c.b, a), c.meets);
    }
    // A NaN x must make the rectangles disjoint, although the same rectangle at x 0 would overlap
    // a.
    EXPECT_FALSE(BMKClusterQuadtree::isRect({kNotANumber, 0, 1, 1}, a));
    EXPECT_FALSE(BMKClusterQuadtree::isRect({0, -kInf, 1, 1}, a));
}

TEST(ClusterGeometry, RectInsideRectIncludesSharedEdges) {
    const ClusterRect outer{0, 0, 1, 1};
    struct Case {
        const char* name;
        ClusterRect inner;
        bool inside;
    };
    // "past the right edge" ends at 0.5 + 0.5 + 2^-52 = 1 + 2^-52, the next double above 1, so a
    // single unit of overhang must be rejected.
    const Case cases[] = {
        {"strictly inside", {0.25, 0.25, 0.5, 0.5}, true},
        {"equal", {0, 0, 1, 1}, true},
        {"flush right", {0.5, 0.25, 0.5, 0.25}, true},
        {"flush bottom", {0.25, 0.5, 0.25, 0.5}, true},
        {"past the right edge", {0.5, 0.25, 0.5 + 0x1p-52, 0.25}, false},
        {"past the top edge", {0.25, std::nextafter(0.0, -1.0), 0.25, 0.25}, false},
        {"larger", {-0.5, -0.5, 2, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BMKClusterQuadtree::rectContainsRect(outer, c.inner), c.inside);
    }
}

TEST(ClusterGeometry, ProjectionMapsDegreesOntoTheUnitSquare) {
    struct Case {
        const char* name;
        LocationCoordinate2D coor;
        ClusterPoint want;
        double tolerance;
    };
    // Longitude maps linearly to x (-180 to 0, 90 to 0.75, 180 to 1); y grows southwards, with
    // about ±85.0511 degrees at the square's edges. Tolerance 0 demands the exact double.
    const Case cases[] = {
        {"origin", {0, 0}, {0.5, 0.5}, 0},
        {"west end", {0, -180}, {0, 0.5}, 0},
        {"east end", {0, 180}, {1, 0.5}, 0},
        {"a quarter east", {0, 90}, {0.75, 0.5}, 0},
        {"north edge of the square", {85.0511287798066, 0}, {0.5, 0}, 1e-12},
        {"south edge of the square", {-85.0511287798066, 0}, {0.5, 1}, 1e-12},
        {"45 north", {45, 0}, {0.5, 0.35972503691520497}, 1e-15},
        {"89 north lies outside", {89, -90}, {0.25, -0.2546090921346871}, 1e-12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClusterPoint pt = BMKQuadItem::convertCoordinateToPoint(c.coor);
        EXPECT_NEAR(pt.x, c.want.x, c.tolerance);
        EXPECT_NEAR(pt.y, c.want.y, c.tolerance);
    }
    // The poles project to infinite y, minus at the north and plus at the south.
    EXPECT_EQ(BMKQuadItem::convertCoordinateToPoint({90, 0}).y, -kInf);
    EXPECT_EQ(BMKQuadItem::convertCoordinateToPoint({-90, 0}).y, kInf);
}

TEST(ClusterGeometry, SearchSquareIsCentredOnThePoint) {
    // The second argument is the square's side: 0.125 centred on (0.5, 0.25) gives origin (0.4375,
    // 0.1875).
    EXPECT_EQ(BMKClusterAlgorithm::getRectWithPt({0.5, 0.25}, 0.125),
              (ClusterRect{0.4375, 0.1875, 0.125, 0.125}));
    EXPECT_EQ(BMKClusterAlgorithm::getDistanceSquared({0.5, 0.25}, {0.25, 0.75}),
              0.25 * 0.25 + 0.5 * 0.5);
    EXPECT_EQ(BMKClusterAlgorithm::getDistanceSquared({0.3, 0.3}, {0.3, 0.3}), 0);
}

}  // namespace
