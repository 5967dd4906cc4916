/*
 * Lays out sectioned rows inside a scroll view and keeps cells only for the rows in view. readData
 * asks the data source for section and row counts and titles, readHeights asks the delegate for
 * heights, computePositions turns those into row tops and the content size, and tile places,
 * recycles and measures cells for the current bounds. needsReload_ defers all of this until the
 * first query, layout or bounds change after the data source is set or reloadData is called. Each
 * geometry setter then reruns only the stages it affects. Cells leaving view go to pools by
 * identifier, which dequeueReusableCell drains first.
 */
#include "kit/ui/TableView.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include "kit/runtime/MainThread.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Nib.h"

namespace kit {

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    // Opaque like the platform's tables, so a table presented over another screen hides it.
    setBackgroundColor(style == TableViewStyle::grouped ? Color::fromHex(0xEFEFF4)
                                                        : Color::white());
    // Grouped tables use 18 for their header and footer gaps instead of the plain default of 28.
    if (style == TableViewStyle::grouped) {
        sectionHeaderHeight_ = 18;
        sectionFooterHeight_ = 18;
    }
    // Row taps arrive as a tap on the table that does not keep the touch from controls: a
    // button in a cell acts before the walk up from it ever reaches the table.
    auto tap = std::make_shared<TapGestureRecognizer>(
        [this](GestureRecognizer& r) { handleTap(r.locationIn(this)); });
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

void TableView::describeDetails(std::vector<std::string>& out) const {
    // Rows are counted only once loaded, so describing the table never triggers a read from the
    // data source.
    if (!needsReload_) {
        size_t rows = 0;
        for (const auto& s : sections_)
            rows += s.rowHeights.size();
        out.push_back("rows=" + std::to_string(rows));
    }
    ScrollView::describeDetails(out);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // The rows in view belong to the old data; none of them may show under the new.
    discardShownViews();
    // An index path from the old data means nothing in the new.
    selected_.reset();
    // Nothing is read here; the next layout, query or bounds change loads the new data.
    needsReload_ = true;
    setNeedsLayout();
}

std::shared_ptr<TableViewDelegate> TableView::tableDelegate() const {
    return std::dynamic_pointer_cast<TableViewDelegate>(delegate());
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    if (!needsReload_) {
        // Declared heights are copied into each section by readHeights, so a new row height needs
        // a fresh read before positions and tiles.
        readHeights();
        computePositions();
        tile();
    }
}

void TableView::setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = height;
    if (!needsReload_) {
        // The estimate enters only through effectiveHeight, so the declared heights need no
        // rereading.
        computePositions();
        tile();
    }
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    if (!needsReload_) {
        readHeights();
        computePositions();
        tile();
    }
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    if (!needsReload_) {
        readHeights();
        computePositions();
        tile();
    }
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    // Inserted as the first subview, so it lies below the cells and the section views.
    if (tableHeaderView_) insertSubview(tableHeaderView_, 0);
    if (!needsReload_) {
        // Its height moves every section down, so positions are recomputed.
        computePositions();
        tile();
    }
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    if (!needsReload_) {
        computePositions();
        tile();
    }
}

// Cells and reuse

void TableView::registerCell(const std::string& identifier, CellBuilder builder) {
    builders_[identifier] = std::move(builder);
}

void TableView::registerCellNib(const std::string& identifier, const std::string& nibName) {
    registerCell(identifier, [nibName]() -> std::shared_ptr<TableViewCell> {
        auto views = Nib::instantiate(nibName);
        // An empty nib, or a first view that is not a cell, yields nullptr, which
        // dequeueReusableCell then returns.
        if (views.empty()) return nullptr;
        return std::dynamic_pointer_cast<TableViewCell>(views.front());
    });
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    // operator[] creates an empty pool the first time an identifier is seen.
    auto& pooled = pool_[identifier];
    if (!pooled.empty()) {
        auto cell = pooled.back();
        pooled.pop_back();
        // A pooled cell comes back in the state it left in, so prepareForReuse runs here rather
        // than in enqueue.
        cell->prepareForReuse();
        return cell;
    }
    auto it = builders_.find(identifier);
    if (it == builders_.end() || !it->second) return nullptr;
    auto cell = it->second();
    // Only built cells are stamped, and enqueue pools each cell under this identifier.
    if (cell) cell->setReuseIdentifier(identifier);
    return cell;
}

