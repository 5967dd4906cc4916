/*
 * Keeps a placeholder label attached to a text view and shows it only while the text is empty.
 * setPlaceholder creates the label once. On its first call it also wires two notification
 * observers, a text observer and a layout hook, and their state lives in attachments under fixed
 * keys. Every trigger ends in applyVisibility, and the layout hook also gives the label the
 * current font and rebuilds its constraints. The getters read the attachments back, so they answer
 * nothing until setPlaceholder has run.
 */
#include "ui/TextViewPlaceholder.h"

#include "kit/base/WhileAlive.h"
#include "kit/runtime/NotificationCenter.h"

namespace IW {

using kit::Label;
using kit::TextView;

namespace {

constexpr const char* kLabelKey = "IW.textView.placeholderLabel";
constexpr const char* kPlaceholderKey = "IW.textView.placeholder";
constexpr const char* kWatchKey = "IW.textView.placeholderWatch";

// What a text view with a placeholder listens to. Attached to the text view, so the
// registrations end when it goes.
struct Watch {
    kit::ObserverToken textDidChange;
    kit::ObserverToken keyboardWillHide;
};

void applyVisibility(TextView& textView) {
    if (auto label = placeholderLabel(textView)) label->setHidden(!textView.text().empty());
}

void placeLabel(kit::View& view) {
    auto& textView = static_cast<TextView&>(view);
    auto label = placeholderLabel(textView);
    // Skips when the label was taken off or placed under another view, so a label moved elsewhere
    // keeps its own layout.
    if (!label || label->superview().get() != &textView) return;
    label->setFont(textView.font());
    // The constraint closure works through the shared owner; shared_from_this requires the text
    // view to be owned by a shared_ptr already.
    auto self = textView.shared_from_this();
    // The right edge sits 5 points beyond the text view's, matching the left inset's shift.
    label->remakeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(self->topAnchor()).offset(8);
        make.left().equalTo(self->leftAnchor()).offset(5);
        make.right().equalTo(self->rightAnchor()).offset(5);
    });
    // The constraints were made after this pass resolved the subviews; resolve them now.
    textView.layoutSubviews();
}

void startWatching(TextView& textView) {
    // The handler ignores the notification and re-checks the bound text view; the nullptr sender
    // below means no sender filter.
    auto check = kit::whileAlive(
        &textView, [](TextView& view, const kit::Notification&) { applyVisibility(view); });
    auto& center = kit::NotificationCenter::defaultCenter();
    auto watch = std::make_shared<Watch>();
    watch->textDidChange = center.addObserver(TextView::textDidChangeNotification, nullptr, check);
    watch->keyboardWillHide =
        center.addObserver(TextView::keyboardWillHideNotification, nullptr, check);
    // Storing the tokens on the text view ties the registrations to its lifetime, and the presence
    // of kWatchKey marks that watching has started.
    textView.setAttached(kWatchKey, watch);
    textView.observeText([](TextView& changed) { applyVisibility(changed); });
    textView.addLayoutHook(placeLabel);
}

}  // namespace

void setPlaceholder(TextView& textView, std::optional<std::string> text) {
    // A label supplied earlier through setPlaceholderLabel is kept and is not restyled here.
    if (!placeholderLabel(textView)) {
        auto label = std::make_shared<Label>();
        label->setBackgroundColor(kit::Color::clear());
        label->setNumberOfLines(0);
        label->setTextColor(kit::Color::lightGray());
        label->setFont(textView.font());
        textView.addSubview(label);
        setPlaceholderLabel(textView, label);
    }
    // Guarded by the attachment so repeated calls register neither duplicate observers nor a
    // second layout hook.
    if (!textView.attached(kWatchKey)) startWatching(textView);
    // Stored even when nullopt, so placeholder() answers nullopt both before any call and after a
    // call that sets none.
    textView.setAttached(kPlaceholderKey, text);
    // The label is present here, either created above or supplied earlier.
    placeholderLabel(textView)->setText(text);
    applyVisibility(textView);
}

std::optional<std::string> placeholder(const TextView& textView) {
    auto value = textView.attachedAs<std::optional<std::string>>(kPlaceholderKey);
    return value ? *value : std::nullopt;
}

std::shared_ptr<Label> placeholderLabel(const TextView& textView) {
    auto value = textView.attachedAs<std::shared_ptr<Label>>(kLabelKey);
    return value ? *value : nullptr;
}

void setPlaceholderLabel(TextView& textView, std::shared_ptr<Label> label) {
    // A null label removes the attachment rather than storing a null pointer, so the next
    // setPlaceholder builds a fresh label.
    if (!label) {
        textView.removeAttached(kLabelKey);
        return;
    }
    textView.setAttached(kLabelKey, std::move(label));
}

}  // namespace IW
