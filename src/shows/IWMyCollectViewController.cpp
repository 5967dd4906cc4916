/*
 * Runs the collections screen: a table of collected shows fed by the engine, an edit button that
 * toggles edit mode, and an edit bar whose two buttons either choose all rows or uncollect the
 * chosen ones. The choice lives only in the selected flags of dataAry_. Cell taps flip them
 * through the cell delegate, select-all sets or clears them, and every load clears them by
 * rebuilding the rows. loadView must run before viewDidLoad, which connects the table and buttons
 * to this controller.
 */
#include "shows/IWMyCollectViewController.h"

#include <algorithm>

#include "app/IWShowHandover.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "ui/ScrollInsets.h"

void IWMyCollectViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    // The root fills the main screen, so the edit bar's 50 pt strip sits at the bottom of the
    // screen.
    root->setFrame(kit::Screen::main().bounds());
    const kit::Rect b = root->bounds();
    tableView_ = std::make_shared<kit::TableView>(b);
    tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::none);
    root->addSubview(tableView_);
    // The bar stays hidden until edit mode and then covers the table's last 50 pt.
    editBarView_ = std::make_shared<kit::View>(kit::Rect{0, b.size.height - 50, b.size.width, 50});
    editBarView_->setBackgroundColor(kit::Color::white());
    allSelectButton_ = std::make_shared<kit::Button>(kit::Rect{0, 0, b.size.width / 2, 50});
    allSelectButton_->setTitle("全选");
    delButton_ =
        std::make_shared<kit::Button>(kit::Rect{b.size.width / 2, 0, b.size.width / 2, 50});
    delButton_->setTitle("取消收藏");
    editBarView_->addSubview(allSelectButton_);
    editBarView_->addSubview(delButton_);
    editBarView_->setHidden(true);
    root->addSubview(editBarView_);
    setTitle("我的收藏");
    editBarButtonItem_ = std::make_shared<kit::BarButtonItem>();
    editBarButtonItem_->setTitle("编辑");
    navigationItem().setRightBarButtonItem(editBarButtonItem_);
}

void IWMyCollectViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    IW::insetBelowNavigationBar(*tableView_);
    // shared_from_this needs the controller to be owned by a shared_ptr already. The table is then
    // given only weak pointers to it.
    auto self = std::static_pointer_cast<IWMyCollectViewController>(shared_from_this());
    // Rows size themselves: each cell reports 185 pt through sizeThatFits, and the estimate uses
    // the same figure.
    tableView_->setRowHeight(kit::TableView::automaticDimension);
    tableView_->setEstimatedRowHeight(kEstimatedRowHeight);
    tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
    tableView_->registerCell(IWMyCollectTableViewCell::kReuseIdentifier,
                             [] { return IWMyCollectTableViewCell::make(); });
    // As in the cell, these actions reach the controller without keeping it alive.
    editBarButtonItem_->setAction(kit::whileAlive(
        this, [](IWMyCollectViewController& me, kit::BarButtonItem&) { me.editBtnClick(); }));
    allSelectButton_->addAction(
        kit::ControlEvent::touchUpInside,
        kit::whileAlive(
            this, [](IWMyCollectViewController& me, kit::Control&) { me.allSelectBtnClick(); }));
    delButton_->addAction(kit::ControlEvent::touchUpInside,
                          kit::whileAlive(this, [](IWMyCollectViewController& me, kit::Control&) {
                              me.delBtnClick();
                          }));
}

void IWMyCollectViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    // The list reloads on every appearance, so coming back from a show's detail screen refreshes
    // it and drops any selection.
    loadData();
}

void IWMyCollectViewController::loadData() {
    engine_->load(kit::whileAlive(
        this, [](IWMyCollectViewController& self, kit::Result<IWMyCollectEngine::Rows> list) {
            // Success or not, the list is replaced: a failed load leaves it empty.
            std::vector<IWMyCollectDetailModel> rows;
            // Each answer row is copied into the screen's model through its dictionary form. A row
            // that fails to convert is skipped, so the table can show fewer rows than the answer
            // held.
            if (list) {
                for (const auto& row : *list)
                    if (auto copy = IWMyCollectDetailModel::fromDictionary(row.toDictionary()))
                        rows.push_back(std::move(*copy));
            }
            // The new models start with selected false, so every earlier choice is lost here.
            self.dataAry_ = std::move(rows);
            self.tableView_->reloadData();
        }));
}

