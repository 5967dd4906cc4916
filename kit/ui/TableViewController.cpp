/*
 * Implements a controller whose view is a table sized to the main screen, and which serves as that
 * table's data source and delegate from a fixed list of cells per section. A section or row out of
 * range gives zero rows, a nullptr cell or no height, so the table falls back to its own row
 * height.
 */
#include "kit/ui/TableViewController.h"

#include "kit/ui/Screen.h"

namespace kit {

std::shared_ptr<TableView> TableViewController::tableView() {
    // nullptr when the view has been replaced by one that is not a TableView.
    return std::dynamic_pointer_cast<TableView>(view());
}

void TableViewController::loadView() {
    auto table = std::make_shared<TableView>(Screen::main().bounds(), style_);
    // The links are set only when a shared pointer owns the controller; otherwise the table has no
    // data source or delegate. As weak pointers, they do not keep the controller alive.
    if (auto self = std::static_pointer_cast<TableViewController>(weak_from_this().lock())) {
        table->setDataSource(std::weak_ptr<TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    }
    setView(table);
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (!clearsSelection_) return;
    auto table = tableView();
    if (!table) return;
    // Nothing happens when no row is selected.
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRow(*selected, animated);
}

size_t TableViewController::numberOfRows(TableView&, size_t section) {
    return section < staticCells_.size() ? staticCells_[section].size() : 0;
}

std::shared_ptr<TableViewCell> TableViewController::cellForRow(TableView&,
                                                               const IndexPath& indexPath) {
    if (indexPath.section >= staticCells_.size()) return nullptr;
    const auto& rows = staticCells_[indexPath.section];
    return indexPath.row < rows.size() ? rows[indexPath.row] : nullptr;
}

std::optional<double> TableViewController::heightForRow(TableView&, const IndexPath& indexPath) {
    if (indexPath.section >= staticCells_.size()) return std::nullopt;
    const auto& rows = staticCells_[indexPath.section];
    // A null entry in the list gives no height, as an out-of-range row does.
    if (indexPath.row >= rows.size() || !rows[indexPath.row]) return std::nullopt;
    return rows[indexPath.row]->frame().height();
}

}  // namespace kit
