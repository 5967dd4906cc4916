#pragma once
// Shared by the calendar and date-format sources; keeps ICU out of the public kit headers.
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>

#include "kit/base/Date.h"

namespace kit::icu_support {

std::unique_ptr<icu::TimeZone> makeDeviceTimeZone();
// A Gregorian calendar in the device zone with POSIX conventions.
std::unique_ptr<icu::Calendar> makeDeviceCalendar();

inline UDate toUDate(Date date) {
    return date.timeIntervalSince1970() * 1000.0;
}
inline Date fromUDate(UDate millis) {
    return Date::fromTimeIntervalSince1970(millis / 1000.0);
}

}  // namespace kit::icu_support
