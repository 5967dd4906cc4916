#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"

// A grey hint shown while a text view is empty, grouped under IW.
namespace IW {

// The first call puts a label on the text view (clear, as many lines as needed, light grey,
// the text view's font), 8 points below its top and 5 in from its left. From then on the label
// is hidden exactly while the text view has text: checked when any text view reports a user
// edit, when the keyboard hides and whenever this text view's text changes, by user or code.
// Each layout pass gives the label the text view's current font again.
void setPlaceholder(kit::TextView& textView, std::optional<std::string> placeholder);
std::optional<std::string> placeholder(const kit::TextView& textView);

// The label, for screens that style it; none before the first setPlaceholder.
std::shared_ptr<kit::Label> placeholderLabel(const kit::TextView& textView);
void setPlaceholderLabel(kit::TextView& textView, std::shared_ptr<kit::Label> label);

}  // namespace IW
