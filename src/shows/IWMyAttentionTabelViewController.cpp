/*
 * Shows the followed users as a table and lets each row unfollow its user. viewDidLoad registers a
 * cell factory whose unfollow buttons call back into the screen only while it exists, then starts
 * the first load. Each successful load replaces dataAry_ and reloads the table. A row's button
 * carries its user's id in its tag; unAttentionBtnClick reads that id, asks for confirmation, and
 * after an unfollow the engine reports as done, loads the list again.
 */
#include "shows/IWMyAttentionTabelViewController.h"

#include "kit/base/WhileAlive.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/AlertView.h"
#include "shows/IWMyAttentionTableViewCell.h"
#include "ui/AlertCompletion.h"
#include "ui/ScrollInsets.h"

namespace {

// Gives the caption, a space and the count, with a missing count shown as 0; for example
// counter("视频", 3) gives "视频 3".
std::string counter(const char* word, const std::optional<int64_t>& count) {
    return std::string(word) + " " + std::to_string(count.value_or(0));
}

}  // namespace

void IWMyAttentionTabelViewController::loadView() {
    IWBaseTableViewController::loadView();
    setTitle("我的关注");
}

void IWMyAttentionTabelViewController::viewDidLoad() {
    IWBaseTableViewController::viewDidLoad();
    IW::insetBelowNavigationBar(*tableView());
    auto table = tableView();
    // One handler is made here and shared by every cell the factory builds; the tapped button
    // tells which row it was, so reused cells need no new action.
    auto unAttention =
        kit::whileAlive(this, [](IWMyAttentionTabelViewController& self, kit::Control& control) {
            self.unAttentionBtnClick(static_cast<kit::Button&>(control));
        });
    table->registerCell(IWMyAttentionTableViewCell::kReuseIdentifier, [unAttention] {
        auto cell = IWMyAttentionTableViewCell::make();
        cell->unAttentionButton()->addAction(kit::ControlEvent::touchUpInside, unAttention);
        return cell;
    });
    loadData();
}

void IWMyAttentionTabelViewController::loadData() {
    engine_->load(kit::whileAlive(this, [](IWMyAttentionTabelViewController& self,
                                           kit::Result<IWMyAttentionEngine::Rows> list) {
        // The rows are replaced only as a whole, so the table always shows one complete answer.
        if (!list) return;  // a failed load keeps the list
        self.dataAry_ = std::move(*list);
        self.tableView()->reloadData();
    }));
}

void IWMyAttentionTabelViewController::unAttentionBtnClick(const kit::Button& button) {
    const int64_t userId = button.tag();
    if (userId <= 0) return;  // a row without its user: there is nobody to unfollow
    auto alert = std::make_shared<kit::AlertView>(std::nullopt, "是否确定取消关注？",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "确定",
                                                  std::vector<std::string>{"取消"});
    // The answer reloads the list only while the screen is still there to show it.
    auto reload =
        kit::whileAlive(this, [](IWMyAttentionTabelViewController& self, kit::Result<bool> ok) {
            // Only a result holding true reloads; an error or a false answer leaves the list as it
            // is.
            if (ok && *ok) self.loadData();
        });
    // Index 0 is the button passed as the alert's cancel title, the confirm; the listed button
    // sends nothing. The engine is captured by its own pointer, so the request does not depend on
    // the screen still being there.
    IW::showWithCompleteBlock(*alert, [engine = engine_, reload, userId](int64_t index) {
        if (index != 0) return;
        engine->unAttentionUser(userId, reload);
    });
}

size_t IWMyAttentionTabelViewController::numberOfRows(kit::TableView&, size_t) {
    return dataAry_.size();
}

std::optional<double> IWMyAttentionTabelViewController::heightForRow(kit::TableView&,
                                                                     const kit::IndexPath&) {
    return IWMyAttentionTableViewCell::kRowHeight;
}

std::shared_ptr<kit::TableViewCell> IWMyAttentionTabelViewController::cellForRow(
    kit::TableView& table, const kit::IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<IWMyAttentionTableViewCell>(
        table.dequeueReusableCell(IWMyAttentionTableViewCell::kReuseIdentifier));
    const auto& user = dataAry_[indexPath.row];
    std::optional<kit::Url> avatar;
    // Without a small avatar the address stays nullopt, and the named default image is passed as
    // the placeholder.
    if (user.avatar_small) avatar = kit::Url::parse(user.avatar_small->text());
    kit::setImageWithUrl(cell->avatarImageView(), avatar, kit::Image::named("cm_avatar_small"));
    cell->nickNameLabel()->setText(user.nick_name);
    cell->videosLabel()->setText(counter("视频", user.count_shows));
    cell->fansLabel()->setText(counter("粉丝", user.count_fans));
    cell->attentionsLabel()->setText(counter("关注", user.count_attention));
    // The tag is set on every reuse, so a recycled cell never keeps another row's id; a missing id
    // becomes 0, which unAttentionBtnClick refuses.
    cell->unAttentionButton()->setTag(user.id.value_or(0));
    // A row that came without its user's id offers no unfollow: there is nobody to send it for.
    const bool known = user.id && *user.id > 0;
    cell->unAttentionButton()->setEnabled(known);
    cell->unAttentionButton()->setHidden(!known);
    return cell;
}
