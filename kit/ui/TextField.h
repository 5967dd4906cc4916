#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Control.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"

namespace kit {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField&) { return true; }
    virtual void didEndEditing(TextField&) {}
    // The return key: true lets the field do its default (nothing here but the answer).
    virtual bool shouldReturn(TextField&) { return true; }
};

enum class KeyboardType { defaultType, numberPad, phonePad, emailAddress };
enum class ReturnKeyType { defaultKey, done, go, next };

// A one-line editable text. Code sets text with setText() and no event is sent; a user's
// typing goes through type() / deleteBackward() / replaceText(), which send editing-changed, as
// the platform does for keyboard input. A disabled field takes no focus and no typing. A
// secure field describes its text as dots, never the text itself.
class TextField : public Control {
public:
    using Control::Control;
    KIT_TYPE_NAME(TextField)
    void describeDetails(std::vector<std::string>& out) const override;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    std::optional<std::string> placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> text) { placeholder_ = std::move(text); }
    Font font() const { return font_; }
    void setFont(Font font) { font_ = font; }
    std::optional<Color> textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color) { textColor_ = std::move(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType type) { keyboard_ = type; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // User edits; false when the field is disabled. Each sends editing-changed.
    bool type(const std::string& text);         // appended, as typing or pasting at the end does
    bool deleteBackward();                      // the last character (a whole code point)
    bool replaceText(const std::string& text);  // the whole text, as select-all and paste do
    // The return key: asks the delegate; true when it agreed.
    bool pressReturn();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

private:
    void userChanged(std::string text);
    std::string text_;
    std::optional<std::string> placeholder_;
    Font font_ = Font::systemFont(14);
    std::optional<Color> textColor_;
    TextAlignment alignment_ = TextAlignment::natural;
    bool secure_ = false;
    KeyboardType keyboard_ = KeyboardType::defaultType;
    ReturnKeyType returnKey_ = ReturnKeyType::defaultKey;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace kit
