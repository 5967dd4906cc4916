/*
 * Tests the table view's row geometry, cell reuse, selection and scrolling against a recording
 * data source. Rows serves as both data source and delegate: it supplies section sizes, optional
 * per-row heights and section titles, and it logs each cell request and each select or deselect.
 * The fixture puts a 320 by 200 table at y 64 in a larger root view, with 50-point rows and
 * CountingCell registered as row. Later tests swap in other data sources, delegates and cell
 * types, and the last one drives a grouped table controller with static cells.
 */
#include "kit/ui/TableView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/Button.h"
#include "kit/ui/Nib.h"
#include "kit/ui/TableViewController.h"

namespace {

using kit::IndexPath;
using kit::Point;
using kit::Rect;
using kit::TableView;
using kit::TableViewCell;

// Lets the base cell reset itself first, then counts, so a test can tell a reused cell from a new
// one.
struct CountingCell : TableViewCell {
    CountingCell() = default;
    int reuses = 0;
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
};

// Rows "s.r" in sections of the given sizes; records what the table asks and tells.
struct Rows : kit::TableViewDataSource, kit::TableViewDelegate {
    // The defaults give one section of 100 rows. With heights and titles empty, rows take the
    // table's height and no section has a header.
    std::vector<size_t> sizes{100};
    std::map<IndexPath, double> heights;  // rows without an entry use the table's height
    std::map<size_t, std::string> titles;
    // Each cellForRow call appends its index path in order, which is how tests see which rows the
    // table asked for.
    std::vector<IndexPath> asked;
    std::vector<std::string> log;

    size_t numberOfSections(TableView&) override { return sizes.size(); }
    size_t numberOfRows(TableView&, size_t section) override { return sizes[section]; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& ip) override {
        asked.push_back(ip);
        // Dequeues by a fixed identifier, so the table must have a cell class or builder
        // registered under row.
        auto cell = table.dequeueReusableCell("row");
        cell->textLabel()->setText(name(ip));
        return cell;
    }
    std::optional<std::string> titleForHeader(TableView&, size_t section) override {
        auto it = titles.find(section);
        // No entry means no title, and the tests show that an untitled section adds no header
        // space.
        if (it == titles.end()) return std::nullopt;
        return it->second;
    }
    std::optional<double> heightForRow(TableView&, const IndexPath& ip) override {
        auto it = heights.find(ip);
        // nullopt leaves the height to the table, while an entry of 0 makes a real zero-high row.
        if (it == heights.end()) return std::nullopt;
        return it->second;
    }
    void didSelectRow(TableView&, const IndexPath& ip) override {
        log.push_back("select " + name(ip));
    }
    void didDeselectRow(TableView&, const IndexPath& ip) override {
        log.push_back("deselect " + name(ip));
    }
    // Formats a path as section.row, for example 0.7.
    static std::string name(const IndexPath& ip) {
        return std::to_string(ip.section) + "." + std::to_string(ip.row);
    }
};

// Both ends are inclusive: rows(0, 6, 9) gives four paths, 6 through 9.
std::vector<IndexPath> rows(size_t section, size_t from, size_t to) {
    std::vector<IndexPath> out;
    for (size_t r = from; r <= to; ++r)
        out.push_back({section, r});
    return out;
}

class TableViewTest : public kit::testing::AppTest {
protected:
    // 320 x 200 points, rows 50 high: four rows fill the view.
    void SetUp() override {
        AppTest::SetUp();
        // Putting the table at y 64 inside root gives the conversion test a non-zero origin to
        // add.
        root = std::make_shared<kit::View>(Rect{0, 0, 320, 480});
        table = std::make_shared<TableView>(Rect{0, 64, 320, 200});
        root->addSubview(table);
        table->setRowHeight(50);
        // CountingCell is registered as row, the identifier Rows dequeues with.
        table->registerCellClass<CountingCell>("row");
        data = std::make_shared<Rows>();
        table->setDataSource(data);
        table->setDelegate(data);
    }

