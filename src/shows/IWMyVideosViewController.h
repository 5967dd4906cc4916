/*
 * Declares the screen of the user's published shows. It acts as its own table's data source and
 * delegate, so the table asks it for row counts and cells and reports selections to it, and it
 * prepares the segue that opens a show. The rows are held in dataAry_ and the loader in engine_,
 * and the table and the vertical line view each have a field. Every one of these is exposed
 * through a read-only accessor.
 */
#pragma once
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/ui/TableView.h"
#include "shows/IWMyVideosEngine.h"

// The signed-in user's published shows along a time line, loaded once per screen (empty after
// a failed load); a row opens its show. Main thread only.
class IWMyVideosViewController : public IWBaseViewController,
                                 public kit::TableViewDataSource,
                                 public kit::TableViewDelegate {
public:
    static constexpr kit::SegueId kShowDetailSegue{
        "idIWMyVideosViewControllerToIWJorvShowDetailViewController"};
    static constexpr double kEstimatedRowHeight = 180;

    KIT_TYPE_NAME(IWMyVideosViewController)
    void loadView() override;
    void viewDidLoad() override;
    void prepareForSegue(kit::Segue& segue, const std::any& sender) override;

    const std::vector<IWRespMyJorvShowListDetail>& dataAry() const { return dataAry_; }
    std::shared_ptr<kit::TableView> tableView() const { return tableView_; }
    std::shared_ptr<kit::View> vlineView() const { return vlineView_; }

    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView&, const kit::IndexPath&) override;
    void didSelectRow(kit::TableView&, const kit::IndexPath&) override;

private:
    std::vector<IWRespMyJorvShowListDetail> dataAry_;
    // Created along with each controller, so no two screens share one loader.
    std::shared_ptr<IWMyVideosEngine> engine_ = std::make_shared<IWMyVideosEngine>();
    std::shared_ptr<kit::TableView> tableView_;
    std::shared_ptr<kit::View> vlineView_;
};
