/*
 * Lays out an album row from the frame it is created with: a rounded square thumbnail on the left,
 * the title beside it, and a disclosure mark near the right edge.
 */
#include "publishing/MyTableViewCell.h"

std::shared_ptr<MyTableViewCell> MyTableViewCell::create(kit::Rect frame) {
    auto cell = std::make_shared<MyTableViewCell>(frame, kReuseIdentifier);
    cell->build(frame);
    return cell;
}

void MyTableViewCell::build(kit::Rect frame) {
    const double w = frame.size.width;
    const double h = frame.size.height;
    // For a 44 high row, the thumbnail is 40 by 40 at (2, 2) and the title starts at x = 48.
    cellImageview_ = std::make_shared<kit::ImageView>(kit::Rect{{2, 2}, {h - 4, h - 4}});
    cellImageview_->layer().setCornerRadius(5);
    cellImageview_->setContentMode(kit::ContentMode::scaleAspectFill);
    cellImageview_->setClipsToBounds(true);
    contentView()->addSubview(cellImageview_);
    cellTitleLabel_ = std::make_shared<kit::Label>(kit::Rect{{h + 4, 0}, {w - h, h}});
    cellTitleLabel_->setFont(kit::Font::systemFont(15));
    contentView()->addSubview(cellTitleLabel_);
    // Placed 24 in from the right edge, 16 wide.
    auto disclosure = std::make_shared<kit::Label>(kit::Rect{{w - 24, 0}, {16, h}});
    disclosure->setText(std::string("›"));
    disclosure->setFont(kit::Font::systemFont(20));
    disclosure->setTextColor(kit::Color::white(0.7));
    contentView()->addSubview(disclosure);
}
