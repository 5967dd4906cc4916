#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/base/Date.h"

namespace kit {

// The time zone that local dates (texts, calendar days) are read and written in. It follows the
// system's zone unless set; tests pin one so their expectations do not depend on the machine.
std::string deviceTimeZone();
// Takes an Olson id ("Asia/Shanghai") or a GMT offset id ("GMT+08:00"); an empty id goes back to
// following the system. An unknown id changes nothing and answers false.
bool setDeviceTimeZone(std::string_view id);

// The distance between two moments split into calendar units of the Gregorian calendar in the
// device zone. Each unit is counted after all larger units have been taken out, so 40 days back
// from mid-June is 1 month, 1 week and 2 days rather than 5 weeks and 5 days. When `to` is
// earlier than `from` every unit is zero or negative.
struct DateComponents {
    int64_t years = 0;
    int64_t months = 0;
    int64_t weeks = 0;
    int64_t days = 0;
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;

    bool operator==(const DateComponents&) const = default;
};

DateComponents components(Date from, Date to);

// Calendar days in the device zone, relative to Date::now() on the kit clock.
bool isToday(Date date);
bool isYesterday(Date date);
bool isSameDay(Date a, Date b);

}  // namespace kit
