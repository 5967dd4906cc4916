/*
 * Builds a clip cell for the clip choice and keeps its check mark in step with the cell. create
 * adds a cover that fills the cell and is clipped to it, plus a check button that takes no
 * touches. setSelected copies the cell's selected state onto the button, and layoutSubviews sizes
 * both.
 */
#include "capture/IWVideoManagerCollectionViewCell.h"

#include "kit/image/Image.h"

std::shared_ptr<IWVideoManagerCollectionViewCell> IWVideoManagerCollectionViewCell::create() {
    auto cell = std::make_shared<IWVideoManagerCollectionViewCell>();
    auto& imageView_ = cell->imageView_;
    auto& button_ = cell->button_;
    auto contentView = [&] { return cell->contentView(); };
    imageView_ = std::make_shared<kit::ImageView>();
    imageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    imageView_->setClipsToBounds(true);
    contentView()->addSubview(imageView_);
    button_ = std::make_shared<kit::Button>();
    button_->setImage(kit::Image::named("vd_check"));
    button_->setImage(kit::Image::named("vd_check_selected"), kit::ControlState::selected);
    // The mark only shows the choice; a tap anywhere on the cell makes it.
    button_->setUserInteractionEnabled(false);
    contentView()->addSubview(button_);
    return cell;
}

void IWVideoManagerCollectionViewCell::setSelected(bool selected) {
    // The base call runs first, so the cell's own state is set before the mark copies it.
    kit::CollectionViewCell::setSelected(selected);
    button_->setSelected(selected);
}

void IWVideoManagerCollectionViewCell::layoutSubviews() {
    kit::CollectionViewCell::layoutSubviews();
    const kit::Rect b = bounds();
    imageView_->setFrame(b);
    // The mark is 22 points square, 4 points from the top and right edges. On an 80-wide cell it
    // sits at (54, 4).
    button_->setFrame({{b.size.width - 26, 4}, {22, 22}});
}
