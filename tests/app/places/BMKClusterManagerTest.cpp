/*
 * Tests BMKClusterManager. The first test checks which zoom values getClusters accepts, that a
 * null item is dropped, that nearby items merge at a low zoom and separate at zoom 20, and that
 * clearing empties the result. The second adds points from one thread while the main thread
 * clusters repeatedly. Every round must then see each point in exactly one cluster, as a whole
 * prefix that never shrinks.
 */
#include "places/BMKClusterManager.h"

#include <atomic>
#include <cstddef>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ClusterTestSupport.h"

namespace {

using cluster_test::item;
using cluster_test::Shape;
using cluster_test::shapes;

TEST(BMKClusterManager, ClustersWhatWasAddedUntilCleared) {
    BMKClusterManager manager;
    EXPECT_TRUE(manager.getClusters(3)->empty());
    // Zoom 3 is accepted, but 2.99, 20.01 and NaN give no value at all, not even an empty list.
    EXPECT_FALSE(manager.getClusters(2.99).has_value());
    EXPECT_FALSE(manager.getClusters(20.01).has_value());
    EXPECT_FALSE(manager.getClusters(std::numeric_limits<double>::quiet_NaN()).has_value());

    manager.addClusterItem(item(39.9, 116.4, 0));
    // The null add counts for nothing: only three items are clustered below.
    manager.addClusterItem(nullptr);
    manager.addClusterItem(item(39.901, 116.401, 1));
    manager.addClusterItem(item(31.2, 121.5, 2));
    // Items 0 and 1, about 0.001 degrees apart, share one cluster at zoom 10, while item 2 stands
    // alone.
    EXPECT_EQ(shapes(*manager.getClusters(10)),
              (std::vector<Shape>{{{39.9, 116.4}, {0, 1}}, {{31.2, 121.5}, {2}}}));
    // At zoom 20 all three items are separate clusters.
    EXPECT_EQ(manager.getClusters(20)->size(), 3u);

    manager.clearClusterItems();
    EXPECT_TRUE(manager.getClusters(10)->empty());
}

// Points arrive on one thread while another clusters: every clustering must see a whole prefix
// of the points, each exactly once, never a tree caught half way through an insertion.
TEST(BMKClusterManager, ClusteringWhileAddingSeesWholePrefixes) {
    BMKClusterManager manager;
    constexpr std::size_t kPoints = 6000;
    std::atomic<bool> adding{true};
    std::thread adder([&] {
        for (std::size_t i = 0; i < kPoints; ++i) {
            // Spread over a few cities so nodes keep splitting while clusterings run.
            const double lat = 30 + static_cast<double>(i % 7) + static_cast<double>(i) * 1e-5;
            const double lon = 100 + static_cast<double>(i % 5) + static_cast<double>(i) * 1e-5;
            manager.addClusterItem(item(lat, lon, i));
        }
        adding = false;
    });
    std::size_t rounds = 0;
    std::size_t lastSeen = 0;
    // rounds == 0 forces at least one clustering even if the adder finishes before the first
    // check.
    while (adding || rounds == 0) {
        const double zoom = rounds % 2 ? 18 : 5;
        const auto clusters = manager.getClusters(zoom);
        ASSERT_TRUE(clusters.has_value());
        std::set<std::size_t> seen;
        std::size_t total = 0;
        for (const auto& c : *clusters) {
            total += c->size();
            for (const auto& m : c->clusterItems())
                seen.insert(m->index());
        }
        // The set drops repeats, so a size below the summed cluster sizes means an index was
        // counted twice.
        ASSERT_EQ(seen.size(), total) << "a point in two clusters";
        if (!seen.empty()) {
            // Distinct indexes form 0..n-1 exactly when the largest is n - 1.
            ASSERT_EQ(*seen.rbegin() + 1, seen.size()) << "not a prefix of the points";
        }
        ASSERT_GE(seen.size(), lastSeen) << "points went missing";
        lastSeen = seen.size();
        ++rounds;
    }
    adder.join();
    std::size_t total = 0;
    const auto last = manager.getClusters(18);
    for (const auto& c : *last)
        total += c->size();
    // Once the adder has joined, all 6000 points must be counted.
    EXPECT_EQ(total, kPoints);
}

}  // namespace
