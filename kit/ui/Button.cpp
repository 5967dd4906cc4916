/*
 * Implements Button's per-state appearance. Each setter stores a value under an exact state key in
 * one of four maps and calls refresh. refresh pushes the current state's title, colour and image
 * into a label and an image view that are built on demand, then asks for layout. Reads go through
 * lookup, so a state without its own entry shows the normal state's value. layoutSubviews places
 * the image and then the title side by side inside the content insets, following the control's
 * alignments, and each part's own insets shift it.
 */
#include "kit/ui/Button.h"

#include <algorithm>

#include "kit/ui/ImageInfo.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/TextMetrics.h"

namespace kit {

namespace {
// Tries the exact key, then normal, and otherwise returns an empty value (nullopt or a null
// pointer). A key stored with an empty value still counts as found: after setTitle(nullopt,
// selected), a selected button shows no title rather than the normal one. There is no partial
// match, so a combined state falls straight to normal unless it was set under that exact
// combination.
template <class M>
typename M::mapped_type lookup(const M& m, uint32_t state) {
    if (auto it = m.find(state); it != m.end()) return it->second;
    if (auto it = m.find(ControlState::normal); it != m.end()) return it->second;
    return {};
}
}  // namespace

void Button::describeDetails(std::vector<std::string>& out) const {
    if (auto t = currentTitle()) out.push_back("title=" + describeQuoted(*t));
    if (auto i = currentImage()) out.push_back("image=" + imageNameOf(i.get()));
    if (auto b = currentBackgroundImage()) out.push_back("background=" + imageNameOf(b.get()));
    Control::describeDetails(out);
}

void Button::setTitle(std::optional<std::string> title, uint32_t state) {
    titles_[state] = std::move(title);
    refresh();
}

std::optional<std::string> Button::titleForState(uint32_t state) const {
    return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, uint32_t state) {
    titleColors_[state] = std::move(color);
    refresh();
}

std::optional<Color> Button::titleColorForState(uint32_t state) const {
    return lookup(titleColors_, state);
}

void Button::setImage(std::shared_ptr<const Image> image, uint32_t state) {
    images_[state] = std::move(image);
    refresh();
}

std::shared_ptr<const Image> Button::imageForState(uint32_t state) const {
    return lookup(images_, state);
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, uint32_t state) {
    backgrounds_[state] = std::move(image);
    refresh();
}

std::shared_ptr<const Image> Button::backgroundImageForState(uint32_t state) const {
    return lookup(backgrounds_, state);
}

// Built on the first call with the 15-point system font and kept out of the description; the
// refresh that follows gives it the current title and colour. refresh calls this only while
// titleLabel_ is null, so this inner refresh does not recurse.
std::shared_ptr<Label> Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(15));
        titleLabel_->setListedInDescription(false);
        addSubview(titleLabel_);
        refresh();
    }
    return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setListedInDescription(false);
        addSubview(imageView_);
        refresh();
    }
    return imageView_;
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    refresh();
}

void Button::setSelected(bool selected) {
    Control::setSelected(selected);
    refresh();
}

void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    refresh();
}

void Button::refresh() {
    // When nothing owns the button through a shared_ptr, as while it is being constructed, no
    // label or image view is built. The values stay in the maps, and a later refresh builds the
    // views.
    bool owned = !weak_from_this().expired();  // subviews need an owned superview
    if (owned && !titleLabel_ && currentTitle()) titleLabel();
    if (owned && !imageView_ && currentImage()) imageView();
    if (titleLabel_) {
        titleLabel_->setText(currentTitle());
        titleLabel_->setTextColor(currentTitleColor());
    }
    if (imageView_) imageView_->setImage(currentImage());
    setNeedsLayout();
}

// Title and image sit side by side, so their widths add and the taller one sets the height. For
// example, a 40×18 title, a 20×20 image and insets of 5 all round give 70×30. Title insets, image
// insets and the background image are not counted.
Size Button::intrinsicContentSize() const {
    Font font = titleLabel_ ? titleLabel_->font() : Font::systemFont(15);
    auto title = currentTitle();
    Size t = title ? TextMetrics::size(*title, font, 0) : Size{0, 0};
    Size i = imageSizeOf(currentImage().get());
    return {t.width + i.width + contentInsets_.left + contentInsets_.right,
            std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom};
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    Rect content{b.origin.x + contentInsets_.left, b.origin.y + contentInsets_.top,
                 b.size.width - contentInsets_.left - contentInsets_.right,
                 b.size.height - contentInsets_.top - contentInsets_.bottom};
    Size imageSize = imageSizeOf(currentImage().get());
    Size titleSize{0, 0};
    if (titleLabel_) titleSize = titleLabel_->intrinsicContentSize();
    // The title gets whatever width the image leaves, never below zero: with content 50 wide and a
    // 20-wide image, a 40-wide title is capped at 30.
    titleSize.width =
        std::min(titleSize.width, std::max(0.0, content.size.width - imageSize.width));
    double total = imageSize.width + titleSize.width;
    double x = content.origin.x;
    switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::left:
        case ContentHorizontalAlignment::fill:
            break;
        case ContentHorizontalAlignment::right:
            x = content.origin.x + content.size.width - total;
            break;
        case ContentHorizontalAlignment::center:
            x = content.origin.x + (content.size.width - total) / 2;
            break;
    }
    auto centredY = [&](double h) {
        switch (contentVerticalAlignment()) {
            case ContentVerticalAlignment::top:
            case ContentVerticalAlignment::fill:
                return content.origin.y;
            case ContentVerticalAlignment::bottom:
                return content.origin.y + content.size.height - h;
            case ContentVerticalAlignment::center:
                break;
        }
        return content.origin.y + (content.size.height - h) / 2;
    };
    // Insets move each part: a left inset pushes it right, a right inset pulls it left.
    if (imageView_) {
        imageView_->setFrame({x + imageInsets_.left - imageInsets_.right,
                              centredY(imageSize.height) + imageInsets_.top - imageInsets_.bottom,
                              imageSize.width, imageSize.height});
    }
    if (titleLabel_) {
        titleLabel_->setFrame({x + imageSize.width + titleInsets_.left - titleInsets_.right,
                               centredY(titleSize.height) + titleInsets_.top - titleInsets_.bottom,
                               titleSize.width, titleSize.height});
    }
}

}  // namespace kit
