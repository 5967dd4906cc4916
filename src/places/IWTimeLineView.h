#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/View.h"
#include "net/IWRespTravelsDetail.h"

class IWTimeLineView;

class IWTimeLineViewDelegate {
public:
    virtual ~IWTimeLineViewDelegate() = default;
    // A stop was chosen on the time line.
    virtual void timeLineView(IWTimeLineView&, const IWRespTravelsDetailListDetail&) {}
};

// The numbered time line of a travel's stops, a plain table that ends in an orange "结束" mark.
class IWTimeLineView : public kit::View,
                       public kit::TableViewDataSource,
                       public kit::TableViewDelegate {
public:
    static constexpr double kRowHeight = 100;
    static constexpr double kTopInset = 50;

    // initWithFrame: builds the table.
    static std::shared_ptr<IWTimeLineView> create(kit::Rect frame);

    std::shared_ptr<IWTimeLineViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWTimeLineViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // A non-empty list replaces the stops (an empty one keeps them); the table reloads.
    void setDataModels(const std::vector<IWRespTravelsDetailListDetail>& stops);
    const std::vector<IWRespTravelsDetailListDetail>& dataModels() const { return stops_; }
    const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }

    size_t numberOfRows(kit::TableView&, size_t section) override;
    std::shared_ptr<kit::TableViewCell> cellForRow(kit::TableView& table,
                                                   const kit::IndexPath& indexPath) override;
    std::optional<double> heightForRow(kit::TableView&, const kit::IndexPath&) override;
    void didSelectRow(kit::TableView&, const kit::IndexPath& indexPath) override;

    KIT_TYPE_NAME(IWTimeLineView)

private:
    IWTimeLineView() = default;
    void build();

    std::weak_ptr<IWTimeLineViewDelegate> delegate_;
    std::vector<IWRespTravelsDetailListDetail> stops_;
    std::shared_ptr<kit::TableView> tableView_;
};
