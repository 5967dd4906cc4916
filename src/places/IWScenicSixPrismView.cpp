/*
 * Builds the hexagonal tile. The nib builder makes a grey square holding a full-size cover and a
 * bold, white, centred name near the bottom. awakeFromNib lays a blur directly above the cover,
 * starting clear, and each layout masks the tile to the hexagon from hexagon() and resizes the
 * blur.
 */
#include "places/IWScenicSixPrismView.h"

#include "kit/graphics/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Nib.h"
#include "kit/ui/ShapeLayer.h"

IWScenicSixPrismView::IWScenicSixPrismView() : kit::View(kit::Rect{0, 0, kSide, kSide}) {}

void IWScenicSixPrismView::registerNib() {
    // fromNib finds tiles only after this has registered the builder.
    kit::Nib::define(
        kNibName, [](const kit::Nib::Owner&) -> std::vector<std::shared_ptr<kit::View>> {
            auto tile = std::make_shared<IWScenicSixPrismView>();
            tile->setBackgroundColor(kit::Color::white(0.85));
            tile->imageView_ = std::make_shared<kit::ImageView>(kit::Rect{0, 0, kSide, kSide});
            tile->imageView_->setContentMode(kit::ContentMode::scaleAspectFill);
            tile->addSubview(tile->imageView_);
            tile->label_ = std::make_shared<kit::Label>(kit::Rect{10, kSide - 42, kSide - 20, 20});
            tile->label_->setFont(kit::Font::boldSystemFont(13));
            tile->label_->setTextColor(kit::Color::white());
            tile->label_->setTextAlignment(kit::TextAlignment::center);
            tile->addSubview(tile->label_);
            return {tile};
        });
}

std::shared_ptr<IWScenicSixPrismView> IWScenicSixPrismView::fromNib() {
    auto views = kit::Nib::instantiate(kNibName);
    // An empty nib, or a first view of another type, gives null.
    return views.empty() ? nullptr : std::dynamic_pointer_cast<IWScenicSixPrismView>(views[0]);
}

void IWScenicSixPrismView::awakeFromNib() {
    kit::View::awakeFromNib();
    effectView_ = std::make_shared<kit::VisualEffectView>(kit::BlurEffectStyle::light);
    effectView_->setFrame(bounds());
    effectView_->setAlpha(0);
    // Placed right above the cover, so the name drawn after it stays sharp.
    if (imageView_)
        insertSubviewAbove(effectView_, imageView_);
    else
        addSubview(effectView_);
}

std::vector<kit::Point> IWScenicSixPrismView::hexagon(double width) {
    // For width 120: r is 60 and k about 6.35, giving (6.35, 30), (60, 0), (113.65, 30), (113.65,
    // 90), (60, 120) and (6.35, 90).
    const double r = width / 2;
    const double k = kSideInset * r;
    return {{k, r / 2}, {r, 0},        {2 * r - k, r / 2}, {2 * r - k, 3 * r / 2},
            {r, 2 * r}, {k, 3 * r / 2}};
}

void IWScenicSixPrismView::layoutSubviews() {
    kit::View::layoutSubviews();
    // A fresh mask on each layout makes the hexagon follow any change of bounds.
    auto mask = std::make_shared<kit::ShapeLayer>();
    mask->setFrame(bounds());
    mask->setPath(hexagon(bounds().size.width));
    layer().setMask(mask);
    if (effectView_) effectView_->setFrame(bounds());
}
