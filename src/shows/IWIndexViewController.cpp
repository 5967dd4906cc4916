/*
 * Drives the recommended feed's screen: loadView builds the table and the navigation bar,
 * viewDidLoad wires the table to this controller and starts the first refresh, and the engine's
 * answers come back through didRefresh and didLoad to reload the rows and settle the header and
 * footer. Rows are read straight from the engine, so numberOfRows, cellForRow and prepareForSegue
 * all index the same list. Each row's scenic button carries its row index as its tag, which
 * prepareForSegue reads back to pick the scenic area. Scrolling moves every visible cover, and
 * letting go of a drag shows or hides the bar.
 */
#include "shows/IWIndexViewController.h"

#include <string>

#include "app/IWScenicHandover.h"
#include "app/IWShowHandover.h"
#include "kit/base/Url.h"
#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "kit/ui/Storyboard.h"
#include "net/IWMediaUrl.h"
#include "shows/IWIndexTableViewCell.h"
#include "ui/NumberIW.h"

namespace {}  // namespace

void IWIndexViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    // The root takes the whole screen before the table is sized from the root's bounds, so the
    // table covers the screen too.
    root->setFrame(kit::Screen::main().bounds());

    tableView_ = std::make_shared<kit::TableView>(root->bounds());
    tableView_->setRowHeight(IWIndexTableViewCell::kRowHeight);
    tableView_->setSeparatorStyle(kit::TableViewCellSeparatorStyle::none);
    root->addSubview(tableView_);

    avatarImageView_ = std::make_shared<kit::ImageView>();
    avatarImageView_->setFrame({0, 0, 30, 30});
    avatarImageView_->setImage(kit::Image::named(kAvatarPlaceholder));
    auto avatarItem = std::make_shared<kit::BarButtonItem>();
    avatarItem->setCustomView(avatarImageView_);
    // whileAlive hands the lambda the controller itself, as the lambda's first parameter shows;
    // the record item and the search button are wired the same way.
    avatarItem->setAction(kit::whileAlive(
        this, [](IWIndexViewController& self, kit::BarButtonItem&) { self.avatarBtnClick(); }));
    auto recordItem = std::make_shared<kit::BarButtonItem>();
    recordItem->setImage(kit::Image::named(kRecordImage));
    recordItem->setAction(kit::whileAlive(
        this, [](IWIndexViewController& self, kit::BarButtonItem&) { self.recordBtnClick(); }));
    navigationItem().setLeftBarButtonItem(avatarItem);
    navigationItem().setRightBarButtonItem(recordItem);

    // The way into the honeycomb search: the bar's middle, where a person looks for a search.
    searchButton_ = std::make_shared<kit::Button>();
    searchButton_->setFrame({0, 0, 160, 30});
    searchButton_->setBackgroundColor(kit::Color::white(1, 0.9));
    searchButton_->layer().setCornerRadius(15);
    searchButton_->setImage(kit::Image::named("cm_search"));
    searchButton_->setTitle("搜索景区");
    searchButton_->setTitleColor(kit::Color::white(0.45));
    searchButton_->titleLabel()->setFont(kit::Font::systemFont(13));
    searchButton_->addAction(kit::ControlEvent::touchUpInside,
                             kit::whileAlive(this, [](IWIndexViewController& self, kit::Control&) {
                                 self.searchBtnClick();
                             }));
    navigationItem().setTitleView(searchButton_);
    // The bar shows its title view without making it a subview, so nothing else lays it out:
    // unlaid, the magnifier has no size and the placeholder sits above the field.
    searchButton_->layoutIfNeeded();
}

void IWIndexViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    engine_->warmUpLocation();

    auto self = std::static_pointer_cast<IWIndexViewController>(shared_from_this());
    // The table holds this controller only through weak pointers, so it does not keep the
    // controller alive.
    tableView_->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
    std::weak_ptr<IWIndexViewController> weak = self;
    // The factory locks the controller on each call: while the controller lives, cells come from
    // makeCell with their scenic button wired; once it is gone, a bare storyboard cell is
    // returned.
    tableView_->registerCell(kCellIdentifier, [weak]() -> std::shared_ptr<kit::TableViewCell> {
        auto me = weak.lock();
        return me ? me->makeCell() : IWIndexTableViewCell::make(kCellIdentifier);
    });
    auto header = kit::RefreshHeader::attach(
        *tableView_, kit::whileAlive(weak, [](auto& me) { me.refreshAction(); }));
    kit::AutoRefreshFooter::attach(*tableView_,
                                   kit::whileAlive(weak, [](auto& me) { me.loadAction(); }));
    // Beginning the header's refresh fires the header's action, and the answer to that first
    // refresh, in didRefresh, also takes the launch overlay away.
    header->beginRefreshing();
}

std::shared_ptr<kit::TableViewCell> IWIndexViewController::makeCell() {
    auto cell = IWIndexTableViewCell::make(kCellIdentifier);
    cell->scenicButton()->addAction(
        kit::ControlEvent::touchUpInside,
        kit::whileAlive(this, [](IWIndexViewController& self, kit::Control& c) {
            // The tapped button itself is the sender; prepareForSegue reads its tag, which
            // cellForRow sets to the row index.
            self.triggerSegue(kScenicShowsSegue, std::any(c.shared_from_this()));
        }));
    return cell;
}

void IWIndexViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    auto user = engine_->user();
    // With nobody signed in, the avatar keeps whatever image it already has.
    if (!user) return;
    std::optional<kit::Url> url;
    // A user without a small avatar leaves url empty, so the placeholder is shown.
    if (user->avatarSmall) url = kit::Url::parse(user->avatarSmall->text());
    kit::setImageWithUrl(avatarImageView_, url, kit::Image::named(kAvatarPlaceholder));
}

void IWIndexViewController::refreshAction() {
    engine_->refresh(kit::whileAlive(this, &IWIndexViewController::didRefresh));
}

void IWIndexViewController::loadAction() {
    engine_->loadMore(kit::whileAlive(this, &IWIndexViewController::didLoad));
}

void IWIndexViewController::didRefresh(const kit::Result<IWIndexEngine::Page>& page) {
    // A failed refresh keeps the rows already shown; only a page that arrived reloads the table.
    if (page) tableView_->reloadData();
    if (auto header = kit::RefreshHeader::of(*tableView_)) header->endRefreshing();
    if (auto footer = kit::AutoRefreshFooter::of(*tableView_)) {
        // The footer is reset so that loading on works again after an earlier end; a last page or
        // a failure marks the end of the list instead.
        if (page && !page->end)
            footer->resetNoMoreData();
        else
            footer->endRefreshingWithNoMoreData();
    }
    // Runs on every refresh answer, good or bad; later calls find the overlay gone from the window
    // and do nothing.
    removeLaunchOverlay();
}

void IWIndexViewController::didLoad(const kit::Result<IWIndexEngine::Page>& page) {
    if (page) tableView_->reloadData();
    if (auto footer = kit::AutoRefreshFooter::of(*tableView_)) {
        // Unlike didRefresh, this leaves the header alone and ends the footer's loading without
        // resetting it; a failure or a last page still ends the list.
        if (page && !page->end)
            footer->endRefreshing();
        else
            footer->endRefreshingWithNoMoreData();
    }
}

void IWIndexViewController::removeLaunchOverlay() {
    // Off the window means its removal has ended; the overlay is not brought back.
    if (auto overlay = launchView_.lock(); overlay && overlay->superview()) overlay->remove();
}

size_t IWIndexViewController::numberOfRows(kit::TableView&, size_t) {
    return dataAry().size();
}

