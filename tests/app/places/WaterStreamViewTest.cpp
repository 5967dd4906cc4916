/*
 * Tests the waterfall view on its own, with a stub that is both its data source and its delegate.
 * It covers how elements are placed in columns, the defaults for missing answers, and where the
 * header and footer go. It also checks which cells are on screen while scrolling, how cells are
 * reused, and how taps select. shouldShow works out the visible set from the element rectangles
 * and the 320 x 480 frame. shown reads what the view actually holds, so the two can be compared at
 * any offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "places/IWWaterStreamView.h"

namespace {

// Heights by element; cells made fresh unless the waterfall has an idle one. Counts what it
// was asked, so a test sees which cells the waterfall made.
class Source : public IWWaterStreamViewDataSource, public IWWaterStreamViewDelegate {
public:
    std::vector<double> heights;
    // Left empty, the view keeps the column count it was given.
    std::optional<int64_t> columns;
    // When false, heights go unanswered and the view falls back to squares.
    bool answersHeights = true;
    std::vector<int64_t> cellsAsked;
    std::vector<std::pair<int64_t, kit::TableViewCell*>> selections;
    // Counts cells built because the reuse pool had none.
    int made = 0;

    int64_t numberOfElementsInWaterStreamView(IWWaterStreamView&) override {
        return static_cast<int64_t>(heights.size());
    }
    std::optional<int64_t> numberOfWatersInWaterStreamView(IWWaterStreamView&) override {
        return columns;
    }
    std::optional<double> waterStreamViewHeightForRowAtIndex(IWWaterStreamView&, int64_t index,
                                                             double) override {
        if (!answersHeights) return std::nullopt;
        return heights.at(static_cast<size_t>(index));
    }
    std::shared_ptr<kit::TableViewCell> waterStreamViewCellForCellAtIndex(IWWaterStreamView& view,
                                                                          int64_t index) override {
        cellsAsked.push_back(index);
        // The view's pool is tried first; only a miss builds a new card.
        auto cell = view.dequeueReusableCellWithIdentifier("card");
        if (!cell) {
            ++made;
            cell = std::make_shared<kit::TableViewCell>(kit::Rect{}, "card");
        }
        return cell;
    }
    void waterStreamViewDidSelectCell(IWWaterStreamView&, kit::TableViewCell& cell,
                                      int64_t index) override {
        // Every selection is recorded, repeats included.
        selections.push_back({index, &cell});
    }
};

class WaterStreamViewTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        source = std::make_shared<Source>();
        stream = IWWaterStreamView::make();
        stream->setFrame({0, 0, 320, 480});
        // The view holds weak pointers; the fixture's shared source keeps them alive.
        stream->setDataSource(std::weak_ptr<IWWaterStreamViewDataSource>(source));
        stream->setDelegate(std::weak_ptr<IWWaterStreamViewDelegate>(source));
    }

    // The elements whose rectangles meet the visible area: what must be on screen.
    std::set<int64_t> shouldShow() const {
        const auto offset = stream->scrollView()->contentOffset();
        // The view is 320 x 480, so the visible area is that size at the current offset.
        const kit::Rect shown{offset.x, offset.y, 320, 480};
        std::set<int64_t> want;
        for (size_t i = 0; i < stream->elementRects().size(); ++i)
            if (stream->elementRects()[i].intersects(shown)) want.insert(static_cast<int64_t>(i));
        return want;
    }
    std::set<int64_t> shown() const {
        std::set<int64_t> have;
        for (const auto& [index, cell] : stream->visibleViewDictionary())
            have.insert(index);
        return have;
    }

    std::shared_ptr<Source> source;
    std::shared_ptr<IWWaterStreamView> stream;
};

TEST_F(WaterStreamViewTest, ElementsGoToTheShortestColumnWithTheLowerNumberWinningTies) {
    stream->setGutterWidth(8);
    source->heights = {100, 50, 60, 40};
    stream->reloadData();
    // Columns are (320 - 3 * 8) / 2 = 148 wide, at x 8 and 164. 100 goes to column 0, since both
    // are at 0 and the lower wins. 50 goes to column 1, 60 to column 1 at y 50 as the shorter one,
    // and 40 to column 0 at y 100. The content is as high as the taller column, 140.
    const std::vector<kit::Rect> want = {
        {8, 0, 148, 100}, {164, 0, 148, 50}, {164, 50, 148, 60}, {8, 100, 148, 40}};
    EXPECT_EQ(stream->elementRects(), want);
    EXPECT_EQ(stream->scrollView()->contentSize(), (kit::Size{320, 140}));
    EXPECT_EQ(shown(), (std::set<int64_t>{0, 1, 2, 3}));
}

TEST_F(WaterStreamViewTest, ColumnsAndHeightsFromTheSourceOrTheirDefaults) {
    struct Case {
        const char* name;
        std::optional<int64_t> columns;
        bool answersHeights;
        std::vector<double> heights;
        double gutter;
        std::vector<kit::Rect> want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three columns with gutter 5 are (320 - 4 * 5) / 3 = 100 wide, and two columns with gutter 0
    // are 160 wide. NaN and -5 count as 0, so column 0 stays at 0 and all three elements land in
    // it at y 0.
    const Case cases[] = {
        {"no height answer: squares of the column width",
         std::nullopt,
         false,
         {1, 1, 1},
         8,
         {{8, 0, 148, 148}, {164, 0, 148, 148}, {8, 148, 148, 148}}},
        {"three columns from the source",
         3,
         true,
         {10, 20, 30, 5},
         5,
         {{5, 0, 100, 10}, {110, 0, 100, 20}, {215, 0, 100, 30}, {5, 10, 100, 5}}},
        {"a column count below one is ignored",
         0,
         true,
         {10, 20},
         0,
         {{0, 0, 160, 10}, {160, 0, 160, 20}}},
        {"NaN and negative heights take no room",
         std::nullopt,
         true,
         {nan, -5, 7},
         0,
         {{0, 0, 160, 0}, {0, 0, 160, 0}, {0, 0, 160, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is reset to 2 for each case, so a case with no source answer, or one below
        // one, falls back to 2.
        stream->setColumnCount(2);
        source->columns = c.columns;
        source->answersHeights = c.answersHeights;
        source->heights = c.heights;
        stream->setGutterWidth(c.gutter);
        stream->reloadData();
        EXPECT_EQ(stream->elementRects(), c.want);
    }
}

TEST_F(WaterStreamViewTest, HeaderAndFooterSitBeyondTheContentAndAnEmptyReloadKeepsThem) {
    auto header = std::make_shared<kit::View>(kit::Rect{0, 0, 10, 30});
    auto footer = std::make_shared<kit::View>(kit::Rect{0, 0, 10, 20});
    stream->setStreamHeaderView(header);
    stream->setStreamFooterView(footer);
    source->heights = {100, 200, 50};
    stream->reloadData();
    // The header sits above the content at y -30. The footer sits at the content's height, 200,
    // which is element 1 alone in the taller column. Both span the full width.
    EXPECT_EQ(header->frame(), (kit::Rect{0, -30, 320, 30}));
    EXPECT_EQ(footer->frame(), (kit::Rect{0, 200, 320, 20}));
    EXPECT_EQ(header->superview(), stream->scrollView());

    source->heights.clear();
    stream->reloadData();
    EXPECT_TRUE(stream->visibleViewDictionary().empty());
    // The empty reload moves the three cells that were shown into the pool under their identifier.
    EXPECT_EQ(stream->reusableCellCount("card"), 3u);
    EXPECT_EQ(stream->scrollView()->contentSize(), (kit::Size{320, 200}));
    EXPECT_EQ(header->superview(), stream->scrollView());
    EXPECT_EQ(footer->superview(), stream->scrollView());

    // A new header takes the old one's place.
    auto second = std::make_shared<kit::View>(kit::Rect{0, 0, 10, 30});
    stream->setStreamHeaderView(second);
    EXPECT_EQ(header->superview(), nullptr);
}

TEST_F(WaterStreamViewTest, ScrollingShowsExactlyTheCellsInViewAndReusesThem) {
    // Heights that vary, so the columns drift apart, and one very tall element.
    for (int i = 0; i < 400; ++i)
        source->heights.push_back(40 + (i * 37) % 160);
    // Apart from this one, heights run from 40 to 199, since i * 37 % 160 takes values from 0 to
    // 159.
    source->heights[50] = 3000;
    stream->reloadData();
    EXPECT_EQ(shown(), shouldShow());
    // The last offset at which the view is still full.
    const double end = stream->scrollView()->contentSize().height - 480;
    // Small steps, large steps, a jump to the end and back, and steps across the tall element.
    std::vector<double> offsets;
    for (double y = 0; y < 2000; y += 37)
        offsets.push_back(y);
    for (double y : {5000.0, 12000.0, end, 0.0, 2500.0, 2600.0, 3900.0, 1000.0, end / 2})
        offsets.push_back(y);
    for (double y : offsets) {
        SCOPED_TRACE(y);
        stream->scrollView()->setContentOffset({0, y});
        EXPECT_EQ(shown(), shouldShow());
        for (const auto& [index, cell] : stream->visibleViewDictionary())
            EXPECT_EQ(cell->frame(), stream->elementRects()[static_cast<size_t>(index)]);
    }
    // Only as many cells were ever made as fit on screen at once, give or take a screenful.
    EXPECT_LT(source->made, 40);
}

TEST_F(WaterStreamViewTest, ALongJumpLeavingATallCellInViewStillFillsTheNewPosition) {
    // Column 0 holds one tall element that stays in view while column 1 runs far past the five
    // elements the window reaches on.
    source->heights = {5000};
    // At 50 each, all 100 short elements go to column 1, which stays below 5000 until the last one
    // is placed.
    for (int i = 0; i < 100; ++i)
        source->heights.push_back(50);
    stream->reloadData();
    stream->scrollView()->setContentOffset({0, 3000});
    EXPECT_EQ(shown(), shouldShow());
    EXPECT_TRUE(shown().count(0));
    EXPECT_GT(shown().size(), 5u);
    // The visible range reaches back to element 0, since the tall element is still in view, and
    // forward past the last element shown.
    const auto range = stream->visibleRange();
    EXPECT_LE(range.start, 0);
    EXPECT_GE(range.end, *shown().rbegin() + 1);
}

TEST_F(WaterStreamViewTest, TapsSelectByHalfOpenRectanglesAndTellTheDelegate) {
    auto window = std::make_shared<kit::Window>(kit::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    window->addSubview(stream);
    // With gutter 8 and heights of 100, elements 0 and 2 fill column 0 from x 8 to 156, at y 0 to
    // 100 and 100 to 200. Elements 1 and 3 fill column 1 from x 164.
    stream->setGutterWidth(8);
    source->heights = {100, 100, 100, 100};
    stream->reloadData();
    const auto cellOf = [&](int64_t i) { return stream->visibleViewDictionary().at(i); };

    kit::TouchInjector::tap(*window, {160, 50});  // the gutter between the columns
    EXPECT_TRUE(source->selections.empty());
    // -1 means nothing is selected.
    EXPECT_EQ(stream->selectedIndex(), -1);

    kit::TouchInjector::tap(*window, {20, 100});  // the edge element 0 shares with element 2
    ASSERT_EQ(source->selections.size(), 1u);
    EXPECT_EQ(source->selections[0].first, 2);
    EXPECT_TRUE(cellOf(2)->isSelected());

    kit::TouchInjector::tap(*window, {200, 10});
    EXPECT_EQ(stream->selectedIndex(), 1);
    EXPECT_TRUE(cellOf(1)->isSelected());
    EXPECT_FALSE(cellOf(2)->isSelected());

    // Tapping the selected element again selects and then deselects it, and says so again.
    kit::TouchInjector::tap(*window, {200, 10});
    // Three calls: element 2, element 1, then the repeat tap on element 1.
    EXPECT_EQ(source->selections.size(), 3u);
    EXPECT_FALSE(cellOf(1)->isSelected());
    EXPECT_EQ(stream->selectedIndex(), 1);

    // The selection outlives a reload.
    stream->reloadData();
    EXPECT_EQ(stream->selectedIndex(), 1);
}

TEST_F(WaterStreamViewTest, ASelectedCellComesBackFromThePoolUnselected) {
    auto window = std::make_shared<kit::Window>(kit::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    window->addSubview(stream);
    for (int i = 0; i < 60; ++i)
        source->heights.push_back(100);
    stream->reloadData();
    kit::TouchInjector::tap(*window, {20, 20});
    auto selected = stream->visibleViewDictionary().at(0);
    ASSERT_TRUE(selected->isSelected());
    // At 2000 element 0 is far out of view, so its cell goes back to the pool and loses its
    // selection there.
    stream->scrollView()->setContentOffset({0, 2000});
    EXPECT_FALSE(selected->isSelected());
    stream->scrollView()->setContentOffset({0, 0});
    // The cell shown again for element 0, whether or not it came from the pool, is unselected.
    EXPECT_FALSE(stream->visibleViewDictionary().at(0)->isSelected());
}

}  // namespace
