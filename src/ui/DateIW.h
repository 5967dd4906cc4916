#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Date.h"

// Helpers on dates, grouped under IW. All of them read the device time zone and the kit clock.
namespace IW {

// Relative texts for lists and comments, measured from now in the device's calendar:
//   0  age: "3小时前", "1年前"; nullopt within the same second;
//   1  day: "今天", "昨天", else "MM-dd", or "yyyy-MM-dd" once a year or more away;
//   2  comment age: like 0 below a week, else "MM-dd" ("yyyy-MM-dd" a year or more away).
// Any other style gives nullopt. A date after now (the server's clock ahead of the device's) is
// read as now: it is not in the future for the user, only on a clock.
std::optional<std::string> stringFormatBy(kit::Date date, int64_t style);

// The date in an LDML pattern ("yyyy-MM", "d") in the device time zone.
std::string stringFromDateFormat(kit::Date date, std::string_view pattern);

}  // namespace IW
