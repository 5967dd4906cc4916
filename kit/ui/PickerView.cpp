/*
 * Keeps one selected row per column in selected_, sized from the data source's column count. The
 * data source and delegate are held weakly. With no data source there are zero columns. Reloading
 * resets selections to row 0. spin() checks bounds, selects the row, then tells the delegate.
 */
#include "kit/ui/PickerView.h"

#include <algorithm>

namespace kit {

void PickerView::describeDetails(std::vector<std::string>& out) const {
    auto source = dataSource();
    if (!source) return;
    // The data source methods take a non-const PickerView, so the const describe needs a mutable
    // reference.
    auto& self = const_cast<PickerView&>(*this);
    std::string shown;
    for (size_t c = 0; c < source->numberOfComponents(self); ++c) {
        // Columns without rows are skipped: selected titles "Mon" and "9" with an empty middle
        // column give selected="Mon | 9".
        if (source->numberOfRows(self, c) == 0) continue;
        if (!shown.empty()) shown += " | ";
        shown += source->titleForRow(self, selectedRow(c), c);
    }
    out.push_back("selected=\"" + shown + "\"");
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> source) {
    dataSource_ = std::move(source);
    reloadAllComponents();
}

size_t PickerView::numberOfComponents() {
    auto source = dataSource();
    return source ? source->numberOfComponents(*this) : 0;
}

size_t PickerView::numberOfRows(size_t component) {
    auto source = dataSource();
    // The column is checked against the source's count before rows are asked for, so an
    // out-of-range column yields 0.
    if (!source || component >= source->numberOfComponents(*this)) return 0;
    return source->numberOfRows(*this, component);
}

size_t PickerView::selectedRow(size_t component) const {
    return component < selected_.size() ? selected_[component] : 0;
}

void PickerView::selectRow(size_t row, size_t component) {
    const size_t components = numberOfComponents();
    if (component >= components) return;
    // Grows the vector if the source gained columns since the last reload; new columns start at
    // row 0.
    selected_.resize(components, 0);
    const size_t rows = numberOfRows(component);
    // Example: with 5 rows, row 9 becomes 4.
    selected_[component] = rows == 0 ? 0 : std::min(row, rows - 1);
}

void PickerView::reloadComponent(size_t component) {
    // Only the named column is reset; the other columns keep their selection.
    selected_.resize(numberOfComponents(), 0);
    if (component < selected_.size()) selected_[component] = 0;
}

void PickerView::reloadAllComponents() {
    selected_.assign(numberOfComponents(), 0);
}

bool PickerView::spin(size_t row, size_t component) {
    if (component >= numberOfComponents() || row >= numberOfRows(component)) return false;
    selectRow(row, component);
    // Keeps the picker alive while the delegate runs, even if the delegate drops the last other
    // reference.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->didSelectRow(*this, row, component);
    return true;
}

}  // namespace kit
