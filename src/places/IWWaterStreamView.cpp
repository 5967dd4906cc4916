/*
 * Lays out a waterfall. reloadData asks the data source for the element count, column count and
 * heights, puts each element under the currently shortest column, stores every rectangle and sizes
 * the content, with the header above and the footer below. relayoutSubViews runs after each reload
 * and scroll: it pools cells that left the visible rectangle by reuse identifier, then asks the
 * source for cells of elements that newly show, searching a window of indices around the cells
 * still on screen. Taps are reported to the delegate.
 */
#include "places/IWWaterStreamView.h"

#include <algorithm>
#include <cmath>

#include "kit/base/WhileAlive.h"
#include "kit/ui/GestureRecognizer.h"

namespace {

// A non-finite or non-positive answered height becomes 0, so a bad answer makes an empty slot
// rather than breaking the column sums.
double sane(double height) {
    return std::isfinite(height) && height > 0 ? height : 0;
}

}  // namespace

std::shared_ptr<IWWaterStreamView> IWWaterStreamView::make() {
    auto view = std::make_shared<IWWaterStreamView>();
    view->wire();
    return view;
}

IWWaterStreamView::IWWaterStreamView() : scrollView_(std::make_shared<kit::ScrollView>()) {
    scrollView_->setBounces(true);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setContentOffset({0, 0});
    addSubview(scrollView_);
}

void IWWaterStreamView::wire() {
    // Needs a shared owner, which is why make() calls this after construction rather than the
    // constructor doing it.
    auto self = std::static_pointer_cast<IWWaterStreamView>(shared_from_this());
    scrollView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
    auto tap = std::make_shared<kit::TapGestureRecognizer>(
        kit::whileAlive(this, [](IWWaterStreamView& me, kit::GestureRecognizer& r) {
            // The point is taken in the scroll view, that is in content coordinates, the same
            // space as the element rectangles.
            me.selectCellAt(r.locationIn(me.scrollView_.get()));
        }));
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    scrollView_->addGestureRecognizer(tap);
}

void IWWaterStreamView::setColumnCount(uint64_t count) {
    if (count >= 1) columnCount_ = count;
}

void IWWaterStreamView::setStreamHeaderView(std::shared_ptr<kit::View> header) {
    if (header_ && header_ != header) header_->removeFromSuperview();
    header_ = std::move(header);
}

void IWWaterStreamView::setStreamFooterView(std::shared_ptr<kit::View> footer) {
    if (footer_ && footer_ != footer) footer_->removeFromSuperview();
    footer_ = std::move(footer);
}

size_t IWWaterStreamView::reusableCellCount(const std::string& identifier) const {
    auto it = reuse_.find(identifier);
    return it == reuse_.end() ? 0 : it->second.size();
}

void IWWaterStreamView::setFrame(kit::Rect frame) {
    kit::View::setFrame(frame);
    scrollView_->setFrame(bounds());
}

void IWWaterStreamView::layoutSubviews() {
    kit::View::layoutSubviews();
    scrollView_->setFrame(bounds());
}

void IWWaterStreamView::recycle(const std::shared_ptr<kit::TableViewCell>& cell) {
    cell->setSelected(false);
    reuse_[cell->reuseIdentifier()].push_back(cell);
    cell->removeFromSuperview();
}

std::shared_ptr<kit::TableViewCell> IWWaterStreamView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    auto it = reuse_.find(identifier);
    // Pools are last-in, first-out; an unknown identifier or an empty pool yields nullptr.
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    return cell;
}

void IWWaterStreamView::reloadData() {
    scrollView_->setFrame(bounds());
    // Every on-screen cell goes back to its pool before the source is asked again, so the source
    // can dequeue them.
    for (auto& [index, cell] : visible_)
        recycle(cell);
    visible_.clear();
    rects_.clear();
    columnOf_.clear();

    auto source = dataSource();
    elementCount_ =
        source ? std::max<int64_t>(0, source->numberOfElementsInWaterStreamView(*this)) : 0;
    // An empty reload leaves the content size, header and footer as they were.
    if (elementCount_ == 0) return;
    // A source answer of 1 or more replaces columnCount_ and stays after this reload; a missing or
    // smaller answer keeps the current count.
    if (auto waters = source->numberOfWatersInWaterStreamView(*this); waters && *waters >= 1)
        columnCount_ = static_cast<uint64_t>(*waters);

    const kit::Rect scrollFrame = scrollView_->frame();
    if (header_) {
        const double h = header_->frame().size.height;
        header_->setFrame({scrollFrame.origin.x, -h, scrollFrame.size.width, h});
        scrollView_->addSubview(header_);
    }

    // Columns share the width left after columns + 1 gutters: 320 wide, 2 columns and gutter 10
    // give (320 - 30) / 2 = 145, and the columns start at x 10 and 165.
    const auto columns = static_cast<size_t>(columnCount_);
    const double width =
        std::max(0.0, (bounds().size.width - static_cast<double>(columns + 1) * gutterWidth_) /
                          static_cast<double>(columns));
    // Heights are kept and compared in single precision, so equal-looking columns tie the
    // way they always have.
    std::vector<float> heights(columns, 0.0f);
    firstOfColumn_.assign(columns, -1);
    lastOfColumn_.assign(columns, -1);
    rects_.reserve(static_cast<size_t>(elementCount_));
    columnOf_.reserve(static_cast<size_t>(elementCount_));
    for (int64_t i = 0; i < elementCount_; ++i) {
        size_t c = 0;
        // The strict comparison sends ties to the lowest column: heights {150, 150} pick column 0,
        // and {200, 150} pick column 1.
        for (size_t k = 1; k < columns; ++k)
            if (heights[k] < heights[c]) c = k;
        double h = width;
        if (auto answered = source->waterStreamViewHeightForRowAtIndex(*this, i, width))
            h = sane(*answered);
        rects_.push_back({static_cast<double>(c) * (width + gutterWidth_) + gutterWidth_,
                          static_cast<double>(heights[c]), width, h});
        columnOf_.push_back(static_cast<uint32_t>(c));
        if (firstOfColumn_[c] < 0) firstOfColumn_[c] = i;
        lastOfColumn_[c] = i;
        heights[c] += static_cast<float>(h);
    }
    const double tallest = static_cast<double>(*std::max_element(heights.begin(), heights.end()));
    scrollView_->setContentSize({scrollView_->bounds().size.width, tallest});

    if (footer_) {
        const double h = footer_->frame().size.height;
        footer_->setFrame({scrollFrame.origin.x, tallest, scrollFrame.size.width, h});
        scrollView_->addSubview(footer_);
    }
    relayoutSubViews();
}

