#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Date.h"

namespace kit {

// Date texts with LDML patterns ("yyyy-MM-dd HH:mm:ss"), in the Gregorian calendar and the device
// time zone (kit/base/Calendar.h), with POSIX digits and names so a text never depends on the
// user's language settings.
std::string formatDate(Date date, std::string_view pattern);

// Strict: the whole text must match the pattern and name a real moment. Out-of-range fields
// (month 13, day 32, 30 February, hour 24), digits other than ASCII and trailing text all give
// nullopt rather than a date rolled over or read in part. Literal matching stays ICU's: a blank
// in the pattern takes any run of white space and a number may be shorter than its field where
// a separator follows ("2026-6-15"). Callers that need an exact shape check it first.
std::optional<Date> parseDate(std::string_view text, std::string_view pattern);

}  // namespace kit
