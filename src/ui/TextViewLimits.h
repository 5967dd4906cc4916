#pragma once
#include <cstdint>
#include <optional>

#include "kit/ui/TextView.h"

// A maximum length and a growing height for text views, grouped under IW. Both act only while
// the text view is its own delegate: setMaxLength makes it so, and a screen that gives the text
// view another delegate afterwards switches both off.
namespace IW {

// The longest text, in UTF-16 units, that user edits may leave. An edit that would go past it
// keeps what fits of its text, cut at a code-point boundary; an edit with no room left is
// refused; deleting is always allowed. A negative maximum limits nothing. Text set by code is
// not checked.
void setMaxLength(kit::TextView& textView, int64_t maxLength);
std::optional<int64_t> maxLength(const kit::TextView& textView);

// With canAutoHeight on, scrolling is off while the text fits within maxAutoHeight, so that a
// text view sized by its content grows with the text up to that height and scrolls beyond it.
// Checked on every user edit.
void setCanAutoHeight(kit::TextView& textView, bool canAutoHeight);
bool canAutoHeight(const kit::TextView& textView);  // false until set
// Kept with single precision; the largest finite double until set.
void setMaxAutoHeight(kit::TextView& textView, double maxAutoHeight);
double maxAutoHeight(const kit::TextView& textView);

// Whether the text view is its own delegate (what switches the two helpers on).
bool isOwnDelegate(const kit::TextView& textView);

}  // namespace IW
