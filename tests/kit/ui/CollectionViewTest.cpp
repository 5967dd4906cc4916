/*
 * Tests a collection view that uses a flow layout with 100 by 60 items and 30-point section
 * headers, fed by Grid, which serves as both its data source and its delegate. Grid reports two
 * sections of four and two items, tags each cell with section * 100 + row and each header with its
 * section, and logs selection callbacks. The fixture's cell factory counts every cell it builds,
 * so reuse can be checked. Tests cover item and header frames, which cells exist for the part in
 * view, and selection by tap and by code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Window.h"

namespace {

using namespace kit;

struct Grid : CollectionViewDataSource, CollectionViewDelegate {
    std::vector<size_t> counts{4, 2};
    std::vector<std::string> log;
    int cellsBuilt = 0;
    size_t numberOfSections(CollectionView&) override { return counts.size(); }
    size_t numberOfItems(CollectionView&, size_t s) override { return counts[s]; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv,
                                                    const IndexPath& ip) override {
        auto cell = cv.dequeueReusableCell("cell", ip);
        // Encodes the index path so a test can tell which item a reused cell now shows: item 1.1
        // gets 101.
        cell->setTag(static_cast<int64_t>(ip.section * 100 + ip.row));
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(
        CollectionView& cv, const std::string& kind, const IndexPath& ip) override {
        // Only section headers are served; any other kind gets no view.
        if (kind != kCollectionElementKindSectionHeader) return nullptr;
        auto header = cv.dequeueReusableSupplementaryView(kind, "header", ip);
        header->setTag(static_cast<int64_t>(ip.section));
        return header;
    }
    void didSelectItem(CollectionView&, const IndexPath& ip) override {
        log.push_back("select " + std::to_string(ip.section) + "." + std::to_string(ip.row));
    }
    void didDeselectItem(CollectionView&, const IndexPath& ip) override {
        log.push_back("deselect " + std::to_string(ip.section) + "." + std::to_string(ip.row));
    }
};

class CollectionViewTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CollectionViewFlowLayout layout;
        layout.itemSize = {100, 60};
        layout.headerReferenceSize = {0, 30};
        view = std::make_shared<CollectionView>(Rect{{0, 0}, {320, 200}}, layout);
        // Counts each new cell the factory makes; the scrolling test expects this count to stay
        // put when cells come back from the reuse pool.
        view->registerCell("cell", [this] {
            ++grid->cellsBuilt;
            return std::make_shared<CollectionViewCell>();
        });
        view->registerSupplementaryView(kCollectionElementKindSectionHeader, "header",
                                        [] { return std::make_shared<CollectionReusableView>(); });
        view->setDataSource(grid);
        view->setDelegate(grid);
    }
    std::shared_ptr<Grid> grid = std::make_shared<Grid>();
    std::shared_ptr<CollectionView> view;
};

TEST_F(CollectionViewTest, FlowsItemsInRowsUnderTheirSectionHeaders) {
    EXPECT_EQ(view->numberOfSections(), 2u);
    // Three 100-point items fit in 320: the spare 20 points go between them.
    EXPECT_EQ(view->frameForHeader(0), (Rect{{0, 0}, {320, 30}}));
    EXPECT_EQ(view->frameForItem({0, 0}), (Rect{{0, 30}, {100, 60}}));
    // Rows of three: 320 - 3 × 100 leaves 20, split over two gaps, so items sit at x 0, 110 and
    // 220; the fourth wraps to y 30 + 60 + 10 = 100.
    EXPECT_EQ(view->frameForItem({0, 2}), (Rect{{220, 30}, {100, 60}}));
    EXPECT_EQ(view->frameForItem({0, 3}), (Rect{{0, 100}, {100, 60}}));  // 10 below
    // Section 1's header follows the last row of section 0 at 100 + 60 = 160; its items start at
    // 160 + 30 = 190, and the content ends at 190 + 60 = 250.
    EXPECT_EQ(view->frameForHeader(1), (Rect{{0, 160}, {320, 30}}));
    EXPECT_EQ(view->frameForItem({1, 1}), (Rect{{110, 190}, {100, 60}}));
    EXPECT_EQ(view->contentSize(), (Size{320, 250}));
    // Section 1 has only two items, so 1.2 has no frame.
    EXPECT_FALSE(view->frameForItem({1, 2}));
}

TEST_F(CollectionViewTest, OnlyItemsInViewHaveCellsAndScrolledOffCellsAreReused) {
    view->setFrame({{0, 0}, {320, 150}});
    EXPECT_EQ(view->visibleCells().size(), 4u);  // 0.0-0.3; the second section starts at 160
    EXPECT_FALSE(view->cellForItem({1, 0}));
    EXPECT_TRUE(view->headerForSection(0));
    // Offset 50 shows y 50 to 200: header 0 (0 to 30) leaves, while header 1 and items 1.0 and 1.1
    // (190 to 250) come in, for six cells in all.
    view->setContentOffset({0, 50});
    ASSERT_TRUE(view->cellForItem({1, 1}));
    EXPECT_EQ(view->cellForItem({1, 1})->tag(), 101);
    EXPECT_FALSE(view->headerForSection(0));
    EXPECT_EQ(grid->cellsBuilt, 6);
    // Scrolling back sends the two section-1 cells to the pool, and scrolling down again takes
    // them back out of it.
    view->setContentOffset({0, 0});
    view->setContentOffset({0, 50});
    EXPECT_EQ(grid->cellsBuilt, 6);  // everything since came from the pool
}

TEST_F(CollectionViewTest, TapsSelectAndWithMultipleSelectionDeselect) {
    // Without multiple selection, tapping a second item first deselects the one already chosen.
    view->tapItem({0, 1});
    view->tapItem({0, 2});
    EXPECT_EQ(grid->log, (std::vector<std::string>{"select 0.1", "deselect 0.1", "select 0.2"}));
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}}));

    grid->log.clear();
    view->setAllowsMultipleSelection(true);
    view->tapItem({0, 0});
    // With multiple selection, a second tap on a selected item deselects it; 0.2 stays selected
    // from before.
    view->tapItem({0, 0});
    view->tapItem({0, 3});
    EXPECT_EQ(grid->log, (std::vector<std::string>{"select 0.0", "deselect 0.0", "select 0.3"}));
    EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}, {0, 3}}));
    EXPECT_TRUE(view->cellForItem({0, 3})->isSelected());

    // Selection by code tells nobody; a cell shown again shows its item's selection.
    grid->log.clear();
    view->selectItem({1, 1}, false);
    EXPECT_TRUE(grid->log.empty());
    view->setContentOffset({0, 50});
    EXPECT_TRUE(view->cellForItem({1, 1})->isSelected());
    EXPECT_FALSE(view->cellForItem({1, 0})->isSelected());
    // Reloading clears every selection.
    view->reloadData();
    EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
}

}  // namespace