    std::shared_ptr<kit::View> root;
    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> data;
};

TEST_F(TableViewTest, CellsThatScrollAwayAreHandedOutAgainAfterPrepareForReuse) {
    EXPECT_EQ(table->indexPathsForVisibleRows(), rows(0, 0, 3));
    EXPECT_EQ(data->asked, rows(0, 0, 3));  // only rows in view were asked for
    std::set<TableViewCell*> first;
    for (auto& c : table->visibleCells())
        first.insert(c.get());

    // At offset 300 the view spans 300 to 500, exactly rows 6 to 9. Rows 0 to 3 leave the view
    // together, and each of their cells is prepared for reuse once and handed out again.
    table->setContentOffset({0, 300});
    EXPECT_EQ(table->indexPathsForVisibleRows(), rows(0, 6, 9));
    std::set<TableViewCell*> second;
    for (auto& c : table->visibleCells()) {
        second.insert(c.get());
        EXPECT_EQ(static_cast<CountingCell&>(*c).reuses, 1);
        EXPECT_EQ(c->reuseIdentifier(), "row");
    }
    EXPECT_EQ(second, first);  // the same four cells, now showing rows 6 to 9
    EXPECT_EQ(table->cellForRow({0, 7})->textLabel()->text(), "0.7");
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);  // out of view
    // Rows 4 and 5 were jumped over, never in view, never asked for.
    std::vector<IndexPath> asked = rows(0, 0, 3);
    for (auto& ip : rows(0, 6, 9))
        asked.push_back(ip);
    EXPECT_EQ(data->asked, asked);
    // Only visible cells are in the tree, in row order.
    size_t cellsInTree = 0;
    // Counting only TableViewCell subviews ignores whatever else the table holds.
    for (auto& sub : table->subviews())
        cellsInTree += dynamic_cast<TableViewCell*>(sub.get()) != nullptr;
    EXPECT_EQ(cellsInTree, 4u);
}

TEST_F(TableViewTest, VisibleRowsFollowTheOffset) {
    data->sizes = {3, 4};
    // Only section 1 is titled, so only it gets the 28-point header between the two sections.
    data->titles = {{1, "Second"}};
    struct Case {
        const char* name;
        double offset;
        std::vector<IndexPath> want;
    };
    // Section 0: rows at 0, 50, 100; section 1: header 150..178, rows at 178, 228, 278, 328.
    const Case cases[] = {
        {"top", 0, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}},
        {"a row cut at each edge", 25, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}},
        {"across the section header", 120, {{0, 2}, {1, 0}, {1, 1}, {1, 2}}},
        {"pulled down past the top", -150, {{0, 0}}},
        {"a row ending exactly at the top is out", 50, {{0, 1}, {0, 2}, {1, 0}, {1, 1}}},
        {"past the end", 400, {}},
    };
    // At 25 the view covers 25 to 225, so row 1.0 (178 to 228) is cut at the bottom. At -150 it
    // covers -150 to 50 and only row 0.0 shows, and at 400 it starts past the last row's end at
    // 378.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->setContentOffset({0, c.offset});
        EXPECT_EQ(table->indexPathsForVisibleRows(), c.want);
        for (const auto& ip : c.want) {
            auto cell = table->cellForRow(ip);
            ASSERT_NE(cell, nullptr);
            // Each visible cell's frame equals its row rect, so cells are placed in content
            // coordinates.
            EXPECT_EQ(cell->frame(), table->rectForRow(ip));
        }
    }
    table->setContentOffset({0, 120});
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame(), (Rect{0, 150, 320, 28}));
    // y 160 is inside the header's 150 to 178, so no row is there; y 230 falls in row 1.1, 228 to
    // 278.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 160}), std::nullopt);  // on the header
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 230}), (IndexPath{1, 1}));
}

