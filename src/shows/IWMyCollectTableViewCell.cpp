/*
 * Builds and fills the collected-show row. make constructs the cell and then calls build, which
 * creates every subview and wires the select button. setData copies a model into the labels and
 * images. setEditState shows or hides the select button and moves the avatar between its two
 * insets by updating a single constraint. A tap on the select button flips the button and then
 * tells the delegate, if one is still alive.
 */
#include "shows/IWMyCollectTableViewCell.h"

#include "kit/base/WhileAlive.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/ui/Screen.h"
#include "net/IWMediaUrl.h"
#include "ui/DateIW.h"

std::shared_ptr<IWMyCollectTableViewCell> IWMyCollectTableViewCell::make() {
    const double width = kit::Screen::main().bounds().size.width;
    auto cell = std::make_shared<IWMyCollectTableViewCell>(kit::Rect{0, 0, width, kRowHeight});
    // setData and setEditState use the subviews that build creates, so cells must come from make,
    // not from the constructor alone.
    cell->build();
    return cell;
}

IWMyCollectTableViewCell::IWMyCollectTableViewCell(kit::Rect frame)
    : kit::TableViewCell(frame, kReuseIdentifier) {}

void IWMyCollectTableViewCell::build() {
    setSelectionStyle(kit::TableViewCellSelectionStyle::none);
    auto content = contentView();
    const double width = bounds().size.width;
    selectButton_ = std::make_shared<kit::Button>(kit::Rect{8, 14, 30, 30});
    selectButton_->setTitle("○");
    selectButton_->setTitle("●", kit::ControlState::selected);
    content->addSubview(selectButton_);
    // Only the avatar is placed by constraints rather than a frame, so setEditState can move it by
    // changing just its left edge.
    avatarImageView_ = std::make_shared<kit::ImageView>();
    content->addSubview(avatarImageView_);
    avatarImageView_->makeConstraints([](kit::ConstraintMaker& make) {
        make.left().equalTo(kAvatarInset);
        make.top().equalTo(10);
        make.width().equalTo(36);
        make.height().equalTo(36);
    });
    nicknameLabel_ = std::make_shared<kit::Label>(kit::Rect{100, 10, width - 200, 20});
    createTimeLabel_ = std::make_shared<kit::Label>(kit::Rect{width - 100, 10, 90, 20});
    introLabel_ = std::make_shared<kit::Label>(kit::Rect{11, 52, width - 22, 20});
    coverImageView_ = std::make_shared<kit::ImageView>(kit::Rect{11, 78, 145, 95});
    locLabel_ = std::make_shared<kit::Label>(kit::Rect{166, 150, width - 177, 20});
    for (const auto& v : std::initializer_list<std::shared_ptr<kit::View>>{
             nicknameLabel_, createTimeLabel_, introLabel_, coverImageView_, locLabel_})
        content->addSubview(v);
    // The cell owns the button; the action reaches the cell without keeping it alive.
    selectButton_->addAction(kit::ControlEvent::touchUpInside,
                             kit::whileAlive(this, [](IWMyCollectTableViewCell& self,
                                                      kit::Control&) { self.selectBtnClick(); }));
    // The cell starts outside edit mode, with the select button hidden and the avatar at the 11 pt
    // inset. data_ is still default at this point, so nothing is selected.
    setEditState(false);
}

void IWMyCollectTableViewCell::setData(const IWMyCollectDetailModel& data) {
    data_ = data;
    std::optional<kit::Url> avatar;
    // A missing or unparsable small-avatar URL leaves avatar empty, and the loader is given only
    // the named placeholder image.
    if (data.avatar_small) avatar = kit::Url::parse(data.avatar_small->text());
    kit::setImageWithUrl(avatarImageView_, avatar, kit::Image::named("cm_avatar_small"));
    nicknameLabel_->setText(data.nick_name);
    // With no collect time the label is cleared, so a reused cell does not keep its previous row's
    // date.
    createTimeLabel_->setText(data.collect_time ? IW::stringFormatBy(*data.collect_time, 1)
                                                : std::nullopt);
    introLabel_->setText(data.show_intro);
    kit::setImageWithUrl(coverImageView_, IWPrimaryMediaUrl(data.video_cover_290x190));
    locLabel_->setText(data.scenic_name);
    // The button follows the model's flag even while hidden, so it already shows the right state
    // when edit mode is turned on.
    selectButton_->setSelected(data.selected);
}

void IWMyCollectTableViewCell::setEditState(bool editState) {
    editState_ = editState;
    selectButton_->setHidden(!editState);
    // On entering edit mode the button is re-synced from data_. A tap flips only the button, and
    // data_ is the cell's own copy, which the controller's toggle does not reach until the next
    // setData.
    if (editState) selectButton_->setSelected(data_.selected);
    // For example, entering edit mode moves the avatar's left edge from 11 pt to 45 pt. That
    // clears the 30 pt select button at x 8, whose right edge is at 38 pt.
    const double inset = editState ? kAvatarInsetEditing : kAvatarInset;
    avatarImageView_->updateConstraints(
        [inset](kit::ConstraintMaker& make) { make.left().equalTo(inset); });
    // Layout runs at once, so avatarInset, which reads the avatar's frame, reports the new
    // position right away.
    contentView()->layoutIfNeeded();
}

double IWMyCollectTableViewCell::avatarInset() const {
    return avatarImageView_->frame().origin.x;
}

void IWMyCollectTableViewCell::selectBtnClick() {
    // This flips only the button; recording the selection in the model is left to the delegate.
    selectButton_->setSelected(!selectButton_->isSelected());
    if (auto d = delegate()) d->tableViewCell(*this, *selectButton_);
}
