/*
 * Shows a travel's stops as a numbered table. build makes a plain table with a top inset and an
 * orange-dot footer, and sets this view as the table's data source and delegate. setDataModels
 * stores the stops and reloads. The data-source methods draw one fixed-height cell per stop, and a
 * selected row's stop is handed to the weakly held delegate.
 */
#include "places/IWTimeLineView.h"

#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "places/IWTimeLineCell.h"

std::shared_ptr<IWTimeLineView> IWTimeLineView::create(kit::Rect frame) {
    // The constructor is private, so std::make_shared cannot reach it; build runs after
    // construction because it needs shared_from_this.
    std::shared_ptr<IWTimeLineView> view(new IWTimeLineView());
    view->setFrame(frame);
    view->build();
    return view;
}

void IWTimeLineView::build() {
    tableView_ = std::make_shared<kit::TableView>(bounds(), kit::TableViewStyle::plain);
    tableView_->registerCell(IWTimeLineCell::kReuseIdentifier,
                             [] { return IWTimeLineCell::create(); });
    tableView_->setContentInset({kTopInset, 0, 0, 0});
    // Rest at the top of the inset, so the first stop starts below the status bar.
    tableView_->setContentOffset({0, -kTopInset});
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setSeparatorColor(kit::Color::clear());
    // The table holds this view only weakly, as data source and as delegate, so it does not keep
    // the view alive.
    auto self = std::static_pointer_cast<IWTimeLineView>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(
        std::static_pointer_cast<kit::TableViewDelegate>(self)));

    auto footer = std::make_shared<kit::View>(kit::Rect{0, 0, bounds().width(), 100});
    footer->setBackgroundColor(kit::Color::clear());
    auto dot = std::make_shared<kit::Label>(kit::Rect{30, 3, 30, 30});
    dot->setBackgroundColor(kit::Color::fromRGB(251, 156, 39));
    dot->layer().setCornerRadius(15);
    dot->setClipsToBounds(true);
    footer->addSubview(dot);
    auto end = std::make_shared<kit::Label>(kit::Rect{70, 5, 200, 30});
    end->setText("结束");
    footer->addSubview(end);
    tableView_->setTableFooterView(footer);
    addSubview(tableView_);
}

void IWTimeLineView::setDataModels(const std::vector<IWRespTravelsDetailListDetail>& stops) {
    if (!stops.empty()) stops_ = stops;
    tableView_->reloadData();
}

size_t IWTimeLineView::numberOfRows(kit::TableView&, size_t) {
    return stops_.size();
}

std::shared_ptr<kit::TableViewCell> IWTimeLineView::cellForRow(kit::TableView& table,
                                                               const kit::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<IWTimeLineCell>(
        table.dequeueReusableCell(IWTimeLineCell::kReuseIdentifier));
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::none);
    cell->setDetail(stops_.at(indexPath.row));
    // Numbers start at 1: row 0 shows "1".
    cell->noLabel()->setText(std::to_string(indexPath.row + 1));
    return cell;
}

std::optional<double> IWTimeLineView::heightForRow(kit::TableView&, const kit::IndexPath&) {
    return kRowHeight;
}

void IWTimeLineView::didSelectRow(kit::TableView&, const kit::IndexPath& indexPath) {
    auto d = delegate();
    // With no delegate, or a row outside the stored stops, the tap ends here.
    if (!d || stops_.empty() || indexPath.row >= stops_.size()) return;
    // Keeps the view alive through the delegate call, which may drop the last other reference to
    // it.
    auto keep = shared_from_this();
    d->timeLineView(*this, stops_[indexPath.row]);
}
