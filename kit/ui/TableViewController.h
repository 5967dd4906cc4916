#pragma once
#include <memory>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {

// A screen whose view is a table, with the screen as the table's data source and delegate.
// Without overrides it shows its static cells (a storyboard's fixed rows, one list per section),
// the same cell objects every time.
class TableViewController : public ViewController,
                            public TableViewDataSource,
                            public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::plain) : style_(style) {}

    KIT_TYPE_NAME(TableViewController)

    std::shared_ptr<TableView> tableView();  // loads the view
    void loadView() override;
    void viewWillAppear(bool animated) override;  // overrides call the base

    // Deselects the selected row each time the screen is about to appear (on by default).
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }

    const std::vector<std::vector<std::shared_ptr<TableViewCell>>>& staticCells() const {
        return staticCells_;
    }
    void setStaticCells(std::vector<std::vector<std::shared_ptr<TableViewCell>>> sections) {
        staticCells_ = std::move(sections);
    }

    size_t numberOfSections(TableView&) override { return staticCells_.size(); }
    size_t numberOfRows(TableView&, size_t section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& indexPath) override;
    // A static cell's row is as high as the cell was made.
    std::optional<double> heightForRow(TableView&, const IndexPath& indexPath) override;

private:
    TableViewStyle style_;
    bool clearsSelection_ = true;
    std::vector<std::vector<std::shared_ptr<TableViewCell>>> staticCells_;
};

}  // namespace kit
