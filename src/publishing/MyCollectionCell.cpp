/*
 * Builds the grid cell: a thumbnail that fills the cell and a round tick button in the top right
 * corner whose selected state follows setIsChosse.
 */
#include "publishing/MyCollectionCell.h"

#include "kit/image/Image.h"

std::shared_ptr<MyCollectionCell> MyCollectionCell::create() {
    auto cell = std::make_shared<MyCollectionCell>();
    cell->imageview_ = std::make_shared<kit::ImageView>();
    cell->imageview_->setContentMode(kit::ContentMode::scaleAspectFill);
    cell->imageview_->setClipsToBounds(true);
    cell->contentView()->addSubview(cell->imageview_);
    cell->seleceButton_ = std::make_shared<kit::Button>();
    cell->seleceButton_->setBackgroundColor(kit::Color::fromRGB(0, 0, 0, 0.1));
    cell->seleceButton_->setImage(kit::Image::named("iw_unselected"));
    cell->seleceButton_->setImage(kit::Image::named("iw_selected"), kit::ControlState::selected);
    // The tick button takes no touches, so a tap on it reaches the grid as a tap on the cell.
    cell->seleceButton_->setUserInteractionEnabled(false);
    cell->contentView()->addSubview(cell->seleceButton_);
    return cell;
}

void MyCollectionCell::layoutSubviews() {
    kit::CollectionViewCell::layoutSubviews();
    const double w = bounds().size.width;
    imageview_->setFrame(bounds());
    // A 90-wide cell gets a 22.5 square tick at x = 64.5, y = 3; a radius of w / 8, half the side,
    // makes it a circle.
    seleceButton_->setFrame({{w * 3 / 4 - 3, 3}, {w / 4, w / 4}});
    seleceButton_->layer().setCornerRadius(w / 8);
}

void MyCollectionCell::setIsChosse(bool chosen) {
    isChosse_ = chosen;
    seleceButton_->setSelected(chosen);
}