TEST_F(TableViewTest, ContentSizeAddsRowsSectionsAndTableHeaderAndFooter) {
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        std::map<IndexPath, double> heights;
        std::map<size_t, std::string> titles;
        double header, footer;
        double want;
    };
    const Case cases[] = {
        {"no rows", {0}, {}, {}, 0, 0, 0},
        {"fixed height", {7}, {}, {}, 0, 0, 350},
        {"heights from the delegate", {3}, {{{0, 1}, 120}, {{0, 2}, 0}}, {}, 0, 0, 170},
        {"titled sections get a header", {2, 2}, {}, {{0, "A"}, {1, "B"}}, 0, 0, 256},
        {"table header and footer views", {2}, {}, {}, 40, 30, 170},
    };
    // The sums: 7 × 50 = 350; 50 + 120 + 0 = 170, with the default height for row 0; two titled
    // sections of two rows give 4 × 50 + 2 × 28 = 256; and 2 × 50 + 40 + 30 = 170.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data->sizes = c.sizes;
        data->heights = c.heights;
        data->titles = c.titles;
        // A zero height in the case means no view, so each case also clears the previous case's
        // header and footer.
        table->setTableHeaderView(c.header ? std::make_shared<kit::View>(Rect{0, 0, 1, c.header})
                                           : nullptr);
        table->setTableFooterView(c.footer ? std::make_shared<kit::View>(Rect{0, 0, 1, c.footer})
                                           : nullptr);
        // reloadData makes the table read the new sizes, heights and titles before the content
        // size is checked.
        table->reloadData();
        EXPECT_EQ(table->contentSize(), (kit::Size{320, c.want}));
    }
    // The header view spans the table above the first row; the footer sits below the last.
    EXPECT_EQ(table->tableHeaderView()->frame(), (Rect{0, 0, 320, 40}));
    // These checks see the last case: rows start below the 40-high header, laid out 320 wide
    // though built 1 wide, and the footer sits at 40 + 2 × 50 = 140. A path past section 0's two
    // rows, or in a section that does not exist, gives a null rect.
    EXPECT_EQ(table->rectForRow({0, 0}), (Rect{0, 40, 320, 50}));
    EXPECT_EQ(table->tableFooterView()->frame(), (Rect{0, 140, 320, 30}));
    EXPECT_TRUE(table->rectForRow({0, 2}).isNull());
    EXPECT_TRUE(table->rectForRow({1, 0}).isNull());
}

TEST_F(TableViewTest, TappingRowsSelectsOneAtATimeAndAControlInACellWins) {
    // tapRow reports whether a control in the cell handled the tap; a plain row tap selects the
    // row and marks its cell selected.
    auto result = table->tapRow({0, 1});
    EXPECT_FALSE(result.controlActed);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(table->cellForRow({0, 1})->isSelected());

    table->tapRow({0, 8});  // out of view: scrolled just far enough to show it whole
    // Row 8 spans 400 to 450, so the smallest scroll that shows it whole puts the view's bottom at
    // 450, giving 450 - 200 = 250.
    EXPECT_EQ(table->contentOffset(), (Point{0, 250}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 8}));
    // Selecting a new row first deselects the old one, and the delegate hears both, in that order.
    EXPECT_EQ(data->log, (std::vector<std::string>{"select 0.1", "deselect 0.1", "select 0.8"}));

    // The reused cell that shows row 1 again is not selected; row 8's comes back selected.
    table->setContentOffset({0, 0});
    // Selection is kept by index path, not by cell. The cell reused for row 1 is unselected, and
    // whichever cell shows row 8 again is selected.
    EXPECT_FALSE(table->cellForRow({0, 1})->isSelected());
    table->setContentOffset({0, 250});
    EXPECT_TRUE(table->cellForRow({0, 8})->isSelected());

    // A button over the middle of row 6 takes the tap; the row stays unselected.
    int pressed = 0;
    // At offset 250, row 6 spans 300 to 350 and is in view. The button fills the row's content
    // view, so a tap at the row's middle lands on it.
    auto button = std::make_shared<kit::Button>(Rect{0, 0, 320, 50});
    button->addAction(kit::ControlEvent::touchUpInside, [&](kit::Control&) { ++pressed; });
    ASSERT_NE(table->cellForRow({0, 6}), nullptr);
    table->cellForRow({0, 6})->contentView()->addSubview(button);
    result = table->tapRow({0, 6});
    EXPECT_TRUE(result.controlActed);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 8}));

    // Selecting in code tells the delegate nothing; reloading forgets the selection.
    data->log.clear();
    table->selectRow({0, 2}, false);
    table->deselectRow({0, 3}, false);  // not the selected row: nothing changes
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    table->reloadData();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    table->setAllowsSelection(false);
    // With selection off, a tap selects nothing. The empty log shows that neither this tap nor the
    // code calls above reached the delegate.
    table->tapRow({0, 7});
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_TRUE(data->log.empty());
}

