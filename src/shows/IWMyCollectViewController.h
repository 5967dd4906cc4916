/*
 * Declares the collections screen, which acts as its own table data source, table delegate and
 * cell delegate. It exposes its views, its rows and the engine's answers for reading. The engine
 * exists from construction, but the views exist only once loadView has run.
 */
#pragma once
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "shows/IWMyCollectEngine.h"
#include "shows/IWMyCollectTableViewCell.h"

// The signed-in user's collected shows, loaded whole on every appearance (a failed load empties
// the list). In edit mode rows are chosen and uncollected together; outside it a row opens its
// show. Main thread only.
class IWMyCollectViewController : public IWBaseViewController,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate,
                                  public IWMyCollectTableViewCellDelegate {
public:
    // Only this segue is given a show id in prepareForSegue; any other segue gets just the base
    // class's handling.
    static constexpr kit::SegueId kShowDetailSegue{
        "idIWMyCollectViewControllerToIWJorvShowDetailViewController"};
    // Matches the collected-show cell's fixed 185 pt height.
    static constexpr double kEstimatedRowHeight = 185;

    KIT_TYPE_NAME(IWMyCollectViewController)
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadData();
    bool editState() const { return editState_; }
    void setEditState(bool editState);
    // Returned by value, so changing a copy's flag does not change the rows.
    std::vector<IWMyCollectDetailModel> getSelected() const;
    void editBtnClick();
    void allSelectBtnClick();
    void delBtnClick();
    // Flips the tapped row's flag in dataAry_; the cell has already flipped its own button.
    void tableViewCell(IWMyCollectTableViewCell& cell, kit::Button& selectButton) override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    const std::vector<IWMyCollectDetailModel>& dataAry() const { return dataAry_; }
    std::shared_ptr<kit::TableView> tableView() const { return tableView_; }
    std::shared_ptr<kit::BarButtonItem> editBarButtonItem() const { return editBarButtonItem_; }
    std::shared_ptr<kit::View> editBarView() const { return editBarView_; }
    std::shared_ptr<kit::Button> allSelectButton() const { return allSelectButton_; }
    std::shared_ptr<kit::Button> delButton() const { return delButton_; }
    // The list's loads: only the newest answer for the account still signed in is shown.
    const IWNewestAnswer& listAnswers() const { return engine_->answers(); }

    // Table.
    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;

private:
    // The rows in table order. Each row's selected flag is the screen's only record of what is
    // chosen.
    std::vector<IWMyCollectDetailModel> dataAry_;
    std::shared_ptr<IWMyCollectEngine> engine_ = std::make_shared<IWMyCollectEngine>();
    // Passed to every cell in cellForRow. setEditState keeps this value, the edit bar and the bar
    // button title in step.
    bool editState_ = false;
    std::shared_ptr<kit::TableView> tableView_;
    std::shared_ptr<kit::BarButtonItem> editBarButtonItem_;
    std::shared_ptr<kit::View> editBarView_;
    std::shared_ptr<kit::Button> allSelectButton_;
    std::shared_ptr<kit::Button> delButton_;
};