IWWaterStreamView::Range IWWaterStreamView::candidateWindow(const kit::Rect& shown) const {
    if (visible_.empty()) return {0, elementCount_};
    Range window{std::max<int64_t>(0, visible_.begin()->first - 5),
                 std::min<int64_t>(elementCount_, visible_.rbegin()->first + 5)};
    // Five back and four on is enough when the cells left on screen border the new position.
    // After a long jump that leaves a tall cell behind it is not: the window then grows until
    // every column has an element wholly beyond each visible edge (or has no more elements).
    const size_t columns = firstOfColumn_.size();
    std::vector<int64_t> earliest(columns, -1), latest(columns, -1);
    for (int64_t i = window.start; i < window.end; ++i) {
        const size_t c = columnOf_[static_cast<size_t>(i)];
        if (earliest[c] < 0) earliest[c] = i;
        latest[c] = i;
    }
    const double top = shown.origin.y;
    const double bottom = shown.origin.y + shown.size.height;
    auto coveredAbove = [&] {
        for (size_t c = 0; c < columns; ++c) {
            if (firstOfColumn_[c] < 0 || firstOfColumn_[c] >= window.start) continue;
            const int64_t e = earliest[c];
            // Index 0 only keeps the read in range when the column has no element in the window;
            // the e < 0 test then decides that case.
            const auto& r = rects_[static_cast<size_t>(e < 0 ? 0 : e)];
            // A column fails when its earliest windowed element still reaches below the top edge,
            // because an earlier element of that column could then be on screen too.
            if (e < 0 || r.origin.y + r.size.height > top) return false;
        }
        return true;
    };
    while (window.start > 0 && !coveredAbove()) {
        --window.start;
        earliest[columnOf_[static_cast<size_t>(window.start)]] = window.start;
    }
    auto coveredBelow = [&] {
        for (size_t c = 0; c < columns; ++c) {
            if (lastOfColumn_[c] < window.end) continue;
            const int64_t l = latest[c];
            // Likewise, a column with elements past the window needs its latest windowed element
            // to start at or below the bottom edge.
            if (l < 0 || rects_[static_cast<size_t>(l)].origin.y < bottom) return false;
        }
        return true;
    };
    while (window.end < elementCount_ && !coveredBelow()) {
        latest[columnOf_[static_cast<size_t>(window.end)]] = window.end;
        ++window.end;
    }
    return window;
}

void IWWaterStreamView::relayoutSubViews() {
    if (elementCount_ == 0) return;
    const kit::Point offset = scrollView_->contentOffset();
    const kit::Size size = scrollView_->bounds().size;
    const kit::Rect shown{offset.x, offset.y, size.width, size.height};

    // Cells whose frames no longer meet the visible rectangle go back to their pools first, so the
    // source can reuse them for the cells added below.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!it->second->frame().intersects(shown)) {
            recycle(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    visibleRange_ = candidateWindow(shown);

    auto source = dataSource();
    if (!source) return;
    for (int64_t i = visibleRange_.start; i < visibleRange_.end; ++i) {
        if (visible_.count(i)) continue;
        const kit::Rect& rect = rects_[static_cast<size_t>(i)];
        // The window can include elements that are off screen; only those meeting the visible
        // rectangle get cells.
        if (!rect.intersects(shown)) continue;
        auto cell = source->waterStreamViewCellForCellAtIndex(*this, i);
        // A source that gives no cell leaves that element empty; it is asked again on the next
        // pass.
        if (!cell) continue;
        cell->setFrame(rect);
        scrollView_->addSubview(cell);
        visible_[i] = cell;
    }
}

void IWWaterStreamView::didScroll(kit::ScrollView& scrollView) {
    if (auto d = delegate()) d->didScroll(scrollView);
    relayoutSubViews();
}

void IWWaterStreamView::selectCellAt(kit::Point point) {
    for (auto& [index, cell] : visible_) {
        if (!cell->frame().contains(point)) continue;
        // Held here: the delegate may reload, which recycles the cell.
        auto tapped = cell;
        // The index is copied too, since a reload during the delegate call clears visible_ and
        // with it this loop's entry.
        const int64_t tappedIndex = index;
        tapped->setSelected(true);
        if (auto d = delegate()) d->waterStreamViewDidSelectCell(*this, *tapped, tappedIndex);
        // The previous selection is cleared only if its cell is still on screen; tapping the
        // already selected element finds that same cell here, so it ends deselected.
        if (auto previous = visible_.find(selectedIndex_); previous != visible_.end())
            previous->second->setSelected(false);
        selectedIndex_ = tappedIndex;
        return;
    }
}
