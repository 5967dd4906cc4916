#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "places/BMKClusterItem.h"
#include "places/BMKClusterManager.h"
#include "tests/app/places/ClusterKnownDigests.h"
#include "tests/app/places/ClusterSeededSets.h"

namespace {

// The seeded sets the clustering is timed on, up to 10^5 points, clustered at every zoom as a
// map asks for them (one manager, zooms 3 to 20 in turn): each result, clusters and members in
// their order, must be the one recorded before the clustering was made faster. The sets of
// 10^6 points are checked the same way by `bench_cluster_compare check`.
TEST(ClusterDigest, SeededSetsClusterAsRecorded) {
    int compared = 0;
    for (const auto& set : cluster_sets::seededSets(100000)) {
        BMKClusterManager manager;
        for (std::size_t i = 0; i < set.points.size(); ++i)
            manager.addClusterItem(std::make_shared<BMKClusterItem>(set.points[i], i));
        for (int zoom = 3; zoom <= 20; ++zoom) {
            SCOPED_TRACE(set.label() + " at zoom " + std::to_string(zoom));
            const auto* known = cluster_sets::knownDigest(set.label(), zoom);
            ASSERT_NE(known, nullptr) << "no recorded result";
            const auto clusters = manager.getClusters(zoom);
            ASSERT_TRUE(clusters.has_value());
            EXPECT_EQ(cluster_sets::digestOf(*clusters), known->digest);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

// The digest sees what the clustering decides: a member moved to another cluster, members in
// another order, or a cluster at another coordinate each change it.
TEST(ClusterDigest, DigestChangesWithAnyPartOfTheResult) {
    auto manager = std::make_unique<BMKClusterManager>();
    const LocationCoordinate2D near[] = {{30.0, 120.0}, {30.0001, 120.0001}, {30.0002, 120.0}};
    for (std::size_t i = 0; i < std::size(near); ++i)
        manager->addClusterItem(std::make_shared<BMKClusterItem>(near[i], i));
    const auto clusters = *manager->getClusters(10);
    ASSERT_EQ(clusters.size(), 1u);
    ASSERT_EQ(clusters[0]->size(), 3u);
    const std::uint64_t base = cluster_sets::digestOf(clusters);

    auto reordered = clusters;
    std::swap(reordered[0]->clusterItems()[0], reordered[0]->clusterItems()[1]);
    EXPECT_NE(cluster_sets::digestOf(reordered), base);
    std::swap(reordered[0]->clusterItems()[0], reordered[0]->clusterItems()[1]);
    EXPECT_EQ(cluster_sets::digestOf(reordered), base);

    auto moved = *manager->getClusters(10);
    auto split = std::make_shared<BMKCluster>();
    split->setCoordinate(moved[0]->clusterItems().back()->coor());
    split->clusterItems().push_back(moved[0]->clusterItems().back());
    moved[0]->clusterItems().pop_back();
    moved.push_back(split);
    EXPECT_NE(cluster_sets::digestOf(moved), base);

    auto shifted = *manager->getClusters(10);
    shifted[0]->setCoordinate({30.0001, 120.0});
    EXPECT_NE(cluster_sets::digestOf(shifted), base);
}

}  // namespace
