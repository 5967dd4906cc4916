#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Date.h"

// Helpers on texts, grouped under IW like the other helpers on value types.
namespace IW {

// True when the text holds nothing once white space and line breaks are trimmed from both ends.
// White space is Unicode's (tabs, the no-break space U+00A0, the ideographic space U+3000, line
// and paragraph separators); a text that is not valid UTF-8 is never blank. An absent text is
// not a blank one and answers false.
bool isEmpty(std::string_view text);
bool isEmpty(const std::string& text);
bool isEmpty(const char* text);
bool isEmpty(const std::optional<std::string>& text);

// Reads "yyyy-MM-dd HH:mm:ss" in the device time zone; nullopt when the text does not parse.
std::optional<kit::Date> dateISO8601(std::string_view text);

}  // namespace IW