void IWMyCollectViewController::setEditState(bool editState) {
    // Asking for the current state again returns early, without a reload.
    if (editState == editState_) return;
    editState_ = editState;
    editBarButtonItem_->setTitle(editState ? "完成" : "编辑");
    // Leaving edit mode keeps each row's selected flag, so the same rows are still chosen when
    // edit mode is turned on again.
    editBarView_->setHidden(!editState);
    // The reload makes cellForRow pass the new state to every visible cell, which shows or hides
    // its select button.
    tableView_->reloadData();
}

std::vector<IWMyCollectDetailModel> IWMyCollectViewController::getSelected() const {
    std::vector<IWMyCollectDetailModel> out;
    // Copies, in list order, every row whose flag is set.
    std::copy_if(dataAry_.begin(), dataAry_.end(), std::back_inserter(out),
                 [](const auto& row) { return row.selected; });
    return out;
}

void IWMyCollectViewController::editBtnClick() {
    setEditState(!editState_);
}

void IWMyCollectViewController::allSelectBtnClick() {
    // With 3 rows, if all 3 are chosen a tap clears them; with 0, 1 or 2 chosen it chooses all 3.
    // An empty list counts as all chosen, and the loop does nothing.
    const bool all = getSelected().size() == dataAry_.size();
    for (auto& row : dataAry_)
        row.selected = !all;
    tableView_->reloadData();
}

void IWMyCollectViewController::delBtnClick() {
    std::vector<int64_t> ids;
    for (const auto& row : getSelected())
        if (row.show_id) ids.push_back(*row.show_id);
    // If nothing is chosen, or no chosen row has an id, no request is sent.
    if (ids.empty()) return;
    engine_->unCollectJorvShows(
        ids, kit::whileAlive(this, [](IWMyCollectViewController& self, kit::Result<bool> ok) {
            // The list reloads only when the server confirms. An error or a false flag leaves the
            // list and its selection as they were.
            if (ok && *ok) self.loadData();
        }));
}

void IWMyCollectViewController::tableViewCell(IWMyCollectTableViewCell& cell, kit::Button&) {
    // The cell may have scrolled off, or the list may have been replaced, since the cell was set
    // up. A missing path, or one past the end, is ignored.
    auto indexPath = tableView_->indexPathForCell(cell);
    if (!indexPath || indexPath->row >= dataAry_.size()) return;
    // The row's flag is flipped rather than read from the button. The two stay in step because
    // cellForRow set the button from this row's flag.
    dataAry_[indexPath->row].selected = !dataAry_[indexPath->row].selected;
}

size_t IWMyCollectViewController::numberOfRows(kit::TableView&, size_t) {
    return dataAry_.size();
}

std::shared_ptr<kit::TableViewCell> IWMyCollectViewController::cellForRow(
    kit::TableView& table, const kit::IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<IWMyCollectTableViewCell>(
        table.dequeueReusableCell(IWMyCollectTableViewCell::kReuseIdentifier));
    // setData runs before setEditState, so entering edit mode syncs the button from this row's
    // flag and not from a reused cell's old one.
    cell->setData(dataAry_[indexPath.row]);
    cell->setEditState(editState_);
    auto self = std::static_pointer_cast<IWMyCollectViewController>(shared_from_this());
    // The cell holds the controller weakly, so a cell does not keep the screen alive.
    cell->setDelegate(std::weak_ptr<IWMyCollectTableViewCellDelegate>(self));
    return cell;
}

void IWMyCollectViewController::didSelectRow(kit::TableView& table,
                                             const kit::IndexPath& indexPath) {
    // In edit mode a tap on the row body only deselects it; rows are chosen through the select
    // button.
    if (editState_) {
        table.deselectRow(indexPath, false);
        return;
    }
    // The index path is passed as the sender so that prepareForSegue can find the row.
    performSegue(kShowDetailSegue, indexPath);
}

void IWMyCollectViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() != kShowDetailSegue) return;
    // A sender that is not an index path, or that points past the list, leaves the destination
    // without a show id.
    const auto* indexPath = std::any_cast<kit::IndexPath>(&sender);
    if (!indexPath || indexPath->row >= dataAry_.size()) return;
    if (auto show = std::dynamic_pointer_cast<IWShowHandover>(segue.destination()))
        show->setShowId(dataAry_[indexPath->row].show_id.value_or(0));
}
