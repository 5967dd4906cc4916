/*
 * Declares a text view with optional text and colour, a font, an alignment, a line count and a
 * preferred wrapping width. The text, font and line-count setters ask for layout. Colour,
 * alignment and preferred width are stored without asking for it. Both sizing methods measure the
 * text through TextMetrics, and they differ only in the width they pass.
 */
#pragma once
#include <optional>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"

namespace kit {

enum class TextAlignment { left, center, right, justified, natural };

// A text. Its size comes from the deterministic text metrics.
class Label : public View {
public:
    // Both constructors turn user interaction off, so every label starts non-interactive.
    Label() { setUserInteractionEnabled(false); }
    explicit Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

    KIT_TYPE_NAME(Label)
    void describeDetails(std::vector<std::string>& out) const override;

    std::optional<std::string> text() const { return text_; }
    void setText(std::optional<std::string> text);
    Font font() const { return font_; }
    void setFont(Font font);
    std::optional<Color> textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color) { textColor_ = std::move(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    int numberOfLines() const { return lines_; }  // 0: as many as needed
    void setNumberOfLines(int lines);
    // Where a label with numberOfLines 0 wraps when laid out by constraints; 0: no wrapping.
    double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
    // Changing the width does not ask for layout, unlike setText and setFont.
    void setPreferredMaxLayoutWidth(double width) { preferredMaxWidth_ = width; }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;

private:
    std::optional<std::string> text_;
    Font font_ = Font::systemFont(17);
    std::optional<Color> textColor_;
    TextAlignment alignment_ = TextAlignment::natural;
    // Defaults to one line, which the sizing methods measure with a width of 0.
    int lines_ = 1;
    double preferredMaxWidth_ = 0;
};

}  // namespace kit
