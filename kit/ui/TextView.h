#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Utf16.h"

namespace kit {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool shouldBeginEditing(TextView&) { return true; }
    virtual void didBeginEditing(TextView&) {}
    virtual bool shouldEndEditing(TextView&) { return true; }
    virtual void didEndEditing(TextView&) {}
    // A user edit: the range (UTF-16 units) of the current text to be replaced by replacement.
    virtual bool shouldChange(TextView&, TextRange range, const std::string& replacement) {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void didChange(TextView&) {}
};

// Editable multi-line text. Code sets text with setText(); a user's typing, pasting and
// deleting go through replace(), which asks the delegate first. Observers of the text hear
// every change, by code or by user. Content height comes from the deterministic text metrics:
// container insets (8 top and bottom) and a 5-point line padding on each side.
class TextView : public ScrollView {
public:
    static constexpr double lineFragmentPadding = 5;
    // Posted on the default notification centre: a user edit of a text view (sender: the text
    // view), and the keyboard coming and going as a text view gains and loses the focus
    // (sender: none).
    static constexpr const char* textDidChangeNotification = "TextViewTextDidChangeNotification";
    static constexpr const char* keyboardWillShowNotification = "KeyboardWillShowNotification";
    static constexpr const char* keyboardWillHideNotification = "KeyboardWillHideNotification";
    using ScrollView::ScrollView;
    KIT_TYPE_NAME(TextView)
    void describeDetails(std::vector<std::string>& out) const override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    size_t length() const { return utf16Length(text_); }  // in UTF-16 units
    Font font() const { return font_; }
    void setFont(Font font);
    std::optional<Color> textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color) { textColor_ = std::move(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    EdgeInsets textContainerInset() const { return containerInset_; }
    void setTextContainerInset(EdgeInsets insets);
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange range);

    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // User edits. Each returns whether the text changed hands: false when the delegate
    // refused, the view is not editable or the range is not in the text.
    bool replace(TextRange range, const std::string& replacement);
    bool type(const std::string& text);  // at the selection, as typing or pasting does
    bool deleteBackward();               // the selection, or the character before the caret

    // Observers of the text (every change, by code or by user).
    using TextObserver = std::function<void(TextView&)>;
    uint64_t observeText(TextObserver observer);
    void removeTextObserver(uint64_t token);

    // The height the text needs at a width: insets + lines x line height (one line at least).
    double contentHeight(double width) const;
    Size sizeThatFits(Size size) const override;

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

private:
    void textChanged();
    std::string text_;
    Font font_ = Font::systemFont(12);
    std::optional<Color> textColor_;
    TextAlignment alignment_ = TextAlignment::natural;
    bool editable_ = true;
    EdgeInsets containerInset_{8, 0, 8, 0};
    TextRange selection_;
    std::weak_ptr<TextViewDelegate> delegate_;
    std::map<uint64_t, TextObserver> observers_;
    uint64_t nextToken_ = 1;
};

}  // namespace kit
