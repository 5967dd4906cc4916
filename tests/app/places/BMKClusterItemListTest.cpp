/*
 * Tests BMKClusterItemList as an ordered list of shared item pointers. The first test drives it
 * through vector-style insertion, erasure, indexing, copy and move. The second takes the member
 * lists of clusters made by BMKClusterManager and checks that copied, moved-out and grown lists
 * still read back every member after the manager and its clusters are destroyed.
 */
#include "places/BMKClusterItemList.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "places/BMKClusterManager.h"

namespace {

// Every item sits at the same coordinate, so only the index tells items apart.
std::shared_ptr<BMKClusterItem> item(std::size_t index) {
    return std::make_shared<BMKClusterItem>(LocationCoordinate2D{30, 120}, index);
}

// Collects indexes in iteration order so that a whole list can be compared against one vector.
std::vector<std::size_t> indexes(const BMKClusterItemList& list) {
    std::vector<std::size_t> out;
    for (const auto& m : list)
        out.push_back(m->index());
    return out;
}

TEST(BMKClusterItemList, BehavesAsAnOrderedList) {
    BMKClusterItemList list;
    EXPECT_TRUE(list.empty());
    for (std::size_t i = 0; i < 9; ++i)
        list.push_back(item(i));
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(list.front()->index(), 0u);
    EXPECT_EQ(list.back()->index(), 8u);
    list.erase(list.begin() + 2);
    list.pop_back();
    // Erasing position 2 and popping the back removes items 2 and 8 and leaves seven.
    EXPECT_EQ(indexes(list), (std::vector<std::size_t>{0, 1, 3, 4, 5, 6, 7}));
    list.push_back(list[0]);  // an entry of its own, also when the list must grow
    // The list now holds eight entries, and the first and last are the same pointer.
    EXPECT_EQ(list.back(), list.front());

    BMKClusterItemList copy = list;
    EXPECT_EQ(copy, list);
    copy.pop_back();
    // Popping only the copy makes the two unequal, so the copy does not share storage with the
    // original.
    EXPECT_FALSE(copy == list);
    BMKClusterItemList moved = std::move(copy);
    EXPECT_EQ(moved.size(), 7u);
    list.clear();
    EXPECT_TRUE(list.empty());
}

// The lists of a result share one block of room; one that grows past its room, is copied or is
// moved out keeps its members when the result is gone.
TEST(BMKClusterItemList, ListsOfAResultOutliveIt) {
    std::optional<BMKClusterItemList> grown, copied, moved;
    std::weak_ptr<BMKCluster> watch;
    {
        BMKClusterManager manager;
        // Items 0 to 3 lie 0.0001 degrees apart, and item 4 sits at (30, 120), so zoom 10 puts all
        // five in one cluster.
        for (std::size_t i = 0; i < 4; ++i)
            manager.addClusterItem(std::make_shared<BMKClusterItem>(
                LocationCoordinate2D{30 + 0.0001 * static_cast<double>(i), 120}, i));
        manager.addClusterItem(item(4));
        auto clusters = *manager.getClusters(10);
        ASSERT_EQ(clusters.size(), 1u);
        ASSERT_EQ(clusters[0]->size(), 5u);
        copied = clusters[0]->clusterItems();
        moved = std::move(clusters[0]->clusterItems());
        // Moving the list out leaves the cluster's own list empty.
        EXPECT_TRUE(clusters[0]->clusterItems().empty());

        // Clustering again gives fresh clusters whose member lists start with five members; twenty
        // pushes bring one to 25.
        clusters = *manager.getClusters(10);
        auto& members = clusters[0]->clusterItems();
        for (std::size_t i = 0; i < 20; ++i)
            members.push_back(item(100 + i));  // past the room it was lent
        grown = members;
        watch = clusters[0];
    }
    // The cluster object is gone, but the three lists below must still read back their members.
    EXPECT_TRUE(watch.expired());
    const std::vector<std::size_t> five = {0, 1, 2, 3, 4};
    EXPECT_EQ(indexes(*copied), five);
    EXPECT_EQ(indexes(*moved), five);
    ASSERT_EQ(grown->size(), 25u);
    EXPECT_EQ((*grown)[4]->index(), 4u);
    // The last push was item 100 + 19, which sits at position 24.
    EXPECT_EQ((*grown)[24]->index(), 119u);
}

}  // namespace
