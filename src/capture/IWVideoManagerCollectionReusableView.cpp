/*
 * Builds the day header of the clip choice and places its two subviews: create adds a 14-point
 * title and a check button with its own selected image, and layoutSubviews sets both frames from
 * the bounds.
 */
#include "capture/IWVideoManagerCollectionReusableView.h"

#include "kit/image/Image.h"

std::shared_ptr<IWVideoManagerCollectionReusableView>
IWVideoManagerCollectionReusableView::create() {
    auto header = std::make_shared<IWVideoManagerCollectionReusableView>();
    auto& titleLabel_ = header->titleLabel_;
    auto& selectButton_ = header->selectButton_;
    titleLabel_ = std::make_shared<kit::Label>();
    titleLabel_->setFont(kit::Font::systemFont(14));
    header->addSubview(titleLabel_);
    selectButton_ = std::make_shared<kit::Button>();
    selectButton_->setImage(kit::Image::named("vd_check"));
    selectButton_->setImage(kit::Image::named("vd_check_selected"), kit::ControlState::selected);
    header->addSubview(selectButton_);
    return header;
}

void IWVideoManagerCollectionReusableView::layoutSubviews() {
    kit::CollectionReusableView::layoutSubviews();
    const kit::Rect b = bounds();
    titleLabel_->setFrame({{12, 0}, {b.size.width - 60, b.size.height}});
    // The button is 30 x 30, 10 points in from the right edge and centred vertically. On a 320 x
    // 40 header it sits at (280, 5), and the title runs from x 12 to 272.
    selectButton_->setFrame({{b.size.width - 40, (b.size.height - 30) / 2}, {30, 30}});
}
