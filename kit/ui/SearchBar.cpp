/*
 * Builds the search bar's subviews once: a content view holding the background, then a rounded
 * field view tagged 1 that holds the icon and the text label. text_ is the bar's own text.
 * showText copies either it or the placeholder into the label, and the keyboard methods edit text_
 * and then go through changed, which also tells the delegate. setFrame re-runs layoutSubviews
 * directly, so the subviews keep up with the frame.
 */
#include "kit/ui/SearchBar.h"

#include "kit/image/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

namespace {

constexpr double kFieldInset = 8;
constexpr double kIconSize = 14;

}  // namespace

// Without a frame the bar is 320 points wide and kHeight tall.
SearchBar::SearchBar() : View(Rect{0, 0, 320, kHeight}) {
    build();
}

SearchBar::SearchBar(Rect frame) : View(frame) {
    build();
}

void SearchBar::build() {
    content_ = std::make_shared<View>(bounds());
    addSubview(content_);
    background_ = std::make_shared<ImageView>();
    background_->setBackgroundColor(Color::fromRGB(201, 201, 206));
    content_->addSubview(background_);
    auto field = std::make_shared<View>();
    field->setBackgroundColor(Color::white());
    field->layer().setCornerRadius(5);
    // The tag is how layoutSubviews finds the field view again, since no member keeps it.
    field->setTag(1);
    content_->addSubview(field);
    icon_ = std::make_shared<ImageView>();
    field->addSubview(icon_);
    field_ = std::make_shared<Label>();
    field_->setFont(Font::systemFont(14));
    field->addSubview(field_);
    // The label shows the starting text and gets its frames before the bar is ever used.
    showText();
    layoutSubviews();
}

void SearchBar::describeDetails(std::vector<std::string>& out) const {
    out.push_back("text=" + describeQuoted(text_));
    if (isFirstResponder()) out.push_back("editing");
}

void SearchBar::setText(std::string text) {
    text_ = std::move(text);
    showText();
}

void SearchBar::setPlaceholder(std::optional<std::string> placeholder) {
    placeholder_ = std::move(placeholder);
    showText();
}

std::shared_ptr<const Image> SearchBar::searchIcon() const {
    return icon_->image();
}

void SearchBar::setSearchIcon(std::shared_ptr<const Image> icon) {
    icon_->setImage(std::move(icon));
}

void SearchBar::showText() {
    // The placeholder, in light gray, shows only while the text is empty and a placeholder is set;
    // otherwise the label shows the text in black.
    if (text_.empty() && placeholder_) {
        field_->setText(placeholder_);
        field_->setTextColor(Color::lightGray());
    } else {
        field_->setText(text_);
        field_->setTextColor(Color::black());
    }
}

void SearchBar::changed() {
    showText();
    if (auto d = delegate()) d->searchBarTextDidChange(*this, text_);
}

void SearchBar::typeText(const std::string& text) {
    // Typing first focuses the bar, as the keyboard would.
    if (!isFirstResponder()) becomeFirstResponder();
    text_ += text;
    changed();
}

void SearchBar::deleteBackward() {
    // Deleting from empty text does nothing and tells nobody.
    if (text_.empty()) return;
    size_t end = text_.size() - 1;
    // Step back over UTF-8 continuation bytes so a whole character goes.
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80)
        --end;
    // For "aé", whose bytes are 61 C3 A9, end starts at 2 and steps back over the continuation
    // byte A9 to 1. Erasing from there leaves "a".
    text_.erase(end);
    changed();
}

void SearchBar::pressSearchKey() {
    // Only the delegate is told; the text is left unchanged.
    if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
}

// The content_ check skips layout until build has made the subviews.
void SearchBar::setFrame(Rect frame) {
    View::setFrame(frame);
    // A title view is never in a window's layout pass, so the field follows the frame here.
    if (content_) layoutSubviews();
}

void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    content_->setFrame({0, 0, b.size.width, b.size.height});
    background_->setFrame(content_->bounds());
    // If the tagged field view is missing, only the content view and the background are laid out.
    if (auto field = content_->viewWithTag(1)) {
        // At a height of 44 the field is 28 tall and the icon sits at y = (28 - 14) / 2 = 7. At a
        // width of 320 the field is 304 wide, and the label starts at x = 26 with a width of 304 -
        // 32 = 272, which leaves a 6-point margin on the right.
        const double h = std::max(0.0, b.size.height - 2 * kFieldInset);
        field->setFrame(
            {kFieldInset, kFieldInset, std::max(0.0, b.size.width - 2 * kFieldInset), h});
        icon_->setFrame({6, (h - kIconSize) / 2, kIconSize, kIconSize});
        field_->setFrame({6 + kIconSize + 6, 0, std::max(0.0, field->bounds().size.width - 32), h});
    }
}

}  // namespace kit