TEST_F(TableViewTest, RowRectsConvertIntoOtherViewsThroughTheOffset) {
    table->setContentOffset({0, 120});
    auto cell = table->cellForRow({0, 3});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(table->rectForRow({0, 3}), (Rect{0, 150, 320, 50}));
    // In the root view: the table's origin (64) plus the row's top less the offset.
    EXPECT_EQ(table->convertRectTo(cell->frame(), root.get()), (Rect{0, 94, 320, 50}));
    // Converting from the root's side gives the same rect, and converting back into the table adds
    // the offset again, restoring 150.
    EXPECT_EQ(root->convertRectFrom(cell->frame(), table.get()), (Rect{0, 94, 320, 50}));
    EXPECT_EQ(root->convertRectTo(Rect{0, 94, 320, 50}, table.get()), (Rect{0, 150, 320, 50}));
    auto label = cell->textLabel();
    // The label starts at the top of the content view, so its origin also lands at 94 in root.
    EXPECT_EQ(label->convertPointTo({0, 0}, root.get()).y, 94);
}

TEST_F(TableViewTest, DescribeListsTheRowsInView) {
    data->sizes = {10};
    // At offset 30 the view spans 30 to 230, so rows 0 to 4 are in view and row 5, starting at
    // 250, is not.
    table->setContentOffset({0, 30});
    table->layoutIfNeeded();  // what the window's layout pass does
    std::string tree = kit::describe(*table);
    EXPECT_NE(tree.find("TableView (0,64,320,200) rows=10 offset=(0,30)\n"), std::string::npos)
        << tree;
    // Each nesting level indents two spaces: the cell, its content view, then the label, inset 15
    // on each side, since 15 + 290 + 15 = 320.
    EXPECT_NE(tree.find("  TableViewCell (0,0,320,50) reuse=\"row\"\n"
                        "    View (0,0,320,50)\n"
                        "      Label (15,0,290,50) text=\"0.0\"\n"
                        "  TableViewCell (0,50,320,50) reuse=\"row\"\n"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("text=\"0.4\""), std::string::npos) << tree;
    EXPECT_EQ(tree.find("text=\"0.5\""), std::string::npos) << tree;
}

TEST_F(TableViewTest, ReloadRowsAsksAgainForThoseRowsOnly) {
    // Asking for the visible rows loads the first cells, so clearing asked afterwards leaves only
    // what reloadRows requests.
    table->indexPathsForVisibleRows();
    data->asked.clear();
    data->heights[{0, 1}] = 80;
    table->reloadRows({{0, 1}, {0, 50}});  // row 50 is out of view: nothing to ask
    EXPECT_EQ(data->asked, (std::vector<IndexPath>{{0, 1}}));
    // Row 1 is now 80 high, so row 2 starts at 50 + 80 = 130 and the content is 99 × 50 + 80 =
    // 5030.
    EXPECT_EQ(table->rectForRow({0, 2}), (Rect{0, 130, 320, 50}));
    EXPECT_EQ(table->cellForRow({0, 2})->frame(), (Rect{0, 130, 320, 50}));
    EXPECT_EQ(table->contentSize().height, 5030);

    // Another data source replaces every row in view, and the selection with them.
    struct Other : Rows {
        // Builds on the Rows cell and overwrites its text, so the test can tell these cells from
        // the old source's.
        std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override {
            auto cell = Rows::cellForRow(t, ip);
            cell->textLabel()->setText("other " + name(ip));
            return cell;
        }
    };
    auto other = std::make_shared<Other>();
    other->sizes = {2};
    table->selectRow({0, 0}, false);
    // Swapping the data source reloads at once: the visible cells and the selection are replaced
    // without a reloadData call.
    table->setDataSource(other);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    ASSERT_EQ(table->visibleCells().size(), 2u);
    EXPECT_EQ(table->visibleCells()[0]->textLabel()->text(), "other 0.0");
    EXPECT_FALSE(table->visibleCells()[0]->isSelected());
    EXPECT_EQ(table->contentSize().height, 130);  // the delegate still makes row 1 80 high
}

TEST_F(TableViewTest, AutomaticHeightsComeFromCellsAsTheyShow) {
    struct TallCell : TableViewCell {
        double height = 0;
        // The measured height comes from sizeThatFits, which keeps the offered width and returns
        // the height the data source set.
        kit::Size sizeThatFits(kit::Size size) const override { return {size.width, height}; }
    };
    struct Tall : Rows {
        std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& ip) override {
            auto cell = std::static_pointer_cast<TallCell>(table.dequeueReusableCell("tall"));
            // Heights cycle through 60, 70 and 80 by row mod 3, so row 4 is 70 and row 5 is 80.
            cell->height = 60 + 10 * static_cast<double>(ip.row % 3);
            return cell;
        }
    };
    auto tall = std::make_shared<Tall>();
    tall->sizes = {20};
    // Tall dequeues tall, and the static cast relies on this builder making a TallCell.
    table->registerCell("tall", [] { return std::make_shared<TallCell>(); });
    table->setDataSource(tall);
    // Automatic heights measure each cell as it is shown; until then a row counts as 64 points
    // high.
    table->setRowHeight(TableView::automaticDimension);
    table->setEstimatedRowHeight(64);
    // At the estimate rows 0..3 are in view; measured as 60, 70, 80 and 60 they push row 3 out,
    // and it keeps its measure. The rest keep the estimate until they show.
    EXPECT_EQ(table->indexPathsForVisibleRows(), rows(0, 0, 2));
    EXPECT_EQ(table->rectForRow({0, 2}), (Rect{0, 130, 320, 80}));
    EXPECT_EQ(table->rectForRow({0, 3}), (Rect{0, 210, 320, 60}));
    EXPECT_EQ(table->rectForRow({0, 4}), (Rect{0, 270, 320, 64}));
    // The 270 points for rows 0 to 3 as measured, plus 16 rows at 64 each.
    EXPECT_EQ(table->contentSize().height, 270 + 16 * 64);
    // At 250 the view spans 250 to 450, so rows 4 and 5 are shown and measured: row 4 becomes 270
    // to 340 and row 5 340 to 420.
    table->setContentOffset({0, 250});
    EXPECT_EQ(table->rectForRow({0, 4}), (Rect{0, 270, 320, 70}));
    EXPECT_EQ(table->cellForRow({0, 5})->frame(), (Rect{0, 340, 320, 80}));
}

