/*
 * Runs the published-shows screen: a timeline line drawn behind a transparent table, one load when
 * the view loads, and a row tap that opens the show. The engine's answer replaces dataAry_ as a
 * whole, and dataAry_ feeds the table. cellForRow formats each show's date and counters into a
 * reused cell. The segue reads the table's selected row to hand the show id over.
 */
#include "shows/IWMyVideosViewController.h"

#include "app/IWShowHandover.h"
#include "kit/base/WhileAlive.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "net/IWMediaUrl.h"
#include "shows/IWMyVideosTableViewCell.h"
#include "ui/DateIW.h"
#include "ui/ScrollInsets.h"

namespace {

// A missing counter shows as 0: nullopt gives "0", and 1234 gives "1234".
std::string count(const std::optional<int64_t>& value) {
    return std::to_string(value.value_or(0));
}

}  // namespace

void IWMyVideosViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    root->setFrame(kit::Screen::main().bounds());
    const kit::Rect b = root->bounds();
    // The 4 pt line at x 68 runs the full height in the gap between the date labels, which end at
    // 48 and 68, and the content, which starts at 80.
    vlineView_ = std::make_shared<kit::View>(kit::Rect{68, 0, 4, b.size.height});
    root->addSubview(vlineView_);
    tableView_ = std::make_shared<kit::TableView>(b);
    tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::none);
    // The table is clear so the line added beneath it shows through.
    tableView_->setBackgroundColor(kit::Color::clear());
    root->addSubview(tableView_);
    setTitle("我的视频");
}

void IWMyVideosViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    IW::insetBelowNavigationBar(*tableView_);
    vlineView_->setBackgroundColor(kit::Color::patternImage("my_videos_vline"));
    auto self = std::static_pointer_cast<IWMyVideosViewController>(shared_from_this());
    tableView_->setRowHeight(kit::TableView::automaticDimension);
    tableView_->setEstimatedRowHeight(kEstimatedRowHeight);
    tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
    tableView_->registerCell(IWMyVideosTableViewCell::kReuseIdentifier,
                             [] { return IWMyVideosTableViewCell::make(); });
    // The list is loaded only here, unlike the collections screen, so coming back to this screen
    // does not refresh it.
    engine_->load(kit::whileAlive(
        this, [](IWMyVideosViewController& me, kit::Result<IWMyVideosEngine::Rows> list) {
            // A failed load empties the list, and so does an answer with no list.
            me.dataAry_ = list ? std::move(*list) : std::vector<IWRespMyJorvShowListDetail>{};
            me.tableView_->reloadData();
        }));
}

size_t IWMyVideosViewController::numberOfRows(kit::TableView&, size_t) {
    return dataAry_.size();
}

std::shared_ptr<kit::TableViewCell> IWMyVideosViewController::cellForRow(
    kit::TableView& table, const kit::IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<IWMyVideosTableViewCell>(
        table.dequeueReusableCell(IWMyVideosTableViewCell::kReuseIdentifier));
    const auto& show = dataAry_[indexPath.row];
    // A show without a creation time clears both date labels, so a reused cell shows no stale
    // date.
    if (show.create_time) {
        cell->monthLabel()->setText(IW::stringFromDateFormat(*show.create_time, "yyyy-MM"));
        cell->dayLabel()->setText(IW::stringFromDateFormat(*show.create_time, "d"));
    } else {
        cell->monthLabel()->setText(std::nullopt);
        cell->dayLabel()->setText(std::nullopt);
    }
    cell->showIntroLabel()->setText(show.show_intro);
    kit::setImageWithUrl(cell->coverImageView(), IWPrimaryMediaUrl(show.video_cover_290x190));
    cell->countViewLabel()->setText(count(show.count_view));
    cell->countLikeLabel()->setText(count(show.count_like));
    cell->countCmntLabel()->setText(count(show.count_comments));
    cell->locLabel()->setText(show.scenic_name);
    // Hidden on every row; no field of the show is read for it.
    cell->transcodingImageView()->setHidden(true);
    return cell;
}

void IWMyVideosViewController::didSelectRow(kit::TableView&, const kit::IndexPath& indexPath) {
    // prepareForSegue takes the row from the table's current selection, not from the sender passed
    // here.
    triggerSegue(kShowDetailSegue, indexPath);
}

void IWMyVideosViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() != kShowDetailSegue) return;
    // No selection, or a selection past the end after a reload, leaves the destination without a
    // show id.
    auto selected = tableView_->indexPathForSelectedRow();
    if (!selected || selected->row >= dataAry_.size()) return;
    if (auto show = std::dynamic_pointer_cast<IWShowHandover>(segue.destination()))
        show->setShowId(dataAry_[selected->row].show_id.value_or(0));
}
