#include "capture/IWVideoManagerCollectionReusableView.h"

#include "kit/image/Image.h"

IWVideoManagerCollectionReusableView::IWVideoManagerCollectionReusableView() {
    titleLabel_ = std::make_shared<kit::Label>();
    titleLabel_->setFont(kit::Font::systemFont(14));
    addSubview(titleLabel_);
    selectButton_ = std::make_shared<kit::Button>();
    selectButton_->setImage(kit::Image::named("cm_hook_placeholder"));
    selectButton_->setImage(kit::Image::named("cm_hook"), kit::ControlState::selected);
    addSubview(selectButton_);
}

void IWVideoManagerCollectionReusableView::layoutSubviews() {
    kit::CollectionReusableView::layoutSubviews();
    const kit::Rect b = bounds();
    titleLabel_->setFrame({{12, 0}, {b.size.width - 60, b.size.height}});
    selectButton_->setFrame({{b.size.width - 40, (b.size.height - 30) / 2}, {30, 30}});
}
