/*
 * Keeps a UTF-8 text whose selections and edits are counted in UTF-16 units. User edits pass
 * through replace(), where the delegate may veto them. Text, font and inset changes all go through
 * textChanged(), which resizes the scroll content at the current width and then calls the text
 * observers. Focus changes ask the delegate, let ScrollView decide the responder state, then post
 * the keyboard notifications.
 */
#include "kit/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "kit/runtime/NotificationCenter.h"
#include "kit/ui/TextMetrics.h"

namespace kit {

void TextView::describeDetails(std::vector<std::string>& out) const {
    out.push_back("text=" + describeQuoted(text_));
    ScrollView::describeDetails(out);
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    // Text set by code leaves the caret after its last UTF-16 unit, with nothing selected.
    selection_ = {length(), 0};
    textChanged();
}

void TextView::setFont(Font font) {
    font_ = font;
    textChanged();
}

void TextView::setTextContainerInset(EdgeInsets insets) {
    containerInset_ = insets;
    textChanged();
}

void TextView::setSelectedRange(TextRange range) {
    size_t n = length();
    range.location = std::min(range.location, n);
    // Location is clamped first so the subtraction cannot wrap: with a length of 5, {3, 10}
    // becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.length = std::min(range.length, n - range.location);
    selection_ = range;
}

bool TextView::replace(TextRange range, const std::string& replacement) {
    if (!editable_) return false;
    // Holds a reference so the view outlives a delegate or observer that drops the last one during
    // the edit.
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->shouldChange(*this, range, replacement)) return false;
    auto changed = replacingUtf16Range(text_, range, replacement);
    if (!changed) return false;
    text_ = std::move(*changed);
    // The caret lands just after the inserted text, counted in UTF-16 units like the range.
    selection_ = {range.location + utf16Length(replacement), 0};
    textChanged();
    if (auto d = delegate()) d->didChange(*this);
    NotificationCenter::defaultCenter().post(textDidChangeNotification, this);
    return true;
}

bool TextView::type(const std::string& text) {
    return replace(selection_, text);
}

bool TextView::deleteBackward() {
    if (selection_.length > 0) return replace(selection_, "");
    if (selection_.location == 0) return false;
    std::u16string units = toUtf16(text_);
    size_t at = std::min(selection_.location, units.size());
    size_t n = 1;
    // A low surrogate preceded by a high one is a single code point, so both units go; removing
    // only one would make replacingUtf16Range refuse the split.
    if (at >= 2 && units[at - 1] >= 0xDC00 && units[at - 1] <= 0xDFFF && units[at - 2] >= 0xD800 &&
        units[at - 2] <= 0xDBFF) {
        n = 2;
    }
    return replace({at - n, n}, "");
}

uint64_t TextView::observeText(TextObserver observer) {
    uint64_t token = nextToken_++;
    observers_[token] = std::move(observer);
    return token;
}

void TextView::removeTextObserver(uint64_t token) {
    observers_.erase(token);
}

void TextView::textChanged() {
    double w = bounds().size.width;
    setContentSize({w, contentHeight(w)});
    // Observers run from a copy, so a callback may add or remove observers without disturbing the
    // loop.
    std::vector<TextObserver> due;
    for (auto& [t, o] : observers_)
        due.push_back(o);
    for (auto& o : due)
        o(*this);
    setNeedsLayout();
}

double TextView::contentHeight(double width) const {
    double textWidth =
        width - containerInset_.left - containerInset_.right - 2 * lineFragmentPadding;
    Size s = TextMetrics::size(text_, font_, std::max(textWidth, 1.0));
    // At least one line height, rounded up: 14.3 gives 15, and the 1e-9 keeps a height that is 15
    // plus rounding noise at 15 rather than 16.
    double lines = std::max(s.height, std::ceil(font_.lineHeight() - 1e-9));
    return containerInset_.top + lines + containerInset_.bottom;
}

Size TextView::sizeThatFits(Size size) const {
    return {size.width, contentHeight(size.width)};
}

bool TextView::becomeFirstResponder() {
    // A view that already has the focus returns true without asking the delegate; the keyboard
    // notification is posted only once ScrollView has accepted the focus.
    if (isFirstResponder()) return true;
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
    if (!ScrollView::becomeFirstResponder()) return false;
    NotificationCenter::defaultCenter().post(keyboardWillShowNotification);
    if (auto d = delegate()) d->didBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = delegate(); d && !d->shouldEndEditing(*this)) return false;
    ScrollView::resignFirstResponder();
    NotificationCenter::defaultCenter().post(keyboardWillHideNotification);
    if (auto d = delegate()) d->didEndEditing(*this);
    return true;
}

}  // namespace kit
