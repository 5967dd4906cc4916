// The show detail screen's table: a section of the first comments when there are any, then the
// related shows two to a row, with headers and footers that scroll with the content.
#include "shows/IWJorvShowDetailList.h"

#include <variant>

#include "config/IWConfig.h"
#include "kit/base/Url.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "shows/IWJorvShowDetailCmntTableViewCell.h"
#include "shows/IWJorvShowDetailRecommendTableViewCell.h"
#include "shows/IWJorvShowDetailViewParts.h"

namespace {

// Joins a cover key onto the configured primary media host. An absent or empty key, or a host that
// does not parse, gives no URL, and the slot's image is then set without one.
std::optional<kit::Url> coverOnPrimaryHost(const std::optional<std::string>& key) {
    if (!key || key->empty()) return std::nullopt;
    auto root = kit::Url::parse(IWConfig::primaryMediaHost());
    if (!root) return std::nullopt;
    return root->appendingPathComponent(*key);
}

// The three views of one half of a related-shows row, bundled so fillSlot can fill either half the
// same way.
struct SlotViews {
    std::shared_ptr<kit::ImageView> cover;
    std::shared_ptr<kit::Label> intro;
    std::shared_ptr<kit::Button> button;
};

// Each kind of row keeps its cover under its own key.
std::optional<std::string> coverKey(const IWRespJorvShowListDetail& row) {
    return row.video_cover_290x190;
}
std::optional<std::string> coverKey(const IWRespJorvShowRecommendListDetail& row) {
    return row.video_cover_640x380;
}

// row is nullptr when the slot's index lies past the list's end. In that case only the button's
// tag is reset.
void fillSlot(const SlotViews& slot, const IWJorvShowDetailRecommendRow* row) {
    if (!row) {
        // A slot without a show of a known kind must not keep the show the reused cell had.
        slot.button->setTag(0);
        return;
    }
    // std::visit picks the coverKey overload by the row's kind: a scenic-area row uses its 290x190
    // cover and a recommended row its 640x380 one. A row without show_id gets tag 0, like an empty
    // slot.
    std::visit(
        [&](const auto& r) {
            kit::setImageWithUrl(slot.cover, coverOnPrimaryHost(coverKey(r)));
            slot.intro->setText(r.show_intro);
            slot.button->setTag(r.show_id.value_or(0));
        },
        *row);
}

}  // namespace

// The section views are built once here and handed out again on every reload. The table gets the
// list only as weak pointers, so the caller must keep the returned list alive for the table to be
// served.
std::shared_ptr<IWJorvShowDetailList> IWJorvShowDetailList::create(
    kit::TableView& table, double width, std::shared_ptr<IWJorvShowDetailEngine> engine,
    IWJorvShowDetailActionSink send) {
    auto list = std::make_shared<IWJorvShowDetailList>();
    list->engine_ = std::move(engine);
    list->send_ = std::move(send);
    list->cmntTableHeaderView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, kHeaderHeight});
    list->cmntTableHeaderView_->setAccessibilityIdentifier("commentsHeader");
    list->cmntTableHeaderView_->setBackgroundColor(kit::Color::white(0.96));
    // The 40-point caption ends at x 52, which is where the count label starts.
    IW::detailLabel(list->cmntTableHeaderView_, {12, 4, 40, 17}, 13)->setText("评论");
    list->cmntCountLabel_ = IW::detailLabel(list->cmntTableHeaderView_, {52, 4, 100, 17}, 13);
    list->cmntCountLabel_->setAccessibilityIdentifier("commentCount");

    list->cmntTabelFooterView_ = std::make_shared<kit::View>(kit::Rect{0, 0, width, kFooterHeight});
    list->cmntTabelFooterView_->setAccessibilityIdentifier("commentsFooter");
    IW::detailActionButton(list->cmntTabelFooterView_, IWJorvShowDetailAction::moreComments,
                           "moreComments", "查看全部评论", list->send_)
        ->setFrame({0, 0, width, kFooterHeight});

    list->recommendTableHeaderView_ =
        std::make_shared<kit::View>(kit::Rect{0, 0, width, kHeaderHeight});
    list->recommendTableHeaderView_->setAccessibilityIdentifier("relatedHeader");
    list->recommendTableHeaderView_->setBackgroundColor(kit::Color::white(0.96));
    IW::detailLabel(list->recommendTableHeaderView_, {12, 4, 120, 17}, 13)->setText("相关推荐");

    table.setRowHeight(kit::TableView::automaticDimension);
    table.setEstimatedRowHeight(kEstimatedRowHeight);
    table.setDataSource(std::weak_ptr<kit::TableViewDataSource>(list));
    table.setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(list));
    return list;
}

void IWJorvShowDetailList::setCommentCount(const std::optional<std::string>& count) {
    cmntCountLabel_->setText(count);
}

// A comment list that arrived but is empty counts as none. The comment section, its header and its
// footer then vanish, and the related shows become section 0.
bool IWJorvShowDetailList::hasComments() const {
    const auto& list = engine_ ? engine_->cmntList() : std::nullopt;
    return list && list->list && !list->list->empty();
}

