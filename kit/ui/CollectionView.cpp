/*
 * Implements CollectionView. Data is read lazily into per-section item counts, and a vertical flow
 * layout turns those counts into header and item rects in content coordinates. tile keeps views
 * only for rects that meet the bounds and asks the data source for new ones. Views that leave go
 * into pool_ under a key made from their reuse identifier, and the dequeue methods hand them back
 * before building new ones. needsReload_ marks unread data: queries load first, while frame,
 * bounds and layout changes re-lay out and re-tile only once loaded.
 */
#include "kit/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

#include "kit/runtime/MainThread.h"
#include "kit/ui/GestureRecognizer.h"

namespace kit {

namespace {

// Cells and supplementary views share pool_; a cell key has a fixed prefix and a view key has its
// kind, each joined to the identifier by a newline.
std::string cellKey(const std::string& identifier) {
    return std::string("cell\n") + identifier;
}
std::string viewKey(const std::string& kind, const std::string& identifier) {
    return kind + "\n" + identifier;
}
// The comparisons are strict, so rects that only touch edges do not meet, and a zero-size rect
// meets nothing.
bool intersects(const Rect& a, const Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}
// Half-open: a point on the right or bottom edge lies outside, so two adjacent items never both
// claim it.
bool contains(const Rect& r, Point p) {
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

}  // namespace

CollectionView::CollectionView(Rect frame, CollectionViewFlowLayout layout)
    : ScrollView(frame), layout_(layout) {
    // As a table's rows: a control inside a cell acts before the walk up reaches this.
    auto tap = std::make_shared<TapGestureRecognizer>(
        [this](GestureRecognizer& r) { handleTap(r.locationIn(this)); });
    // Touches still reach the cell's own views while the recognizer handles the tap.
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

void CollectionView::describeDetails(std::vector<std::string>& out) const {
    // Runs only after loading, so describing the view never triggers a read from the data source.
    if (!needsReload_) {
        size_t items = 0;
        for (size_t c : counts_)
            items += c;
        out.push_back("sections=" + std::to_string(counts_.size()));
        out.push_back("items=" + std::to_string(items));
        if (!selected_.empty()) out.push_back("selected=" + std::to_string(selected_.size()));
    }
    ScrollView::describeDetails(out);
}

void CollectionView::setLayout(CollectionViewFlowLayout layout) {
    layout_ = layout;
    // Before the first load, the pending read lays out anyway.
    if (!needsReload_) {
        computeLayout();
        tile();
    }
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Shown views go to their pools, and the read waits for the next layout or query.
    discardShownViews();
    selected_.clear();
    needsReload_ = true;
    setNeedsLayout();
}

std::shared_ptr<CollectionViewDelegate> CollectionView::collectionDelegate() const {
    return std::dynamic_pointer_cast<CollectionViewDelegate>(delegate());
}

void CollectionView::registerCell(const std::string& identifier, CellBuilder builder) {
    cellBuilders_[identifier] = std::move(builder);
}

void CollectionView::registerSupplementaryView(const std::string& kind,
                                               const std::string& identifier, ViewBuilder builder) {
    viewBuilders_[viewKey(kind, identifier)] = std::move(builder);
}

std::shared_ptr<CollectionReusableView> CollectionView::takeFromPool(const std::string& key) {
    // Last in, first out; operator[] leaves an empty vector under a key seen for the first time.
    auto& pooled = pool_[key];
    if (pooled.empty()) return nullptr;
    auto view = pooled.back();
    pooled.pop_back();
    view->prepareForReuse();
    return view;
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, const IndexPath&) {
    // tile and discardShownViews pool cells from visible_ under cellKey keys, which this cast
    // counts on. A builder may return null. The identifier is set so that the cell can be pooled
    // later. The index path is not used.
    if (auto pooled = takeFromPool(cellKey(identifier)))
        return std::static_pointer_cast<CollectionViewCell>(pooled);
    auto it = cellBuilders_.find(identifier);
    if (it == cellBuilders_.end() || !it->second) return nullptr;
    auto cell = it->second();
    if (cell) cell->setReuseIdentifier(identifier);
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, const IndexPath&) {
    const std::string key = viewKey(kind, identifier);
    if (auto pooled = takeFromPool(key)) return pooled;
    auto it = viewBuilders_.find(key);
    if (it == viewBuilders_.end() || !it->second) return nullptr;
    auto view = it->second();
    if (view) {
        view->setReuseIdentifier(identifier);
        view->setAttached("kit.collection.kind", kind);
    }
    return view;
}

void CollectionView::discardShownViews() {
    for (auto& [ip, cell] : visible_) {
        cell->removeFromSuperview();
        // A view with no reuse identifier is dropped instead of pooled.
        if (!cell->reuseIdentifier().empty())
            pool_[cellKey(cell->reuseIdentifier())].push_back(cell);
    }
    visible_.clear();
    for (auto& [s, view] : visibleHeaders_) {
        view->removeFromSuperview();
        if (!view->reuseIdentifier().empty())
            pool_[viewKey(kCollectionElementKindSectionHeader, view->reuseIdentifier())].push_back(
                view);
    }
    visibleHeaders_.clear();
}

void CollectionView::ensureLoaded() {
    if (!needsReload_) return;
    // The flag is cleared before reading, so a data source or delegate that queries this view
    // during readData or tile returns straight from here instead of re-entering.
    needsReload_ = false;
    readData();
    tile();
}

void CollectionView::reloadData() {
    // Unlike setDataSource, this reads and tiles at once.
    KIT_ASSERT_MAIN_THREAD();
    discardShownViews();
    selected_.clear();
    needsReload_ = true;
    ensureLoaded();
}

void CollectionView::readData() {
    counts_.clear();
    auto ds = dataSource();
    // No data source, or one already freed, gives zero sections.
    const size_t sections = ds ? ds->numberOfSections(*this) : 0;
    for (size_t s = 0; s < sections; ++s)
        counts_.push_back(ds->numberOfItems(*this, s));
    computeLayout();
}

void CollectionView::computeLayout() {
    // Sections stack down a content area as wide as the bounds. Each section has an optional
    // full-width header, its top inset, rows of items that wrap before passing the right inset,
    // and its bottom inset. Delegate answers override the layout's values per section and per
    // item.
    sections_.assign(counts_.size(), {});
    auto d = collectionDelegate();
    const double width = bounds().width();
    double y = 0;
    for (size_t s = 0; s < counts_.size(); ++s) {
        Section& section = sections_[s];
        Size header = d ? d->referenceSizeForHeader(*this, s).value_or(layout_.headerReferenceSize)
                        : layout_.headerReferenceSize;
        // A header height of zero or less gives no header rect, so frameForHeader returns nullopt
        // for that section.
        if (header.height > 0) {
            section.header = Rect{{0, y}, {width, header.height}};
            y += header.height;
        }
        EdgeInsets inset =
            d ? d->insetForSection(*this, s).value_or(layout_.sectionInset) : layout_.sectionInset;
        y += inset.top;
        const double available = width - inset.left - inset.right;
        double x = inset.left;
        double rowHeight = 0;
        // Full rows spread their spare room between their items; the last row keeps the gap
        // of the full rows above it (the minimum when it is the only row).
        double gap = layout_.minimumInteritemSpacing;
        std::vector<size_t> row;  // items of the row being filled
        // Items share the row's top y, and the row's height is its tallest item. Worked row:
        // available 100, items 30 wide, interitem spacing 10. Item 0 ends at 40, item 1 at 80, and
        // item 2 would end at 110 > 100, so it wraps. The full row [0,1] has 40 spare, so gap is
        // 40 and the items start at 0 and 70. Item 2's last row reuses that 40 gap.
        auto placeRow = [&](bool full) {
            double used = 0;
            for (size_t i : row)
                used += section.items[i].size.width;
            if (full && row.size() > 1)
                gap = (available - used) / static_cast<double>(row.size() - 1);
            double cx = inset.left;
            for (size_t i : row) {
                section.items[i].origin = {cx, y};
                cx += section.items[i].size.width + gap;
            }
            y += rowHeight;
            row.clear();
            rowHeight = 0;
            x = inset.left;
        };
        section.items.resize(counts_[s]);
        for (size_t i = 0; i < counts_[s]; ++i) {
            Size size =
                d ? d->sizeForItem(*this, {s, i}).value_or(layout_.itemSize) : layout_.itemSize;
            section.items[i].size = size;
            // The tolerance keeps an item that exactly reaches the right inset on its row despite
            // rounding. The first item of a row is placed even when it is wider than the available
            // width.
            if (!row.empty() && x + size.width > inset.left + available + 1e-9) {
                placeRow(true);
                // Line spacing goes between rows only, not after the last one.
                y += layout_.minimumLineSpacing;
            }
            row.push_back(i);
            x += size.width + layout_.minimumInteritemSpacing;
            rowHeight = std::max(rowHeight, size.height);
        }
        if (!row.empty()) placeRow(false);
        y += inset.bottom;
    }
    // The width is the bounds width, which is why setFrame and setBounds re-lay out only when the
    // width changes.
    setContentSize({width, y});
}

bool CollectionView::isValid(const IndexPath& ip) const {
    return ip.section < counts_.size() && ip.row < counts_[ip.section];
}

size_t CollectionView::numberOfSections() {
    ensureLoaded();
    return counts_.size();
}

size_t CollectionView::numberOfItems(size_t section) {
    ensureLoaded();
    return section < counts_.size() ? counts_[section] : 0;
}

std::optional<Rect> CollectionView::frameForItem(const IndexPath& ip) {
    ensureLoaded();
    if (!isValid(ip)) return std::nullopt;
    return sections_[ip.section].items[ip.row];
}

std::optional<Rect> CollectionView::frameForHeader(size_t section) {
    ensureLoaded();
    if (section >= sections_.size()) return std::nullopt;
    return sections_[section].header;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    ensureLoaded();
    // A linear scan over every item; the first rect that contains the point wins.
    for (size_t s = 0; s < sections_.size(); ++s)
        for (size_t i = 0; i < sections_[s].items.size(); ++i)
            if (contains(sections_[s].items[i], point)) return IndexPath{s, i};
    return std::nullopt;
}

void CollectionView::tile() {
    // Guards against re-entry while data-source calls and subview changes run; keep holds a
    // reference so that the view outlives them.
    if (tiling_) return;
    tiling_ = true;
    auto keep = weak_from_this().lock();
    auto ds = dataSource();
    // Bounds are compared with item rects in content coordinates, so scrolling changes which items
    // count as in view.
    const Rect visible = bounds();
    // Views that left the view go to their pools first, so the newcomers can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!isValid(it->first) ||
            !intersects(sections_[it->first.section].items[it->first.row], visible)) {
            it->second->removeFromSuperview();
            pool_[cellKey(it->second->reuseIdentifier())].push_back(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = visibleHeaders_.begin(); it != visibleHeaders_.end();) {
        const bool keepIt = it->first < sections_.size() && sections_[it->first].header &&
                            intersects(*sections_[it->first].header, visible);
        if (!keepIt) {
            it->second->removeFromSuperview();
            pool_[viewKey(kCollectionElementKindSectionHeader, it->second->reuseIdentifier())]
                .push_back(it->second);
            it = visibleHeaders_.erase(it);
        } else {
            ++it;
        }
    }
    // Without a data source, views still leave, but none are built.
    if (ds) {
        for (size_t s = 0; s < sections_.size(); ++s) {
            const auto& header = sections_[s].header;
            if (header && intersects(*header, visible) && !visibleHeaders_.count(s)) {
                auto view = ds->viewForSupplementaryElement(
                    *this, kCollectionElementKindSectionHeader, {s, 0});
                if (view) {
                    view->setFrame(*header);
                    addSubview(view);
                    visibleHeaders_[s] = view;
                }
            }
            for (size_t i = 0; i < sections_[s].items.size(); ++i) {
                const IndexPath ip{s, i};
                if (visible_.count(ip) || !intersects(sections_[s].items[i], visible)) continue;
                auto cell = ds->cellForItem(*this, ip);
                if (!cell) continue;
                cell->setFrame(sections_[s].items[i]);
                cell->setSelected(isSelected(ip));
                // Inserted at index 0 so that cells sit beneath headers, which addSubview puts on
                // top.
                insertSubview(cell, 0);
                visible_[ip] = cell;
            }
        }
    }
    tiling_ = false;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& ip) {
    ensureLoaded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [ip, cell] : visible_)
        out.push_back(cell);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    ensureLoaded();
    std::vector<IndexPath> out;
    for (auto& [ip, cell] : visible_)
        out.push_back(ip);
    return out;
}

std::shared_ptr<CollectionReusableView> CollectionView::headerForSection(size_t section) {
    ensureLoaded();
    auto it = visibleHeaders_.find(section);
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

bool CollectionView::isSelected(const IndexPath& ip) const {
    return std::find(selected_.begin(), selected_.end(), ip) != selected_.end();
}

void CollectionView::selectItem(const IndexPath& ip, bool, bool scrollToIt) {
    ensureLoaded();
    if (!isValid(ip)) return;
    if (!multiple_) {
        // Iterates a copy because deselectItem erases from selected_.
        for (const auto& other : std::vector(selected_))
            if (other != ip) deselectItem(other, false);
    }
    // An already selected item is not added twice; the animated flag is ignored.
    if (!isSelected(ip)) selected_.push_back(ip);
    if (auto cell = cellForItem(ip)) cell->setSelected(true);
    if (scrollToIt) scrollToItem(ip);
}

void CollectionView::deselectItem(const IndexPath& ip, bool) {
    // Needs no load and no valid path; it removes every equal entry and clears the flag of a shown
    // cell.
    std::erase(selected_, ip);
    if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(false);
}

void CollectionView::scrollToItem(const IndexPath& ip) {
    auto frame = frameForItem(ip);
    if (!frame) return;
    Point offset = contentOffset();
    const double h = bounds().height();
    // Moves only vertically, and only as far as needed. With offset 0, height 200 and an item at y
    // 250 with height 50, offset.y becomes 100. An item above the top has its top aligned instead.
    if (frame->origin.y < offset.y)
        offset.y = frame->origin.y;
    else if (frame->origin.y + frame->size.height > offset.y + h)
        offset.y = frame->origin.y + frame->size.height - h;
    setContentOffset(offset);
}

TouchInjector::Result CollectionView::tapItem(const IndexPath& ip) {
    ensureLoaded();
    if (!isValid(ip)) return {};
    // Scrolling first lets the item come into view. cellForItem builds nothing, so an item that
    // still has no cell gives an empty result.
    scrollToItem(ip);
    auto cell = cellForItem(ip);
    if (!cell) return {};
    return TouchInjector::tap(*cell);
}

void CollectionView::handleTap(Point point) {
    auto ip = indexPathForItemAtPoint(point);
    if (!ip) return;
    // Keeps this view alive while the delegate callbacks run.
    auto keep = weak_from_this().lock();
    auto d = collectionDelegate();
    // With multiple selection, a tap on a selected item deselects it without asking
    // shouldSelectItem.
    if (multiple_ && isSelected(*ip)) {
        deselectItem(*ip, false);
        if (d) d->didDeselectItem(*this, *ip);
        return;
    }
    if (d && !d->shouldSelectItem(*this, *ip)) return;
    if (!multiple_) {
        // Unlike selectItem, this deselection reports each item to the delegate before the new
        // item is selected.
        for (const auto& other : std::vector(selected_)) {
            if (other == *ip) continue;
            deselectItem(other, false);
            if (d) d->didDeselectItem(*this, other);
        }
    }
    selectItem(*ip, false);
    if (d) d->didSelectItem(*this, *ip);
}

void CollectionView::setFrame(Rect frame) {
    const double oldWidth = bounds().width();
    ScrollView::setFrame(frame);
    if (!needsReload_) {
        // A new width means new rows; any frame change may also change what is in view, so tile
        // runs either way.
        if (bounds().width() != oldWidth) computeLayout();
        tile();
    }
}

void CollectionView::setBounds(Rect bounds) {
    const double oldWidth = this->bounds().width();
    ScrollView::setBounds(bounds);
    if (needsReload_) {
        // A bounds change before the first load loads now, but only once a data source exists.
        if (dataSource()) ensureLoaded();
        return;
    }
    if (this->bounds().width() != oldWidth) computeLayout();
    tile();
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // ensureLoaded tiles only when it actually reads; the tile here also runs when the data is
    // already loaded.
    ensureLoaded();
    tile();
}

}  // namespace kit
