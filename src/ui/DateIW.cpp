/*
 * Turns dates into display text. stringFormatBy first clamps the date to now and measures the gap
 * with kit::components, then chooses by style between a count with a unit suffix, a day word and a
 * formatted date. stringFromDateFormat passes straight to kit::formatDate.
 */
#include "ui/DateIW.h"

#include "kit/base/Calendar.h"
#include "kit/base/DateFormat.h"

namespace IW {
namespace {

// The number comes before the suffix with no space between them: count(3, unit) gives "3" followed
// by the unit.
std::string count(int64_t n, const char* unit) {
    return std::to_string(n) + unit;
}

// The smaller units shared by the age and comment styles: days down to seconds.
std::optional<std::string> shortAge(const kit::DateComponents& c) {
    // Units are tried from largest to smallest, so only the largest non-zero one shows; 1 day and
    // 5 hours gives the days text alone.
    if (c.days != 0) return count(c.days, "天前");
    if (c.hours != 0) return count(c.hours, "小时前");
    if (c.minutes != 0) return count(c.minutes, "分钟前");
    if (c.seconds != 0) return count(c.seconds, "秒前");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> stringFormatBy(kit::Date date, int64_t style) {
    // The range check comes first, so an unknown style never reads the clock.
    if (style < 0 || style > 2) return std::nullopt;
    const kit::Date now = kit::Date::now();
    // Clamping keeps every component at zero or above.
    if (date > now) date = now;
    const kit::DateComponents c = kit::components(date, now);
    switch (style) {
        case 0:
            if (c.years != 0) return count(c.years, "年前");
            if (c.months != 0) return count(c.months, "月前");
            if (c.weeks != 0) return count(c.weeks, "周前");
            return shortAge(c);
        case 1:
            if (c.years != 0) return kit::formatDate(date, "yyyy-MM-dd");
            if (kit::isToday(date)) return "今天";
            if (kit::isYesterday(date)) return "昨天";
            return kit::formatDate(date, "MM-dd");
        default:
            if (c.years != 0) return kit::formatDate(date, "yyyy-MM-dd");
            // A gap of a week or more but under a year gives a date; anything under a week falls
            // through to shortAge.
            if (c.months != 0 || c.weeks != 0) return kit::formatDate(date, "MM-dd");
            return shortAge(c);
    }
}

std::string stringFromDateFormat(kit::Date date, std::string_view pattern) {
    return kit::formatDate(date, pattern);
}

}  // namespace IW
