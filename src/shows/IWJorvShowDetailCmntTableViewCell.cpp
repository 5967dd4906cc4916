/*
 * Lays out a comment cell by fixed frames: the avatar at the left, the nickname above and the text
 * below, both from one left edge, with sizeThatFits measuring the same height that layoutSubviews
 * then gives the text.
 */
#include "shows/IWJorvShowDetailCmntTableViewCell.h"

#include "kit/ui/Font.h"
#include "kit/ui/Screen.h"

namespace {
// The text's left edge is the 12-point margin, the 30-point avatar and a 10-point gap.
constexpr double kCmntTextLeft = 52;
constexpr double kCmntTextTop = 30;
constexpr double kBottomGap = 10;
}  // namespace

IWJorvShowDetailCmntTableViewCell::IWJorvShowDetailCmntTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::defaultStyle, kIdentifier) {}

std::shared_ptr<IWJorvShowDetailCmntTableViewCell> IWJorvShowDetailCmntTableViewCell::make() {
    auto cell = std::make_shared<IWJorvShowDetailCmntTableViewCell>();
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::none);
    // A screen-wide starting frame gives the first layoutSubviews a width to measure the text
    // against.
    cell->setFrame({0, 0, kit::Screen::main().bounds().size.width, 44});
    auto content = cell->contentView();
    cell->avatarImageView_ = std::make_shared<kit::ImageView>();
    content->addSubview(cell->avatarImageView_);
    cell->nicknameLabel_ = std::make_shared<kit::Label>();
    cell->nicknameLabel_->setFont(kit::Font::systemFont(13));
    content->addSubview(cell->nicknameLabel_);
    cell->cmntLabel_ = std::make_shared<kit::Label>();
    cell->cmntLabel_->setFont(kit::Font::systemFont(14));
    cell->cmntLabel_->setNumberOfLines(0);
    content->addSubview(cell->cmntLabel_);
    cell->layoutSubviews();
    return cell;
}

kit::Size IWJorvShowDetailCmntTableViewCell::sizeThatFits(kit::Size size) const {
    const double textWidth = size.width - kCmntTextLeft - 12;
    // Measures the label's current text, so the text must be set before the height is asked for;
    // 34 points of text gives 30 + 34 + 10 = 74.
    const double text = cmntLabel_->sizeThatFits({textWidth, 0}).height;
    return {size.width, kCmntTextTop + text + kBottomGap};
}

void IWJorvShowDetailCmntTableViewCell::layoutSubviews() {
    kit::TableViewCell::layoutSubviews();
    const double width = frame().size.width;
    avatarImageView_->setFrame({12, 8, 30, 30});
    nicknameLabel_->setFrame({kCmntTextLeft, 8, width - kCmntTextLeft - 12, 18});
    // The same width as in sizeThatFits, so the height laid out here matches the height measured
    // there.
    const double textWidth = width - kCmntTextLeft - 12;
    cmntLabel_->setFrame(
        {kCmntTextLeft, kCmntTextTop, textWidth, cmntLabel_->sizeThatFits({textWidth, 0}).height});
}
