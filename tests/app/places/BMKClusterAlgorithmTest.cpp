/*
 * Tests BMKClusterAlgorithm. Items are added with a coordinate and an index, projected into the
 * unit square and kept in a quadtree. getClusters groups them at a zoom: clusters are seeded in
 * insertion order, and each cluster sits at its seed's coordinate and holds the points within a
 * square around that seed. The cases cover the accepted zoom range, hand-built layouts on square
 * edges and between competing seeds, points on shared quadtree edges, and truncation of the zoom.
 * They also cover snapshots of added items, per-point projection, a tree of maximal depth,
 * clearing, seeded random sets checked against referenceClusters, and points added between
 * clusterings.
 */
#include "places/BMKClusterAlgorithm.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClusterTestSupport.h"

namespace {

using cluster_test::item;
using cluster_test::longitudeAt;
using cluster_test::referenceClusters;
using cluster_test::Shape;
using cluster_test::shapes;
using cluster_test::sortedMembers;

// Used both as a missing coordinate and as a zoom.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The side of the clustering square at zoom 12, in units of the unit square: 25 * 2^-17.
constexpr double kSpan12 = 200.0 / 4096 / 256;

// Each item's index is its position in coors. ADD_FAILURE is used because a fatal ASSERT cannot
// return a value from a non-void function.
std::vector<Shape> clusterShapes(const std::vector<LocationCoordinate2D>& coors, double zoom) {
    BMKClusterAlgorithm algorithm;
    for (std::size_t i = 0; i < coors.size(); ++i) {
        algorithm.addItem(std::make_shared<BMKClusterItem>(coors[i], i));
    }
    auto clusters = algorithm.getClusters(zoom);
    if (!clusters) ADD_FAILURE() << "no list at zoom " << zoom;
    return clusters ? shapes(*clusters) : std::vector<Shape>{};
}

TEST(BMKClusterAlgorithm, ZoomOutsideThreeToTwentyGivesNoList) {
    struct Case {
        double zoom;
        bool list;
    };
    // 3 and 20 are both accepted and anything outside them is refused, including NaN and infinity.
    // Inside the range, an empty algorithm gives an empty list, not nullopt.
    const Case cases[] = {
        {3, true},     {3.99, true},
        {12.5, true},  {20, true},
        {2.99, false}, {20.01, false},
        {20.5, false}, {-3, false},
        {kNaN, false}, {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        BMKClusterAlgorithm empty;
        const auto none = empty.getClusters(c.zoom);
        EXPECT_EQ(none.has_value(), c.list);
        if (none) {
            EXPECT_TRUE(none->empty());
        }

        BMKClusterAlgorithm one;
        one.addItem(item(10, 20));
        EXPECT_EQ(one.getClusters(c.zoom).has_value(), c.list);
    }
}

TEST(BMKClusterAlgorithm, SmallCases) {
    const double y0 = 0;  // the equator projects to y = 0.5 exactly
    // a is the longitude that longitudeAt places at x = 0.25; the later points sit at small
    // offsets to its right or left.
    const double a = longitudeAt(0.25);
    struct Case {
        const char* name;
        double zoom;
        std::vector<LocationCoordinate2D> points;
        std::vector<Shape> want;
    };
    // Half the square at zoom 12 is kSpan12 / 2, about 9.54e-5. In the collinear case B is 2^-14
    // (about 6.1e-5) from A, which is inside A's square, while C is 2^-13 (about 1.22e-4) away,
    // which is outside. The edge cases show that a point exactly at half the span belongs to the
    // cluster on either side, and 2^-40 past it does not.
    const std::vector<Case> cases = {
        {"one point", 12, {{10, 20}}, {{{10, 20}, {0}}}},
        {"two points at one coordinate", 12, {{10, 20}, {10, 20}}, {{{10, 20}, {0, 1}}}},
        // B halfway between A and C, inside both squares; A and C outside each other's.
        // C's cluster finds B exactly as near as A did and takes it: the later seed wins.
        {"collinear A, B, C",
         12,
         {{y0, a}, {y0, longitudeAt(0.25 + 0x1p-14)}, {y0, longitudeAt(0.25 + 0x1p-13)}},
         {{{y0, a}, {0}}, {{y0, longitudeAt(0.25 + 0x1p-13)}, {1, 2}}}},
        {"on the right edge of the square",
         12,
         {{y0, a}, {y0, longitudeAt(0.25 + kSpan12 / 2)}},
         {{{y0, a}, {0, 1}}}},
        {"on the left edge of the square",
         12,
         {{y0, a}, {y0, longitudeAt(0.25 - kSpan12 / 2)}},
         {{{y0, a}, {0, 1}}}},
        {"just past the edge",
         12,
         {{y0, a}, {y0, longitudeAt(0.25 + kSpan12 / 2 + 0x1p-40)}},
         {{{y0, a}, {0}}, {{y0, longitudeAt(0.25 + kSpan12 / 2 + 0x1p-40)}, {1}}}},
        {"a nearer later seed takes a point",
         12,
         {{y0, a},
          {y0, longitudeAt(0.25 + 0x1p-14)},
          {y0, longitudeAt(0.25 + 0x1p-14 + 0x1p-15 + 0x1p-17)}},
         {{{y0, a}, {0}}, {{y0, longitudeAt(0.25 + 0x1p-14 + 0x1p-15 + 0x1p-17)}, {1, 2}}}},
        {"a farther later seed leaves a point where it is",
         12,
         {{y0, a},
          {y0, longitudeAt(0.25 + 0x1p-15)},
          {y0, longitudeAt(0.25 + 0x1p-14 + 0x1p-15 + 0x1p-17)}},
         {{{y0, a}, {0, 1}}, {{y0, longitudeAt(0.25 + 0x1p-14 + 0x1p-15 + 0x1p-17)}, {2}}}},
        // Outside the unit square: the seed does not find itself.
        {"latitude 89 alone", 3, {{89, 10}}, {{{89, 10}, {}}}},
        {"the north pole", 3, {{90, 10}}, {{{90, 10}, {}}}},
        {"no coordinate at all", 3, {{kNaN, kNaN}}, {{{kNaN, kNaN}, {}}}},
        {"outside seed finding one point",
         3,
         {{85.2, 10}, {84, 10}},
         {{{85.2, 10}, {0}}, {{84, 10}, {1}}}},
        {"outside seed finding two points",
         3,
         {{85.2, 10}, {84, 10}, {84.5, 10}},
         {{{85.2, 10}, {1, 2}}}},
        {"east of the square", 3, {{0, 200}}, {{{0, 200}, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = clusterShapes(c.points, c.zoom);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& g = got[i].coordinate;
            const auto& w = c.want[i].coordinate;
            // NaN never equals NaN, so two NaNs count as a match.
            EXPECT_TRUE(
                (g.latitude == w.latitude || (std::isnan(g.latitude) && std::isnan(w.latitude))) &&
                (g.longitude == w.longitude ||
                 (std::isnan(g.longitude) && std::isnan(w.longitude))))
                << "cluster " << i;
            EXPECT_EQ(got[i].members, c.want[i].members) << "cluster " << i;
        }
    }
}

TEST(BMKClusterAlgorithm, PointOnASharedEdgeIsAMemberOnce) {
    BMKClusterAlgorithm algorithm;
    for (std::size_t i = 0; i < 40; ++i)
        algorithm.addItem(item(-60, -170 + 8.0 * i, i));
    // The counts below show the forty in none of children 0, 1 or 3: each of children 0 and 1
    // holds the boundary point and the centre, and child 3 holds the centre alone.
    algorithm.addItem(item(45, 0, 40));  // x = 0.5: stored in children 0 and 1
    algorithm.addItem(item(0, 0, 41));   // the centre: stored in all four
    const auto& root = algorithm.quadtree();
    ASSERT_EQ(root.childCount(), 4u);
    EXPECT_EQ(root.child(0).quadItems().size(), 2u);
    EXPECT_EQ(root.child(1).quadItems().size(), 2u);
    EXPECT_EQ(root.child(3).quadItems().size(), 1u);

    for (double zoom : {3.0, 12.0, 20.0}) {
        SCOPED_TRACE(zoom);
        const auto got = *algorithm.getClusters(zoom);
        std::multiset<std::size_t> members;
        for (const auto& c : got) {
            for (const auto& m : c->clusterItems())
                members.insert(m->index());
        }
        EXPECT_EQ(members.count(40), 1u);
        EXPECT_EQ(members.count(41), 1u);
        // 42 members in all, so no point is dropped or counted twice at any of the three zooms.
        EXPECT_EQ(members.size(), 42u);
    }
}

TEST(BMKClusterAlgorithm, OnlyTheWholePartOfTheZoomCounts) {
    std::mt19937_64 rng(12);
    std::normal_distribution<> spread(0, 0.01);
    std::vector<LocationCoordinate2D> coors;
    for (int i = 0; i < 1500; ++i)
        coors.push_back({39.9 + spread(rng), 116.4 + spread(rng)});
    const auto at12 = clusterShapes(coors, 12);
    // 12.7 matching 12 rules out rounding, which would give 13, so the fraction is cut off.
    EXPECT_EQ(clusterShapes(coors, 12.7), at12);
    EXPECT_EQ(clusterShapes(coors, 12.999), at12);
    EXPECT_NE(clusterShapes(coors, 13), at12);  // the set does tell zoom levels apart
}

TEST(BMKClusterAlgorithm, CoordinateAndIndexAreTakenWhenAdded) {
    BMKClusterAlgorithm algorithm;
    auto near = item(30, 100, 7);
    auto far = item(-30, -100, 8);
    algorithm.addItem(near);
    algorithm.addItem(far);
    // A null item is ignored, as the item count of 2 below confirms.
    algorithm.addItem(nullptr);
    far->setCoor({30, 100});  // would join `near` if it still counted
    far->setIndex(99);
    const auto got = shapes(*algorithm.getClusters(10));
    // At zoom 10 the two points are far apart, so each forms its own cluster, in insertion order.
    const std::vector<Shape> want = {{{30, 100}, {7}}, {{-30, -100}, {8}}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(algorithm.quadItems().size(), 2u);
}

// Points at one spot arrive in runs and share their projection: every point must still sit
// exactly where its own coordinate projects, whatever came before it, on this algorithm or on
// another one filled on the same thread.
TEST(BMKClusterAlgorithm, EachPointIsProjectedFromItsOwnCoordinate) {
    // Runs of repeated coordinates, 0.0 next to -0.0, NaN latitudes and points near the poles and
    // the antimeridian.
    const std::vector<LocationCoordinate2D> coors = {
        {31.2304, 121.4737},
        {31.2304, 121.4737},
        {31.2304, 121.4737},
        {31.2304, 121.4800},
        {31.2304, 121.4737},
        {0.0, 0.0},
        {-0.0, -0.0},
        {0.0, 0.0},
        {kNaN, 10},
        {kNaN, 10},
        {45, 90},
        {45, 90},
        {89.0, -179.5},
        {-89.0, 179.5},
        {31.2304, 121.4737},
    };
    BMKClusterAlgorithm first, second;
    for (std::size_t i = 0; i < coors.size(); ++i) {
        // The second algorithm gets the points in the opposite order, interleaved.
        first.addItem(item(coors[i].latitude, coors[i].longitude, i));
        const auto& back = coors[coors.size() - 1 - i];
        // The second algorithm's indices do not match the coordinates of the first; the check
        // below compares each item only with its own coordinate, so this does not matter.
        second.addItem(item(back.latitude, back.longitude, i));
    }
    for (const BMKClusterAlgorithm* algorithm : {&first, &second}) {
        ASSERT_EQ(algorithm->quadItems().size(), coors.size());
        for (const auto& quadItem : algorithm->quadItems()) {
            const auto want =
                BMKQuadItem::convertCoordinateToPoint(quadItem->clusterItem()->coor());
            const auto got = quadItem->pt();
            SCOPED_TRACE(quadItem->clusterItem()->index());
            EXPECT_TRUE(got.x == want.x || (std::isnan(got.x) && std::isnan(want.x)));
            EXPECT_TRUE(got.y == want.y || (std::isnan(got.y) && std::isnan(want.y)));
            // 0.0 == -0.0 is true, so only the sign-bit checks catch a -0.0 point given the
            // projection of the 0.0 added before it.
            EXPECT_EQ(std::signbit(got.x), std::signbit(want.x));
            EXPECT_EQ(std::signbit(got.y), std::signbit(want.y));
        }
    }
}

TEST(BMKClusterAlgorithm, ManyPointsAtOneCoordinateFormOneCluster) {
    BMKClusterAlgorithm algorithm;
    for (std::size_t i = 0; i < 10000; ++i)
        algorithm.addItem(item(31.2304, 121.4737, i));
    // Identical points cannot be separated, so the tree reaches exactly kMaxDepth and no deeper.
    EXPECT_EQ(algorithm.quadtree().treeDepth(), BMKClusterQuadtree::kMaxDepth);
    for (double zoom : {3.0, 20.0}) {
        SCOPED_TRACE(zoom);
        const auto got = *algorithm.getClusters(zoom);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->size(), 10000u);
        std::set<std::size_t> indices;
        for (const auto& m : got[0]->clusterItems())
            indices.insert(m->index());
        // 10000 distinct indices: every copy is kept, none merged away.
        EXPECT_EQ(indices.size(), 10000u);
    }
}

TEST(BMKClusterAlgorithm, ClearingForgetsEveryPoint) {
    BMKClusterAlgorithm algorithm;
    for (std::size_t i = 0; i < 100; ++i)
        algorithm.addItem(item(i * 0.5, i * 1.5, i));
    algorithm.clearItems();
    // Zoom 5 is in range, so the list exists and is empty.
    EXPECT_TRUE(algorithm.getClusters(5)->empty());
    EXPECT_TRUE(algorithm.quadItems().empty());
    algorithm.addItem(item(1, 2, 5));
    // After clearing, the algorithm takes new points as if it were fresh.
    EXPECT_EQ(shapes(*algorithm.getClusters(5)), (std::vector<Shape>{{{1, 2}, {5}}}));
}

// Seeded sets checked against the rule worked out without a tree, plus the invariants that
// hold whatever the order of a search: every point of the square belongs to exactly one
// cluster, and each cluster sits at its seed.
TEST(BMKClusterAlgorithm, RandomSetsMatchTheRuleWorkedOutPlainly) {
    struct Case {
        const char* name;
        std::function<std::vector<LocationCoordinate2D>(std::mt19937_64&)> make;
    };
    const Case cases[] = {
        {"uniform world",
         [](std::mt19937_64& rng) {
             // Latitudes up to ±88 reach past 85.2, which the small cases show lies outside the
             // square, so some seeds do not find themselves.
             std::uniform_real_distribution<> lat(-88, 88), lon(-180, 180);
             std::vector<LocationCoordinate2D> out(2500);
             for (auto& p : out)
                 p = {lat(rng), lon(rng)};
             return out;
         }},
        {"dense city",
         [](std::mt19937_64& rng) {
             std::normal_distribution<> spread(0, 0.005);
             std::vector<LocationCoordinate2D> out(2500);
             for (auto& p : out)
                 p = {30.66 + spread(rng), 104.06 + spread(rng)};
             return out;
         }},
        {"many coincident points",
         [](std::mt19937_64& rng) {
             std::normal_distribution<> spread(0, 0.002);
             std::vector<LocationCoordinate2D> out;
             for (int i = 0; i < 2400; ++i) {
                 switch (rng() % 4) {
                     case 0:
                         out.push_back({31.2304, 121.4737});
                         break;
                     case 1:
                         out.push_back({31.2305, 121.4737});
                         break;
                     case 2:
                         out.push_back({31.2304, 121.4800});
                         break;
                     default:
                         out.push_back({31.2304 + spread(rng), 121.4737 + spread(rng)});
                 }
             }
             return out;
         }},
    };
    for (const auto& c : cases) {
        // The generator is reseeded for each case, so every set is the same whatever order the
        // cases run in.
        std::mt19937_64 rng(2026);
        const auto coors = c.make(rng);
        for (double zoom : {3.0, 8.0, 12.0, 15.0, 17.0, 20.0}) {
            SCOPED_TRACE(std::string(c.name) + " at zoom " + std::to_string(zoom));
            const auto got = clusterShapes(coors, zoom);
            // The clusters must match the reference exactly, compared as sorted member lists.
            ASSERT_EQ(sortedMembers(got), referenceClusters(coors, zoom));

            std::vector<bool> inSquare(coors.size());
            for (std::size_t i = 0; i < coors.size(); ++i) {
                const auto pt = BMKQuadItem::convertCoordinateToPoint(coors[i]);
                // Computed independently of the algorithm, using the same projection and the unit
                // rectangle.
                inSquare[i] = BMKClusterQuadtree::rectContainsPt({0, 0, 1, 1}, pt);
            }
            std::vector<int> memberships(coors.size());
            std::size_t total = 0;
            std::size_t lastSeed = 0;
            for (std::size_t k = 0; k < got.size(); ++k) {
                total += got[k].members.size();
                std::set<std::size_t> members;
                for (std::size_t m : got[k].members) {
                    ++memberships[m];
                    members.insert(m);
                }
                // The seed is the earliest point at the cluster's coordinate that the cluster
                // holds (a seed outside the square does not find itself); seeds come in the
                // order the points were added.
                std::size_t seed = coors.size();
                // The loop stops at the first index at the cluster's coordinate that is a member,
                // or that lies outside the square and so cannot be its own member.
                for (std::size_t i = 0; i < coors.size() && seed == coors.size(); ++i) {
                    if (coors[i] == got[k].coordinate && (members.count(i) || !inSquare[i])) {
                        seed = i;
                    }
                }
                ASSERT_LT(seed, coors.size()) << "cluster " << k << " lacks its seed";
                if (k > 0) {
                    // Strictly increasing seeds: clusters come out in the order their seeds were
                    // added.
                    ASSERT_GT(seed, lastSeed) << "cluster " << k;
                }
                lastSeed = seed;
            }
            std::size_t members = 0;
            for (std::size_t i = 0; i < coors.size(); ++i) {
                if (inSquare[i]) {
                    // A point inside the square is in exactly one cluster; a point outside is in
                    // at most one.
                    ASSERT_EQ(memberships[i], 1) << "point " << i;
                }
                ASSERT_LE(memberships[i], 1) << "point " << i;
                members += static_cast<std::size_t>(memberships[i]);
            }
            EXPECT_EQ(total, members);
        }
    }
}

}  // namespace

namespace {

// Points added a few at a time between clusterings reach the tree in several batches, some
// on a tree that has already split: each clustering must still be that of every point so far.
TEST(BMKClusterAlgorithm, PointsAddedBetweenClusteringsAllCount) {
    std::mt19937_64 rng(7);
    std::normal_distribution<> spread(0, 0.01);
    std::uniform_real_distribution<> lat(-80, 80), lon(-180, 180);
    std::vector<LocationCoordinate2D> coors;
    for (int i = 0; i < 1500; ++i) {
        coors.push_back(i % 3 == 0
                            ? LocationCoordinate2D{lat(rng), lon(rng)}
                            : LocationCoordinate2D{22.54 + spread(rng), 114.06 + spread(rng)});
    }
    BMKClusterAlgorithm algorithm;
    std::size_t added = 0;
    // Stops one apart, such as 41 then 42 and 300 then 301, add single points onto a tree that has
    // already been clustered.
    for (const std::size_t upTo : {1, 41, 42, 300, 301, 1000, 1500}) {
        for (; added < upTo; ++added)
            algorithm.addItem(item(coors[added].latitude, coors[added].longitude, added));
        // The reference is worked out from exactly the points added so far.
        const std::vector<LocationCoordinate2D> sofar(coors.begin(), coors.begin() + added);
        for (double zoom : {5.0, 14.0}) {
            SCOPED_TRACE(std::to_string(added) + " points at zoom " + std::to_string(zoom));
            ASSERT_EQ(sortedMembers(shapes(*algorithm.getClusters(zoom))),
                      referenceClusters(sofar, zoom));
        }
    }
}

}  // namespace