std::shared_ptr<kit::TableViewCell> IWIndexViewController::cellForRow(kit::TableView& table,
                                                                      const kit::IndexPath& ip) {
    auto cell =
        std::dynamic_pointer_cast<IWIndexTableViewCell>(table.dequeueReusableCell(kCellIdentifier));
    // The dequeue can give nothing, or a cell of another kind, which the cast turns into nullptr;
    // either way a fresh cell is built through makeCell.
    if (!cell) cell = std::dynamic_pointer_cast<IWIndexTableViewCell>(makeCell());
    // at() throws rather than reading past the rows if the table asks for a row the engine no
    // longer has.
    const auto& row = dataAry().at(ip.row);
    cell->countViewLabel()->setText(IW::decimalText(row.count_view));
    cell->countLikeLabel()->setText(IW::decimalText(row.count_like));
    cell->countCmntLabel()->setText(IW::decimalText(row.count_comments));
    cell->titleLabel()->setText(row.show_intro);
    cell->scenicLabel()->setText(row.scenic_name);
    kit::setImageWithUrl(cell->coverImageView(), IWPrimaryMediaUrl(row.video_cover_640x380));
    // The row index rides on the scenic button so that its tap can name the row; a reused cell has
    // its tag overwritten here.
    cell->scenicButton()->setTag(static_cast<int64_t>(ip.row));
    return cell;
}

void IWIndexViewController::didSelectRow(kit::TableView&, const kit::IndexPath& ip) {
    // prepareForSegue does not read this index path; it takes the table's selected row instead.
    triggerSegue(kShowDetailSegue, std::any(ip));
}

void IWIndexViewController::didScroll(kit::ScrollView&) {
    // Without a table there are no rows to move.
    if (!tableView_) return;
    auto root = view();
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<IWIndexTableViewCell>(cell))
            row->cellOnTableView(*tableView_, *root);
    }
}

void IWIndexViewController::willEndDragging(kit::ScrollView&, kit::Point velocity, kit::Point&) {
    auto nav = navigationController();
    if (!nav) return;
    // A positive y velocity, a flick towards later rows, hides the bar; zero or negative shows it,
    // animated either way.
    nav->setNavigationBarHidden(velocity.y > 0, true);
}

void IWIndexViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() == kShowDetailSegue) {
        auto selected = tableView_->indexPathForSelectedRow();
        // With no selection, or a selected row past the list, the destination is left unset.
        if (!selected || selected->row >= dataAry().size()) return;
        const auto& row = dataAry()[selected->row];
        if (auto show = std::dynamic_pointer_cast<IWShowHandover>(segue.destination()))
            show->setShowId(row.show_id.value_or(0));
    } else if (segue.identifier() == kScenicShowsSegue) {
        const auto* button = std::any_cast<std::shared_ptr<kit::View>>(&sender);
        // A sender of another type, or an empty pointer, ends here.
        if (!button || !*button) return;
        const int64_t tag = (*button)->tag();
        // A negative tag, or one at or past the number of rows, is turned away.
        if (tag < 0 || static_cast<size_t>(tag) >= dataAry().size()) return;
        const auto& row = dataAry()[static_cast<size_t>(tag)];
        if (auto scenic = std::dynamic_pointer_cast<IWScenicHandover>(segue.destination())) {
            scenic->setScenicId(row.scenic_id.value_or(0));
            // A missing identifier and a missing name reach the destination as 0 and as empty
            // text.
            scenic->setScenicName(row.scenic_name.value_or(""));
        }
    }
}

void IWIndexViewController::presentScene(const char* storyboard, kit::SceneId scene,
                                         bool animated) {
    auto board = kit::Storyboard::named(storyboard);
    // A storyboard or scene that cannot be found presents nothing.
    if (!board) return;
    auto controller = board->instantiateViewController(scene);
    if (controller) present(controller, animated);
}

void IWIndexViewController::avatarBtnClick() {
    // The user centre opens without animation, while recordBtnClick opens recording with one.
    presentScene(kUserCenterStoryboard, kUserCenterScene, false);
}

void IWIndexViewController::searchBtnClick() {
    triggerSegue(kScenicSearchSegue);
}

void IWIndexViewController::recordBtnClick() {
    presentScene(kRecordingStoryboard, kRecordingScene, true);
}