TEST_F(TableViewTest, NibAndMissingBuildersAndMissingCells) {
    int awoken = 0;
    struct NibCell : TableViewCell {
        int* awoken = nullptr;
        void awakeFromNib() override { ++*awoken; }
    };
    // The builder hands the cell the address of the local counter before the nib wakes it.
    kit::Nib::define("RowCell", [&](const kit::Nib::Owner&) {
        auto cell = std::make_shared<NibCell>();
        cell->awoken = &awoken;
        return std::vector<std::shared_ptr<kit::View>>{cell};
    });
    // Registering a nib makes dequeue build the cell from that nib, set its reuse identifier and
    // wake it once.
    table->registerCellNib("nib", "RowCell");
    auto cell = table->dequeueReusableCell("nib");
    ASSERT_NE(std::dynamic_pointer_cast<NibCell>(cell), nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "nib");
    EXPECT_EQ(awoken, 1);
    // An identifier with nothing registered gives null rather than a cell.
    EXPECT_EQ(table->dequeueReusableCell("unknown"), nullptr);

    struct NoCells : Rows {
        std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) override {
            return nullptr;
        }
    };
    auto broken = std::make_shared<NoCells>();
    table->setDataSource(broken);
    // A data source that returns no cell makes reloadData throw std::logic_error.
    EXPECT_THROW(table->reloadData(), std::logic_error);
}

