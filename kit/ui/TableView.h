#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/TouchInjector.h"

namespace kit {

enum class TableViewStyle {
    plain,   // section headers only where a section has a title, a view or a height
    grouped  // every section has its header and footer gaps
};
enum class TableViewCellSeparatorStyle { none, singleLine };
enum class TableViewScrollPosition { none, top, middle, bottom };

// Rows in sections, laid out top to bottom below an optional table header view. Only rows in
// view have cells: a cell that leaves the view goes to a pool by its reuse identifier, and
// dequeueReusableCell hands it out again (after prepareForReuse) before a new one is built. The
// data is read on the first layout or query after the data source is set, and again on
// reloadData. The delegate is the scroll view's delegate (a TableViewDelegate answers the table's
// questions too).
class TableView : public ScrollView {
public:
    static constexpr double automaticDimension = -1;
    static constexpr double defaultRowHeight = 44;
    static constexpr double defaultSectionHeaderHeight = 28;
    static constexpr double defaultSectionFooterHeight = 28;
    using CellBuilder = std::function<std::shared_ptr<TableViewCell>()>;

    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::plain);

    KIT_TYPE_NAME(TableView)
    void describeDetails(std::vector<std::string>& out) const override;

    TableViewStyle style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> tableDelegate() const;

    // Heights: a fixed row height, or automaticDimension to size each row from its cell
    // (sizeThatFits at the table's width) once shown, estimatedRowHeight until then.
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);

    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { separatorStyle_ = style; }
    std::optional<Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color) { separatorColor_ = std::move(color); }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets insets) { separatorInset_ = insets; }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

    // Above the first section and below the last, at the table's width and their own height.
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);

    // Cells made for an identifier when its pool is empty. Registering again replaces.
    void registerCell(const std::string& identifier, CellBuilder builder);
    template <class Cell>
    void registerCellClass(const std::string& identifier) {
        registerCell(identifier, [] { return std::make_shared<Cell>(); });
    }
    // The nib's first top-level view, which must be a cell (awakeFromNib has run).
    void registerCellNib(const std::string& identifier, const std::string& nibName);
    // A pooled cell (prepared for reuse) or a new one from the builder; nullptr when neither
    // exists.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    void reloadData();  // clears the selection
    // Asks again for these rows' cells (those in view) and every row's height.
    void reloadRows(const std::vector<IndexPath>& indexPaths);

    size_t numberOfSections();
    size_t numberOfRows(size_t section);  // 0 for a section that does not exist

    // In the table's content coordinates; a null rectangle for a row that does not exist.
    Rect rectForRow(const IndexPath& indexPath);
    Rect rectForSection(size_t section);
    Rect rectForHeaderInSection(size_t section);
    Rect rectForFooterInSection(size_t section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);

    // Rows in view, in order. cellForRow is nullptr for a row out of view.
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    std::shared_ptr<View> headerViewForSection(size_t section);  // in view only

    // Selection of one row. selectRow and deselectRow tell the delegate nothing; a tap does.
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRow(const IndexPath& indexPath, bool animated,
                   TableViewScrollPosition position = TableViewScrollPosition::none);
    void deselectRow(const IndexPath& indexPath, bool animated);

    // none: scrolls only as far as needed to show the whole row.
    void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // Test driver: scrolls the row into view and taps the middle of its cell through the touch
    // injector, so a control or recogniser inside the cell takes the tap before the row does.
    TouchInjector::Result tapRow(const IndexPath& indexPath);

    void setFrame(Rect frame) override;
    void setBounds(Rect bounds) override;
    void layoutSubviews() override;

private:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        std::vector<double> declaredHeights;  // a height, or automaticDimension
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double footerHeight = 0;
        double bottom = 0;
    };

    void ensureLoaded();
    void discardShownViews();
    void readData();
    void readHeights();
    void computePositions();
    void tile();
    bool tileOnce();
    // By value: the arguments may live in the map of visible cells that this changes.
    void enqueue(IndexPath indexPath, std::shared_ptr<TableViewCell> cell);
    void placeCell(const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell);
    void tileSupplementary(std::map<size_t, std::shared_ptr<View>>& shown, bool headers,
                           Rect visible);
    void handleTap(Point point);
    bool isValid(const IndexPath& indexPath) const;
    double effectiveHeight(const IndexPath& indexPath, double declared) const;

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    double rowHeight_ = defaultRowHeight;
    double estimatedRowHeight_ = 0;
    double sectionHeaderHeight_ = defaultSectionHeaderHeight;
    double sectionFooterHeight_ = defaultSectionFooterHeight;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::singleLine;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    bool allowsSelection_ = true;
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;

    std::map<std::string, CellBuilder> builders_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::vector<Section> sections_;
    std::map<IndexPath, double> measuredHeights_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<size_t, std::shared_ptr<View>> visibleHeaders_;
    std::map<size_t, std::shared_ptr<View>> visibleFooters_;
    std::optional<IndexPath> selected_;
    bool needsReload_ = true;
    bool tiling_ = false;
};

}  // namespace kit
