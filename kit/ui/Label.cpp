/*
 * Implements the label's setters, which ask for layout, and its sizing through the text metrics.
 */
#include "kit/ui/Label.h"

#include "kit/runtime/MainThread.h"
#include "kit/ui/TextMetrics.h"

namespace kit {

void Label::describeDetails(std::vector<std::string>& out) const {
    if (text_) out.push_back("text=" + describeQuoted(*text_));
}

void Label::setText(std::optional<std::string> text) {
    KIT_ASSERT_MAIN_THREAD();
    text_ = std::move(text);
    setNeedsLayout();
}

void Label::setFont(Font font) {
    // Code that restyles a label on every layout pass must not ask for another pass each time.
    if (font == font_) return;
    font_ = font;
    setNeedsLayout();
}

void Label::setNumberOfLines(int lines) {
    // A negative count becomes 0, which means as many lines as needed.
    lines_ = lines < 0 ? 0 : lines;
    setNeedsLayout();
}

Size Label::sizeThatFits(Size size) const {
    // Absent or empty text measures 0 by 0 without consulting the metrics.
    if (!text_ || text_->empty()) return {0, 0};
    // A single-line label passes 0 as the width whatever width is offered.
    double maxWidth = lines_ == 1 ? 0 : size.width;
    return TextMetrics::size(*text_, font_, maxWidth, lines_);
}

Size Label::intrinsicContentSize() const {
    if (!text_ || text_->empty()) return {0, 0};
    // The intrinsic size wraps at preferredMaxLayoutWidth instead of an offered width.
    double maxWidth = lines_ == 1 ? 0 : preferredMaxWidth_;
    return TextMetrics::size(*text_, font_, maxWidth, lines_);
}

}  // namespace kit