// Two shows per row, rounded down: 5 related shows give 2 rows, and the fifth is not shown.
size_t IWJorvShowDetailList::recommendRows() const {
    const auto& rows = engine_ ? engine_->recommendList() : std::nullopt;
    return rows ? rows->size() / 2 : 0;
}

size_t IWJorvShowDetailList::numberOfSections(kit::TableView&) {
    return hasComments() ? 2 : 1;
}

// Any section other than the comment one is the related shows. With comments, section 1 gives
// recommendRows(); without them, section 0 does.
size_t IWJorvShowDetailList::numberOfRows(kit::TableView&, size_t section) {
    if (section == 0 && hasComments()) return engine_->cmntList()->list->size();
    return recommendRows();
}

// Every section gets the same header and footer heights, the related shows included, because
// didScroll's inset arithmetic assumes those two heights.
std::optional<double> IWJorvShowDetailList::heightForHeader(kit::TableView&, size_t) {
    return kHeaderHeight;
}

std::optional<double> IWJorvShowDetailList::heightForFooter(kit::TableView&, size_t) {
    return kFooterHeight;
}

std::shared_ptr<kit::View> IWJorvShowDetailList::viewForHeader(kit::TableView&, size_t section) {
    if (section == 0 && hasComments()) return cmntTableHeaderView_;
    return recommendTableHeaderView_;
}

// The related shows' footer is a new view on each call, as tall as the comment footer, so the
// spacing matches in either case.
std::shared_ptr<kit::View> IWJorvShowDetailList::viewForFooter(kit::TableView& table,
                                                               size_t section) {
    if (section == 0 && hasComments()) return cmntTabelFooterView_;
    auto empty =
        std::make_shared<kit::View>(kit::Rect{0, 0, table.frame().size.width, kFooterHeight});
    empty->setBackgroundColor(kit::Color());
    return empty;
}

std::shared_ptr<kit::TableViewCell> IWJorvShowDetailList::cellForRow(kit::TableView& table,
                                                                     const kit::IndexPath& ip) {
    if (ip.section == 0 && hasComments()) {
        auto cell = std::dynamic_pointer_cast<IWJorvShowDetailCmntTableViewCell>(
            table.dequeueReusableCell(IWJorvShowDetailCmntTableViewCell::kIdentifier));
        if (!cell) cell = IWJorvShowDetailCmntTableViewCell::make();
        const auto& comment = engine_->cmntList()->list->at(ip.row);
        std::optional<kit::Url> avatar;
        if (comment.avatar_small) avatar = kit::Url::parse(comment.avatar_small->text());
        kit::setImageWithUrl(cell->avatarImageView(), avatar,
                             kit::Image::named(kAvatarPlaceholder));
        cell->nicknameLabel()->setText(comment.nick_name);
        cell->cmntLabel()->setText(comment.comment);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<IWJorvShowDetailRecommendTableViewCell>(
        table.dequeueReusableCell(IWJorvShowDetailRecommendTableViewCell::kIdentifier));
    // The button actions are attached only when a cell is made, not when it is reused, so a reused
    // cell never gains a second action. Each action sends the tapped button itself; fillSlot has
    // set that button's tag to the show id.
    if (!cell) {
        cell = IWJorvShowDetailRecommendTableViewCell::make();
        for (const auto& button : {cell->recommend0Button(), cell->recommend1Button()}) {
            button->addAction(kit::ControlEvent::touchUpInside,
                              [send = send_](kit::Control& sender) {
                                  if (send) send(IWJorvShowDetailAction::relatedShow, sender);
                              });
        }
    }
    const auto& rows = *engine_->recommendList();
    // Row r shows list items 2r and 2r+1; for example, row 3 takes items 6 and 7.
    const size_t left = 2 * ip.row;
    fillSlot({cell->cover0ImageView(), cell->intr0Label(), cell->recommend0Button()},
             left < rows.size() ? &rows[left] : nullptr);
    fillSlot({cell->cover1ImageView(), cell->intr1Label(), cell->recommend1Button()},
             left + 1 < rows.size() ? &rows[left + 1] : nullptr);
    return cell;
}

// Makes the section headers and footers scroll away with the content instead of floating, by
// moving the inset with the offset. Example: content 1000 and frame 600 give end 400. At y 10 the
// top inset is -10. From y 25 to 356 the insets stay -25 and -44. From 356 to 400 the bottom inset
// becomes -356. Outside 0 to end, as in a bounce, the inset is left as it was.
void IWJorvShowDetailList::didScroll(kit::ScrollView& scrollView) {
    // Only table views are handled; create sets this list as the table's delegate.
    auto* table = dynamic_cast<kit::TableView*>(&scrollView);
    if (!table) return;
    const double y = table->contentOffset().y;
    const double content = table->contentSize().height;
    const double height = table->frame().size.height;
    const double end = content - height;
    if (0 <= y && y <= kHeaderHeight)
        table->setContentInset({-y, 0, -kFooterHeight, 0});
    else if (kHeaderHeight <= y && y <= end - kFooterHeight)
        table->setContentInset({-kHeaderHeight, 0, -kFooterHeight, 0});
    else if (end - kFooterHeight <= y && y <= end)
        table->setContentInset({-y, 0, -(end - kFooterHeight), 0});
}