void TableView::enqueue(IndexPath indexPath, std::shared_ptr<TableViewCell> cell) {
    // visible_ is updated before the delegate is told, so during the callback the row already
    // counts as out of view.
    visible_.erase(indexPath);
    if (auto d = tableDelegate()) d->didEndDisplayingCell(*this, *cell, indexPath);
    cell->removeFromSuperview();
    // A cell without an identifier can never be asked for again.
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

// Data and geometry

void TableView::ensureLoaded() {
    // Cleared before reading, because tile returns at once while needsReload_ is set.
    if (!needsReload_) return;
    needsReload_ = false;
    readData();
    tile();
}

void TableView::discardShownViews() {
    // Holds the table during delegate callbacks; when the table has no shared owner, keep is null
    // and holds nothing.
    auto keep = weak_from_this().lock();
    // Iterates over a copy, because enqueue erases from visible_.
    for (auto& [ip, cell] : std::map(visible_))
        enqueue(ip, cell);
    for (auto* shown : {&visibleHeaders_, &visibleFooters_}) {
        for (auto& [s, v] : *shown)
            v->removeFromSuperview();
        shown->clear();
    }
}

void TableView::reloadData() {
    KIT_ASSERT_MAIN_THREAD();
    // Shown cells go back to their pools before the data changes, so they can be dequeued for the
    // new rows.
    discardShownViews();
    selected_.reset();
    needsReload_ = true;
    ensureLoaded();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths) {
    ensureLoaded();
    for (const auto& ip : indexPaths) {
        // Dropping the measurement makes an automatic-height row be measured again.
        measuredHeights_.erase(ip);
        // Pooling the cell makes tile ask the data source again for this row.
        if (auto it = visible_.find(ip); it != visible_.end()) enqueue(ip, it->second);
    }
    // Heights are reread for every row, not only for those listed.
    readHeights();
    computePositions();
    tile();
}

void TableView::readData() {
    sections_.clear();
    measuredHeights_.clear();
    auto ds = dataSource();
    // A missing or expired data source leaves the table with no sections.
    size_t count = ds ? ds->numberOfSections(*this) : 0;
    for (size_t s = 0; s < count; ++s) {
        Section section;
        // Only the count matters here; readHeights fills in the values.
        section.declaredHeights.resize(ds->numberOfRows(*this, s));
        section.headerTitle = ds->titleForHeader(*this, s);
        section.footerTitle = ds->titleForFooter(*this, s);
        sections_.push_back(std::move(section));
    }
    readHeights();
    computePositions();
}

void TableView::readHeights() {
    auto d = tableDelegate();
    bool grouped = style_ == TableViewStyle::grouped;
    for (size_t s = 0; s < sections_.size(); ++s) {
        Section& section = sections_[s];
        std::optional<double> header = d ? d->heightForHeader(*this, s) : std::nullopt;
        section.headerHeight =
            header ? *header : (grouped || section.headerTitle ? sectionHeaderHeight_ : 0);
        std::optional<double> footer = d ? d->heightForFooter(*this, s) : std::nullopt;
        section.footerHeight =
            footer ? *footer : (grouped || section.footerTitle ? sectionFooterHeight_ : 0);
        for (size_t r = 0; r < section.declaredHeights.size(); ++r) {
            std::optional<double> h = d ? d->heightForRow(*this, {s, r}) : std::nullopt;
            // rowHeight_ may be automaticDimension (-1), which effectiveHeight resolves later.
            section.declaredHeights[r] = h ? *h : rowHeight_;
        }
    }
}

double TableView::effectiveHeight(const IndexPath& indexPath, double declared) const {
    // Any non-negative declared height is fixed; only automaticDimension falls through.
    if (declared >= 0) return declared;
    if (auto it = measuredHeights_.find(indexPath); it != measuredHeights_.end()) {
        return it->second;
    }
    // An unmeasured automatic row uses the estimate, or 44 when no positive estimate is set.
    return estimatedRowHeight_ > 0 ? estimatedRowHeight_ : defaultRowHeight;
}

void TableView::computePositions() {
    // Sections start below the table header view.
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    for (size_t s = 0; s < sections_.size(); ++s) {
        Section& section = sections_[s];
        section.top = y;
        y += section.headerHeight;
        section.rowTops.resize(section.declaredHeights.size());
        section.rowHeights.resize(section.declaredHeights.size());
        for (size_t r = 0; r < section.declaredHeights.size(); ++r) {
            section.rowTops[r] = y;
            // Example: a 100-high header view, then one section with a 28 header and rows of 44
            // and automatic (measured 60). The section top is 100, the row tops are 128 and 172,
            // and the bottom is 232 plus the footer.
            section.rowHeights[r] = effectiveHeight({s, r}, section.declaredHeights[r]);
            y += section.rowHeights[r];
        }
        y += section.footerHeight;
        section.bottom = y;
    }
    if (tableFooterView_) y += tableFooterView_->frame().height();
    // The content width always equals the bounds width.
    setContentSize({bounds().width(), y});
}

size_t TableView::numberOfSections() {
    ensureLoaded();
    return sections_.size();
}

size_t TableView::numberOfRows(size_t section) {
    ensureLoaded();
    return section < sections_.size() ? sections_[section].rowHeights.size() : 0;
}

bool TableView::isValid(const IndexPath& ip) const {
    // Does not load; its callers call ensureLoaded first.
    return ip.section < sections_.size() && ip.row < sections_[ip.section].rowHeights.size();
}

Rect TableView::rectForRow(const IndexPath& ip) {
    ensureLoaded();
    // An out-of-range row gives a null rectangle, which scrollToRow takes as a sign to do nothing.
    if (!isValid(ip)) return Rect::null();
    const Section& s = sections_[ip.section];
    return {0, s.rowTops[ip.row], bounds().width(), s.rowHeights[ip.row]};
}

Rect TableView::rectForSection(size_t section) {
    ensureLoaded();
    if (section >= sections_.size()) return Rect::null();
    const Section& s = sections_[section];
    return {0, s.top, bounds().width(), s.bottom - s.top};
}

Rect TableView::rectForHeaderInSection(size_t section) {
    ensureLoaded();
    if (section >= sections_.size()) return Rect::null();
    const Section& s = sections_[section];
    return {0, s.top, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooterInSection(size_t section) {
    ensureLoaded();
    if (section >= sections_.size()) return Rect::null();
    const Section& s = sections_[section];
    // The footer fills the end of its section, so it ends where the next section starts.
    return {0, s.bottom - s.footerHeight, bounds().width(), s.footerHeight};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureLoaded();
    // Points outside the table's width belong to no row.
    if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        if (p.y < section.top || p.y >= section.bottom) continue;
        // upper_bound finds the first row top past p.y, so the row before it is the candidate. For
        // example, with tops 28 and 72 and y = 50, it points at 72 and r is 0.
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), p.y);
        if (it == section.rowTops.begin()) return std::nullopt;  // in the header
        size_t r = static_cast<size_t>(it - section.rowTops.begin()) - 1;
        // Below the last row's bottom lies the footer.
        if (p.y >= section.rowTops[r] + section.rowHeights[r]) return std::nullopt;
        return IndexPath{s, r};
    }
    return std::nullopt;
}

