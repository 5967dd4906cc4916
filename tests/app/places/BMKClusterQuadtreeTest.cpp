#include "places/BMKClusterQuadtree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ClusterTestSupport.h"

namespace {

using cluster_test::quadItem;

// Every item stored anywhere below `node`, counting each copy.
std::size_t storedCount(const BMKClusterQuadtree& node) {
    std::size_t n = node.quadItems().size();
    for (std::size_t i = 0; i < node.childCount(); ++i)
        n += storedCount(node.child(i));
    return n;
}

// The search worked out without pruning: every node in order, every own item tested.
void referenceSearch(const BMKClusterQuadtree& node, const ClusterRect& r,
                     BMKClusterQuadtree::QuadItems& out) {
    for (const auto& q : node.quadItems()) {
        if (BMKClusterQuadtree::rectContainsPt(r, q->pt())) out.push_back(q);
    }
    for (std::size_t i = 0; i < node.childCount(); ++i)
        referenceSearch(node.child(i), r, out);
}

TEST(BMKClusterQuadtree, FortyFirstItemGoesToTheChildHoldingIt) {
    BMKClusterQuadtree root({0, 0, 1, 1});
    std::vector<std::shared_ptr<BMKQuadItem>> added;
    for (int i = 0; i < 41; ++i) {
        added.push_back(quadItem(30 + i * 0.25, -170 + i * 2.0, i));  // north-west quarter
        root.addItem(added.back());
    }
    ASSERT_EQ(root.childCount(), 4u);
    EXPECT_EQ(root.quadItems(), std::vector(added.begin(), added.begin() + 40));
    EXPECT_EQ(root.child(0).quadItems(), std::vector{added[40]});
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(root.child(i).quadItems().empty());

    const ClusterRect quarters[] = {
        {0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(root.child(i).rect(), quarters[i]);
        EXPECT_EQ(root.child(i).depth(), 1u);
    }
}

TEST(BMKClusterQuadtree, PointsOnSharedEdgesAreStoredInEachChild) {
    struct Case {
        const char* name;
        double latitude, longitude;
        std::vector<std::size_t> children;
    };
    const Case cases[] = {
        {"on the vertical middle line", 45, 0, {0, 1}},
        {"on the horizontal middle line", 0, -90, {0, 2}},
        {"on the centre", 0, 0, {0, 1, 2, 3}},
        {"inside one quarter", -45, 90, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMKClusterQuadtree root({0, 0, 1, 1});
        for (int i = 0; i < 40; ++i)
            root.addItem(quadItem(-60, -170 + i, i));
        const auto edge = quadItem(c.latitude, c.longitude, 99);
        root.addItem(edge);
        std::vector<std::size_t> holding;
        for (std::size_t i = 0; i < root.childCount(); ++i) {
            if (!root.child(i).quadItems().empty() && root.child(i).quadItems().back() == edge) {
                holding.push_back(i);
            }
        }
        EXPECT_EQ(holding, c.children);
        const auto found =
            root.searchInRect({edge->pt().x - 0.01, edge->pt().y - 0.01, 0.02, 0.02});
        EXPECT_EQ(found, BMKClusterQuadtree::QuadItems(c.children.size(), edge));
    }
}

TEST(BMKClusterQuadtree, IgnoresNullItemsAndPointsOutsideItsArea) {
    BMKClusterQuadtree root({0, 0, 1, 1});
    root.addItem(nullptr);
    root.addItem(quadItem(89, 0));   // north of the square
    root.addItem(quadItem(90, 0));   // infinitely north
    root.addItem(quadItem(0, 200));  // east of it
    root.addItem(quadItem(std::nan(""), 0));
    root.addItem(quadItem(0, 180));  // on the east edge: inside
    EXPECT_EQ(storedCount(root), 1u);
}

TEST(BMKClusterQuadtree, SearchListsOwnItemsFirstThenEachChildInOrder) {
    BMKClusterQuadtree root({0, 0, 1, 1});
    std::vector<std::shared_ptr<BMKQuadItem>> added;
    // 40 in the south-east quarter fill the root; then one in each quarter, last to first.
    for (int i = 0; i < 40; ++i)
        added.push_back(quadItem(-10 - i * 0.5, 10 + i * 0.5, i));
    added.push_back(quadItem(-30, 30, 40));   // child 3
    added.push_back(quadItem(-30, -30, 41));  // child 2
    added.push_back(quadItem(30, 30, 42));    // child 1
    added.push_back(quadItem(30, -30, 43));   // child 0
    for (const auto& q : added)
        root.addItem(q);

    auto everything = root.searchInRect({0, 0, 1, 1});
    BMKClusterQuadtree::QuadItems want(added.begin(), added.begin() + 40);
    want.insert(want.end(), {added[43], added[42], added[41], added[40]});
    EXPECT_EQ(everything, want);
    EXPECT_TRUE(root.searchInRect({2, 2, 1, 1}).empty());
}

// The search skips nodes and own items by area; it must find exactly what testing every
// stored item finds, in the same order, for squares of every size and position.
TEST(BMKClusterQuadtree, SearchFindsWhatTestingEveryItemFinds) {
    struct Case {
        const char* name;
        std::function<LocationCoordinate2D(std::mt19937_64&)> point;
    };
    const Case cases[] = {
        {"uniform world",
         [](std::mt19937_64& rng) {
             return LocationCoordinate2D{std::uniform_real_distribution<>(-85, 85)(rng),
                                         std::uniform_real_distribution<>(-180, 180)(rng)};
         }},
        {"dense city",
         [](std::mt19937_64& rng) {
             std::normal_distribution<> spread(0, 0.02);
             return LocationCoordinate2D{30.66 + spread(rng), 104.06 + spread(rng)};
         }},
        {"few distinct spots on split lines",
         [](std::mt19937_64& rng) {
             const double lons[] = {0, -90, 90, 45, 180};
             const double lats[] = {0, 45, -45};
             return LocationCoordinate2D{lats[rng() % 3], lons[rng() % 5]};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(7);
        BMKClusterQuadtree root({0, 0, 1, 1});
        std::vector<ClusterPoint> pts;
        for (int i = 0; i < 3000; ++i) {
            const auto coor = c.point(rng);
            const auto q = quadItem(coor.latitude, coor.longitude, i);
            root.addItem(q);
            pts.push_back(q->pt());
        }
        // Squares of every size from the whole square down to 2^-21, anywhere, and half of
        // them placed over a stored point so that they find something.
        std::uniform_real_distribution<> unit(-0.05, 1.05);
        std::uniform_real_distribution<> share(0, 1);
        for (int k = 0; k < 600; ++k) {
            const double side = std::ldexp(1.0, -static_cast<int>(rng() % 22));
            ClusterRect r{unit(rng), unit(rng), side, side};
            if (k % 2) {
                const ClusterPoint at = pts[rng() % pts.size()];
                r.x = at.x - side * share(rng);
                r.y = at.y - side * share(rng);
            }
            BMKClusterQuadtree::QuadItems want;
            referenceSearch(root, r, want);
            ASSERT_EQ(root.searchInRect(r), want)
                << "square " << r.x << ", " << r.y << ", " << side;
            std::vector<std::uint32_t> visited;
            root.visitInRect(
                r, [&](const BMKClusterQuadtree::Entry& e) { visited.push_back(e.serial); });
            ASSERT_EQ(visited.size(), want.size());
        }
    }
}

TEST(BMKClusterQuadtree, CoincidentPointsStopSplittingAtTheDepthLimit) {
    BMKClusterQuadtree root({0, 0, 1, 1});
    for (int i = 0; i < 10000; ++i)
        root.addItem(quadItem(31.2304, 121.4737, i));
    EXPECT_EQ(root.treeDepth(), BMKClusterQuadtree::kMaxDepth);
    EXPECT_EQ(storedCount(root), 10000u);  // none dropped, none stored twice

    const BMKClusterQuadtree* node = &root;
    while (node->childCount() == 4) {
        EXPECT_EQ(node->quadItems().size(), 40u);
        const BMKClusterQuadtree* next = nullptr;
        for (std::size_t i = 0; i < 4; ++i) {
            if (!node->child(i).quadItems().empty()) next = &node->child(i);
        }
        ASSERT_NE(next, nullptr);
        node = next;
    }
    EXPECT_EQ(node->depth(), 40u);
    EXPECT_EQ(node->quadItems().size(), 10000u - 40 * 40);
    const auto pt = node->quadItems().front()->pt();
    EXPECT_EQ(root.searchInRect({pt.x, pt.y, 0, 0}).size(), 10000u);
}

TEST(BMKClusterQuadtree, ANodeNarrowerThanTheLimitKeepsItsItems) {
    struct Case {
        const char* name;
        double side;
        bool splits;
    };
    const Case cases[] = {
        {"2^-39 wide", 0x1p-39, true},
        {"2^-40 wide", 0x1p-40, true},
        {"2^-41 wide", 0x1p-41, false},
        {"no area", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double x = 0.75, y = 0.5;  // lon 90, lat 0: exactly (0.75, 0.5)
        BMKClusterQuadtree node({x, y, c.side, c.side});
        for (int i = 0; i < 50; ++i)
            node.addItem(quadItem(0, 90, i));
        EXPECT_EQ(node.childCount(), c.splits ? 4u : 0u);
        EXPECT_EQ(node.quadItems().size(), c.splits ? 40u : 50u);
        EXPECT_EQ(storedCount(node), 50u);
    }
}

TEST(BMKClusterQuadtree, ClearingDropsItemsAndChildrenButKeepsTheArea) {
    BMKClusterQuadtree root({0, 0, 1, 1});
    for (int i = 0; i < 100; ++i)
        root.addItem(quadItem(i * 0.5, i * 1.0, i));
    ASSERT_EQ(root.childCount(), 4u);
    root.clearItems();
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_TRUE(root.quadItems().empty());
    EXPECT_EQ(root.rect(), (ClusterRect{0, 0, 1, 1}));
    root.addItem(quadItem(10, 10));
    EXPECT_EQ(root.searchInRect({0, 0, 1, 1}).size(), 1u);

    BMKClusterQuadtree empty;
    EXPECT_EQ(empty.rect(), (ClusterRect{0, 0, 0, 0}));
}

TEST(BMKClusterQuadtree, SubdividingTwiceKeepsTheChildrenItHas) {
    BMKClusterQuadtree root({0, 0, 1, 1});
    for (int i = 0; i < 41; ++i)
        root.addItem(quadItem(10, -100 + i, i));
    const auto before = storedCount(root);
    root.subdivide();
    EXPECT_EQ(storedCount(root), before);
}

TEST(BMKClusterQuadtree, MovingTheAreaKeepsSearchesExact) {
    BMKClusterQuadtree node({0, 0, 1, 1});
    std::vector<std::shared_ptr<BMKQuadItem>> added;
    for (int i = 0; i < 30; ++i) {
        added.push_back(quadItem(-60 + i * 4, -170 + i * 11, i));
        node.addItem(added.back());
    }
    node.setRect({-0.5, -0.5, 2, 2});  // the stored items stay; searches must still see them
    for (std::size_t i : {3u, 17u, 26u}) {
        const ClusterPoint at = added[i]->pt();
        const ClusterRect r{at.x - 0.05, at.y - 0.05, 0.1, 0.1};
        BMKClusterQuadtree::QuadItems want;
        referenceSearch(node, r, want);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(node.searchInRect(r), want);
    }
}

}  // namespace

namespace {

// The whole layout of a tree: per node in depth-first order, its area and its own items.
void layout(const BMKClusterQuadtree& node,
            std::vector<std::pair<ClusterRect, BMKClusterQuadtree::QuadItems>>& out) {
    out.emplace_back(node.rect(), node.quadItems());
    for (std::size_t i = 0; i < node.childCount(); ++i)
        layout(node.child(i), out);
}

// Points at one spot come in runs; each must land exactly where a point arriving on its own
// would, also when a run fills a node, reaches the depth limit, lies on a shared edge, or when
// the tree changes shape (cleared, split by hand, moved) between two of its points.
TEST(BMKClusterQuadtree, RepeatedPointsLandWhereALoneOneWould) {
    struct Spot {
        double latitude, longitude;
        int times;
    };
    const std::vector<Spot> runs = {
        {31.2304, 121.4737, 39},
        {31.2304, 121.4737, 3},     // fills the root, splits it
        {0, 0, 130},                // the centre: four children
        {10, 0, 45},                // on the line x = 0.5
        {31.2304, 121.4737, 1700},  // down to the depth limit
        {-20, 60, 1},
        {-20, 60, 50},
    };
    BMKClusterQuadtree inRuns({0, 0, 1, 1});
    BMKClusterQuadtree alone({0, 0, 1, 1});
    const auto elsewhere = quadItem(89.9, 0);  // outside the square: it goes nowhere
    std::size_t index = 0;
    for (const auto& spot : runs) {
        for (int i = 0; i < spot.times; ++i) {
            auto item = quadItem(spot.latitude, spot.longitude, index++);
            inRuns.addItem(item);
            alone.addItem(elsewhere);  // so that each item goes down from the root
            alone.addItem(item);
        }
    }
    std::vector<std::pair<ClusterRect, BMKClusterQuadtree::QuadItems>> a, b;
    layout(inRuns, a);
    layout(alone, b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(inRuns.treeDepth(), BMKClusterQuadtree::kMaxDepth);

    // A change of shape between two equal points: the second goes by the new shape.
    struct Change {
        const char* name;
        std::function<void(BMKClusterQuadtree&)> apply;
        std::size_t rootItems, firstChildItems;
    };
    const Change changes[] = {
        {"cleared", [](BMKClusterQuadtree& t) { t.clearItems(); }, 1, 0},
        {"split by hand", [](BMKClusterQuadtree& t) { t.subdivide(); }, 11, 0},
        {"moved away",
         [](BMKClusterQuadtree& t) {
             t.setRect({0.6, 0.6, 0.4, 0.4});
         },
         10, 0},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        BMKClusterQuadtree tree({0, 0, 1, 1});
        for (int i = 0; i < 10; ++i)
            tree.addItem(quadItem(30, -150, i));  // north-west quarter
        c.apply(tree);
        tree.addItem(quadItem(30, -150, 99));
        EXPECT_EQ(tree.quadItems().size(), c.rootItems);
        EXPECT_EQ(tree.childCount() == 4 ? tree.child(0).quadItems().size() : 0u,
                  c.firstChildItems);
    }
}

}  // namespace

namespace {

// Items handed over in batches must leave the tree exactly as adding them one by one does:
// whole runs that pass a level without a look, runs that split over shared edges and the
// centre, points at one spot down to the depth limit, points outside the square, and a batch
// arriving at a tree that already holds items or was split by hand.
TEST(BMKClusterQuadtree, ItemsAddedInBatchesLandWhereSingleAddsPutThem) {
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> anywhere(-85, 85), around(-0.5, 0.5);
    std::vector<std::shared_ptr<BMKQuadItem>> items;
    auto add = [&](double latitude, double longitude, int times) {
        for (int i = 0; i < times; ++i)
            items.push_back(quadItem(latitude, longitude, items.size()));
    };
    for (int i = 0; i < 300; ++i)
        add(anywhere(random), anywhere(random) * 2, 1);
    add(0, 0, 90);                 // the centre: every child
    add(10, 0, 60);                // on the line x = 0.5
    add(31.2304, 121.4737, 1700);  // down to the depth limit
    add(89.9, 0, 3);               // outside the square
    for (int i = 0; i < 400; ++i)  // a crowd around one city
        add(48.85 + around(random) / 50, 2.35 + around(random) / 50, 1);
    std::shuffle(items.begin() + 300, items.end(), random);

    struct Case {
        const char* name;
        std::size_t singlesFirst;  // added one by one before the batches
        std::size_t batch;         // then in batches of this many
        bool splitByHand;
    };
    const Case cases[] = {
        {"one batch", 0, items.size(), false},
        {"batches of 50", 0, 50, false},
        {"after single adds", 500, 700, false},
        {"after a split by hand", 0, items.size(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMKClusterQuadtree single({0, 0, 1, 1}), batched({0, 0, 1, 1});
        if (c.splitByHand) {
            single.subdivide();
            batched.subdivide();
        }
        for (const auto& item : items)
            single.addItem(item);
        for (std::size_t i = 0; i < c.singlesFirst; ++i)
            batched.addItem(items[i]);
        for (std::size_t from = c.singlesFirst; from < items.size(); from += c.batch) {
            std::vector<BMKClusterQuadtree::Pending> batch;
            for (std::size_t i = from; i < std::min(items.size(), from + c.batch); ++i)
                batch.push_back({items[i]->pt(), static_cast<std::uint32_t>(i)});
            batched.addItems(std::move(batch), [&](std::uint32_t at) { return items[at]; });
        }
        std::vector<std::pair<ClusterRect, BMKClusterQuadtree::QuadItems>> a, b;
        layout(single, a);
        layout(batched, b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(batched.treeDepth(), BMKClusterQuadtree::kMaxDepth);
        // And single adds after a batch still go where they should.
        const auto late = quadItem(48.85, 2.35, 9999);
        single.addItem(late);
        batched.addItem(late);
        a.clear();
        b.clear();
        layout(single, a);
        layout(batched, b);
        EXPECT_EQ(a, b);
    }
}

}  // namespace
