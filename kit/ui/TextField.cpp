/*
 * Implements a text field's edits and focus. Every user edit goes through userChanged, which
 * stores the text and then sends editing-changed. Focus changes first ask the delegate and then
 * send editing-began or editing-ended. A secure field is described with one star per code point.
 */
#include "kit/ui/TextField.h"

namespace kit {

namespace {

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx); "é", which is two bytes, counts
// as 1.
size_t codePointCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

void TextField::describeDetails(std::vector<std::string>& out) const {
    if (!text_.empty()) {
        if (secure_)
            out.push_back("text=" + describeQuoted(std::string(codePointCount(text_), '*')));
        else
            out.push_back("text=" + describeQuoted(text_));
    } else if (placeholder_) {
        out.push_back("placeholder=" + describeQuoted(*placeholder_));
    }
    Control::describeDetails(out);
}

void TextField::userChanged(std::string text) {
    text_ = std::move(text);
    // Keeps the field alive while action targets run, even if one of them drops the last other
    // reference.
    auto keep = shared_from_this();
    sendActions(ControlEvent::editingChanged);
}

bool TextField::type(const std::string& text) {
    if (!isEnabled()) return false;
    userChanged(text_ + text);
    return true;
}

bool TextField::deleteBackward() {
    if (!isEnabled() || text_.empty()) return false;
    // Steps back to the lead byte of the last code point: for "aé" (61 C3 A9) cut ends at 1,
    // leaving "a".
    size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80)
        --cut;
    userChanged(text_.substr(0, cut));
    return true;
}

bool TextField::replaceText(const std::string& text) {
    if (!isEnabled()) return false;
    userChanged(text);
    return true;
}

bool TextField::pressReturn() {
    auto d = delegate();
    // With no delegate, the return is accepted.
    return !d || d->shouldReturn(*this);
}

bool TextField::becomeFirstResponder() {
    if (!isEnabled()) return false;
    // The delegate can veto before the base takes focus; a veto sends no event.
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    sendActions(ControlEvent::editingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    // Recorded before resigning, so the end events fire only when the field actually had focus.
    const bool was = isFirstResponder();
    if (!View::resignFirstResponder()) return false;
    if (was) {
        sendActions(ControlEvent::editingDidEnd);
        if (auto d = delegate()) d->didEndEditing(*this);
    }
    return true;
}

}  // namespace kit