// Visible rows

void TableView::tile() {
    // A pass can lead back into tile, for example through a delegate callback; the nested call
    // then returns at once.
    if (tiling_ || needsReload_) return;
    auto keep = weak_from_this().lock();
    tiling_ = true;
    // Eight passes bound the loop if measured heights keep changing.
    try {
        // Rows sized from their cells can move the rows after them: tile until nothing moves.
        for (int pass = 0; pass < 8 && tileOnce(); ++pass) {
        }
    } catch (...) {
        // The guard is cleared before rethrowing, for example the error for a missing cell, so
        // later tiles can still run.
        tiling_ = false;
        throw;
    }
    tiling_ = false;
}

bool TableView::tileOnce() {
    Rect visible = bounds();
    double width = visible.width();
    std::vector<IndexPath> wanted;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        // Skips sections that lie wholly above or below the bounds.
        if (section.bottom <= visible.minY() || section.top >= visible.maxY()) continue;
        // The first row whose bottom is below the top of the view (row bottoms only grow).
        size_t first = 0, end = section.rowTops.size();
        while (first < end) {
            size_t mid = (first + end) / 2;
            if (section.rowTops[mid] + section.rowHeights[mid] <= visible.minY()) {
                first = mid + 1;
            } else {
                end = mid;
            }
        }
        for (size_t r = first; r < section.rowTops.size() && section.rowTops[r] < visible.maxY();
             ++r) {
            // Rows of zero height get no cell.
            if (section.rowHeights[r] > 0) wanted.push_back({s, r});
        }
    }

    std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    // Iterates over a copy of visible_, because enqueue erases from it.
    for (auto& [ip, cell] : std::map(visible_)) {
        if (!wantedSet.count(ip)) enqueue(ip, cell);
    }

    bool moved = false;
    auto ds = dataSource();
    for (const auto& ip : wanted) {
        std::shared_ptr<TableViewCell> cell;
        if (auto it = visible_.find(ip); it != visible_.end()) {
            cell = it->second;
            // Rows above a kept cell may have moved, so its frame is set again without animation.
            View::performWithoutAnimation([&] { cell->setFrame(rectForRow(ip)); });
        } else {
            cell = ds ? ds->cellForRow(*this, ip) : nullptr;
            if (!cell) {
                std::ostringstream message;
                message << "TableView: the data source gave no cell for row " << ip;
                // The data source must give a cell for every row in view; the throw ends this
                // tile.
                throw std::logic_error(message.str());
            }
            placeCell(ip, cell);
        }
        // Only automaticDimension rows are measured, at the table's width with no height limit.
        if (sections_[ip.section].declaredHeights[ip.row] < 0) {
            double fitted = cell->sizeThatFits({width, 0}).height;
            // A change moves every row below, so the pass stops early and tile runs again. For
            // example, an estimate of 44 and a fitted height of 60 stores 60 and recomputes
            // positions; the next pass finds no change.
            if (fitted != sections_[ip.section].rowHeights[ip.row]) {
                measuredHeights_[ip] = fitted;
                moved = true;
            }
        }
    }
    if (moved) {
        computePositions();
        return true;
    }

    // Section views and the table's own header and footer views are placed only once the rows have
    // settled.
    tileSupplementary(visibleHeaders_, true, visible);
    tileSupplementary(visibleFooters_, false, visible);
    View::performWithoutAnimation([&] {
        if (tableHeaderView_) {
            tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});
        }
        if (tableFooterView_) {
            double h = tableFooterView_->frame().height();
            // The footer view is pinned to the end of the content size computed above.
            tableFooterView_->setFrame({0, contentSize().height - h, width, h});
        }
    });
    return false;
}

