/*
 * Builds the followed-user row. make sizes a cell to the main screen's width and the fixed row
 * height. The constructor then lays out the avatar, nickname, three counter labels and the
 * unfollow button in fixed frames measured from that width. Nothing here fills in data or wires
 * the button; the owner does both through the accessors.
 */
#include "shows/IWMyAttentionTableViewCell.h"

#include "kit/ui/Screen.h"

std::shared_ptr<IWMyAttentionTableViewCell> IWMyAttentionTableViewCell::make() {
    // The width comes from the main screen, not from the table, so the right-hand frames in the
    // constructor line up with a full-width table.
    const double width = kit::Screen::main().bounds().size.width;
    return std::make_shared<IWMyAttentionTableViewCell>(kit::Rect{0, 0, width, kRowHeight});
}

IWMyAttentionTableViewCell::IWMyAttentionTableViewCell(kit::Rect frame)
    : kit::TableViewCell(frame, kReuseIdentifier) {
    setSelectionStyle(kit::TableViewCellSelectionStyle::none);
    auto content = contentView();
    const double width = frame.size.width;
    avatarImageView_ = std::make_shared<kit::ImageView>(kit::Rect{11, 15, 50, 50});
    // The nickname's width follows the cell's width. On a 375 pt cell it is 375 - 170 = 205 pt, so
    // it ends at 277 pt, before the button, which starts at 375 - 86 = 289 pt.
    nickNameLabel_ = std::make_shared<kit::Label>(kit::Rect{72, 15, width - 170, 22});
    videosLabel_ = std::make_shared<kit::Label>(kit::Rect{72, 45, 70, 18});
    fansLabel_ = std::make_shared<kit::Label>(kit::Rect{146, 45, 70, 18});
    attentionsLabel_ = std::make_shared<kit::Label>(kit::Rect{220, 45, 70, 18});
    unAttentionButton_ = std::make_shared<kit::Button>(kit::Rect{width - 86, 25, 75, 30});
    unAttentionButton_->setTitle("取消关注");
    for (const auto& v : std::initializer_list<std::shared_ptr<kit::View>>{
             avatarImageView_, nickNameLabel_, videosLabel_, fansLabel_, attentionsLabel_,
             unAttentionButton_})
        content->addSubview(v);
}