TEST_F(TableViewTest, DragReportsVelocityAndDeceleratesToTheTarget) {
    // Logs each delegate call in order. retarget, when set, overwrites the deceleration target the
    // table proposes.
    struct Recorder : kit::TableViewDelegate {
        std::vector<std::string> log;
        std::optional<double> retarget;
        void didScroll(kit::ScrollView& s) override {
            log.push_back("scroll " + std::to_string(static_cast<int>(s.contentOffset().y)));
        }
        void willBeginDragging(kit::ScrollView&) override { log.push_back("begin"); }
        void willEndDragging(kit::ScrollView&, Point velocity, Point& target) override {
            log.push_back("will end v=" + std::to_string(static_cast<int>(velocity.y)) +
                          " target=" + std::to_string(std::lround(target.y)));
            if (retarget) target.y = *retarget;
        }
        void didEndDragging(kit::ScrollView&, bool decelerate) override {
            log.push_back(decelerate ? "end decelerating" : "end");
        }
        void didEndDecelerating(kit::ScrollView&) override { log.push_back("stopped"); }
    };
    using Log = std::vector<std::string>;
    struct Case {
        const char* name;
        double from, to, velocity;
        std::optional<double> retarget;
        bool withVelocity;
        Log want;
    };
    // 100 rows of 50 in a 200-point view: offsets rest between 0 and 4800.
    const Case cases[] = {
        {"fling up carries on, held at the end",
         0,
         4000,
         2,
         std::nullopt,
         true,
         {"begin", "scroll 4000", "will end v=2 target=4800", "end decelerating", "scroll 4800",
          "stopped"}},
        {"fling down",
         1000,
         900,
         -1,
         std::nullopt,
         true,
         {"begin", "scroll 900", "will end v=-1 target=401", "end decelerating", "scroll 401",
          "stopped"}},
        {"let go at rest",
         0,
         300,
         0,
         std::nullopt,
         true,
         {"begin", "scroll 300", "will end v=0 target=300", "end"}},
        {"let go past the top bounces back",
         0,
         -70,
         0,
         std::nullopt,
         true,
         {"begin", "scroll -70", "will end v=0 target=0", "end decelerating", "scroll 0",
          "stopped"}},
        {"the delegate moves the target",
         0,
         300,
         3,
         120,
         true,
         {"begin", "scroll 300", "will end v=3 target=1797", "end decelerating", "scroll 120",
          "stopped"}},
        {"a plain drag stays where the finger left it",
         0,
         -70,
         0,
         std::nullopt,
         false,
         {"begin", "scroll -70", "will end v=0 target=-70", "end"}},
    };
    // The proposed targets fit the let-go offset plus about 499 points per unit of velocity: 900 -
    // 499 = 401, 300 + 3 × 499 = 1797, and 4000 + 2 × 499 = 4998, held at 4800. At zero velocity
    // the table decelerates only to bounce back inside 0..4800. A drag with no velocity given
    // proposes where it was let go and ends there, even at -70.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_shared<Recorder>();
        table->setContentOffset({0, c.from});
        // The recorder is set after moving to the start offset, so that move is not logged, and a
        // new recorder per case starts with an empty log.
        table->setDelegate(recorder);
        recorder->retarget = c.retarget;
        if (c.withVelocity) {
            EXPECT_TRUE(table->drag({0, c.to}, {0, c.velocity}));
        } else {
            EXPECT_TRUE(table->drag({0, c.to}));
        }
        EXPECT_EQ(recorder->log, c.want);
        // Every drag ends with the table no longer dragging, whether or not it decelerated.
        EXPECT_FALSE(table->isDragging());
    }
}

TEST_F(TableViewTest, TableScreensShowStaticCellsAndClearTheSelectionOnAppearing) {
    struct Settings : kit::TableViewController {
        // The grouped style is chosen here, and the override below logs the taps the controller is
        // told about.
        Settings() : TableViewController(kit::TableViewStyle::grouped) {}
        std::vector<std::string> log;
        void didSelectRow(TableView&, const IndexPath& ip) override {
            log.push_back("select " + Rows::name(ip));
        }
    };
    auto screen = std::make_shared<Settings>();
    auto cache = std::make_shared<TableViewCell>(Rect{0, 0, 375, 60}, "");
    auto about = std::make_shared<TableViewCell>(Rect{0, 0, 375, 44}, "");
    // One static cell in each of two sections; the rows take their heights and widths from the
    // cells' own frames, 60 and 44 high and 375 wide.
    screen->setStaticCells({{cache}, {about}});
    auto list = screen->tableView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->style(), kit::TableViewStyle::grouped);
    // Grouped: each section has its header and footer gaps around the cells' own heights.
    EXPECT_EQ(list->rectForRow({0, 0}), (Rect{0, 18, 375, 60}));
    // Section 0 starts at 18 and its 60-point row ends at 78; section 1's row starts 36 points
    // further down, at 114.
    EXPECT_EQ(list->rectForRow({1, 0}), (Rect{0, 114, 375, 44}));
    EXPECT_EQ(list->cellForRow({1, 0}), about);

    root->addSubview(list);
    // The tap is reported to the controller's didSelectRow.
    list->tapRow({1, 0});
    EXPECT_EQ(screen->log, (std::vector<std::string>{"select 1.0"}));
    list->setContentOffset({0, 300});
    list->setContentOffset({0, 0});
    EXPECT_EQ(list->cellForRow({1, 0}), about);  // static cells are never swapped
    EXPECT_TRUE(about->isSelected());
    // Beginning an appearance transition clears the table's selection and unselects the cell.
    screen->beginAppearanceTransition(true, false);
    EXPECT_EQ(list->indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(about->isSelected());
}

}  // namespace