void TableView::placeCell(const IndexPath& ip, const std::shared_ptr<TableViewCell>& cell) {
    View::performWithoutAnimation([&] { cell->setFrame(rectForRow(ip)); });
    cell->contentView();
    // Applies the table's selection, so a reused cell shows the current state.
    cell->setSelected(selected_ == ip);
    // Keep the cells in row order among the subviews, so the tree reads top to bottom.
    auto after = visible_.upper_bound(ip);
    if (after != visible_.end()) {
        insertSubviewBelow(cell, after->second);
    } else if (!visible_.empty()) {
        insertSubviewAbove(cell, visible_.rbegin()->second);
    } else if (tableHeaderView_ && tableHeaderView_->superview().get() == this) {
        // When there are no other cells, the cell goes just above the header view, which is the
        // first subview.
        insertSubviewAbove(cell, tableHeaderView_);
    } else {
        insertSubview(cell, 0);
    }
    visible_[ip] = cell;
    // Lays the cell out before the delegate sees it and before tileOnce measures it.
    cell->layoutIfNeeded();
    if (auto d = tableDelegate()) d->willDisplayCell(*this, *cell, ip);
}

void TableView::tileSupplementary(std::map<size_t, std::shared_ptr<View>>& shown, bool headers,
                                  Rect visible) {
    auto ds = dataSource();
    auto d = tableDelegate();
    for (size_t s = 0; s < sections_.size(); ++s) {
        Rect r = headers ? rectForHeaderInSection(s) : rectForFooterInSection(s);
        // Gaps of zero height, such as a plain section without a title, get no view.
        bool inView = r.height() > 0 && r.intersects(visible);
        auto it = shown.find(s);
        if (!inView) {
            if (it != shown.end()) {
                it->second->removeFromSuperview();
                shown.erase(it);
            }
            continue;
        }
        std::shared_ptr<View> view;
        if (it != shown.end()) {
            view = it->second;
        } else {
            view =
                d ? (headers ? d->viewForHeader(*this, s) : d->viewForFooter(*this, s)) : nullptr;
            const auto& title = headers ? sections_[s].headerTitle : sections_[s].footerTitle;
            // Without a view from the delegate, a title becomes a plain label.
            if (!view && title) {
                auto label = std::make_shared<Label>();
                label->setText(title);
                view = label;
            }
            // With neither a view nor a title, the gap stays empty and nothing is recorded.
            if (!view) continue;
            addSubview(view);
            shown[s] = view;
        }
        View::performWithoutAnimation([&] { view->setFrame(r); });
    }
    // Drops the views of sections that no longer exist after a reload.
    for (auto it = shown.begin(); it != shown.end();) {
        if (it->first >= sections_.size()) {
            it->second->removeFromSuperview();
            it = shown.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& ip) {
    ensureLoaded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [ip, cell] : visible_)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<IndexPath> paths;
    for (auto& [ip, cell] : visible_)
        paths.push_back(ip);
    return paths;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    ensureLoaded();
    for (auto& [ip, c] : visible_) {
        // Matches by identity, so only a cell now in view is found.
        if (c.get() == &cell) return ip;
    }
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(size_t section) {
    ensureLoaded();
    auto it = visibleHeaders_.find(section);
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

// Selection and scrolling

void TableView::selectRow(const IndexPath& ip, bool animated, TableViewScrollPosition position) {
    ensureLoaded();
    if (!isValid(ip)) return;
    // The old row's cell is unselected, but the delegate is not told.
    if (selected_ && *selected_ != ip) {
        if (auto cell = cellForRow(*selected_)) cell->setSelected(false, animated);
    }
    selected_ = ip;
    if (auto cell = cellForRow(ip)) cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::none) scrollToRow(ip, position, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool animated) {
    // Only the selected row can be deselected; any other path is ignored.
    if (selected_ != ip) return;
    selected_.reset();
    if (auto cell = cellForRow(ip)) cell->setSelected(false, animated);
}

void TableView::scrollToRow(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    Rect r = rectForRow(ip);
    if (r.isNull()) return;
    EdgeInsets inset = contentInset();
    double height = bounds().height();
    // top is the offset that puts the row just below the top inset; bottom is the offset that
    // lines the row's bottom up with the bottom inset.
    double top = r.minY() - inset.top;
    double bottom = r.maxY() - (height - inset.bottom);
    double y = contentOffset().y;
    switch (position) {
        case TableViewScrollPosition::top:
            y = top;
            break;
        case TableViewScrollPosition::middle:
            // Example: a height of 500, no insets and a row from 1000 to 1044 give 1022 - 250 =
            // 772.
            y = r.midY() - (inset.top + (height - inset.top - inset.bottom) / 2);
            break;
        case TableViewScrollPosition::bottom:
            y = bottom;
            break;
        case TableViewScrollPosition::none:
            // With none, the offset stays as it is when the whole row is already shown.
            if (r.minY() < y + inset.top) {
                y = top;
            } else if (r.maxY() > y + height - inset.bottom) {
                y = bottom;
            }
            break;
    }
    // Clamped, so a row near either end scrolls only as far as the content allows.
    y = std::clamp(y, minContentOffset().y, maxContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

TouchInjector::Result TableView::tapRow(const IndexPath& ip) {
    ensureLoaded();
    if (!isValid(ip)) return {};
    // Scrolls without animation, so the cell exists and is in place before the tap.
    scrollToRow(ip, TableViewScrollPosition::none, false);
    auto cell = cellForRow(ip);
    if (!cell) return {};
    return TouchInjector::tap(*cell);
}

void TableView::handleTap(Point point) {
    // While selection is off, tapping a row does nothing.
    if (!allowsSelection_) return;
    auto ip = indexPathForRowAtPoint(point);
    if (!ip) return;
    // Keeps the table alive through delegate callbacks that might release it.
    auto keep = weak_from_this().lock();
    auto d = tableDelegate();
    if (selected_ && *selected_ != *ip) {
        IndexPath previous = *selected_;
        // The delegate hears of the deselection before the new selection.
        deselectRow(previous, false);
        if (d) d->didDeselectRow(*this, previous);
    }
    selectRow(*ip, false);
    if (d) d->didSelectRow(*this, *ip);
}

// Layout

void TableView::setFrame(Rect frame) {
    double oldWidth = bounds().width();
    ScrollView::setFrame(frame);
    // Measured heights depend on the width, so a change of width drops them.
    if (bounds().width() != oldWidth) measuredHeights_.clear();
    if (!needsReload_) {
        computePositions();
        tile();
    }
}

void TableView::setBounds(Rect bounds) {
    double oldWidth = this->bounds().width();
    ScrollView::setBounds(bounds);
    if (needsReload_) {
        // Scrolling needs the rows (and the content size that bounds it) before any layout.
        if (dataSource()) ensureLoaded();
        return;
    }
    if (this->bounds().width() != oldWidth) {
        measuredHeights_.clear();
        // Scrolling alone keeps the positions and only retiles.
        computePositions();
    }
    tile();
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // The first layout after a data source is set loads the data here.
    ensureLoaded();
    tile();
}

}  // namespace kit
