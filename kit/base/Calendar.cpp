#include "kit/base/Calendar.h"

#include <chrono>
#include <cstdlib>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/ucal.h>

#include <mutex>
#include <stdexcept>

#include "kit/base/IcuCalendar.h"

namespace kit {
namespace {

std::mutex& zoneMutex() {
    static std::mutex m;
    return m;
}

// Empty while the device follows the system's zone.
std::string& zoneOverride() {
    static std::string id;
    return id;
}

bool isUnknownZone(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
    }
}

int32_t julianDay(Date date) {
    auto cal = icu_support::makeDeviceCalendar();
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(icu_support::toUDate(date), status);
    int32_t day = cal->get(UCAL_JULIAN_DAY, status);
    check(status, "calendar day");
    return day;
}

}  // namespace

std::string deviceTimeZone() {
    {
        std::lock_guard lock(zoneMutex());
        if (!zoneOverride().empty()) return zoneOverride();
    }
    // Asking the system for its zone costs more than the date work itself, and every date of
    // every answer asks; the answer is kept for a short while and dropped when TZ changes.
    struct HostZone {
        std::string tz;
        std::string id;
        std::chrono::steady_clock::time_point detectedAt;
        bool known = false;
    };
    static std::mutex hostMutex;
    static HostZone cached;
    const char* tzEnv = std::getenv("TZ");
    const std::string tz = tzEnv ? tzEnv : "";
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(hostMutex);
        if (cached.known && cached.tz == tz && now - cached.detectedAt < std::chrono::seconds(60)) {
            return cached.id;
        }
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    std::string id = "GMT";  // a host whose zone cannot be told runs on GMT, as the platform does
    if (host && !isUnknownZone(*host)) {
        icu::UnicodeString name;
        host->getID(name);
        id = toUtf8(name);
    }
    std::lock_guard lock(hostMutex);
    cached = HostZone{tz, id, now, true};
    return id;
}

bool setDeviceTimeZone(std::string_view id) {
    if (!id.empty()) {
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
        if (!zone || isUnknownZone(*zone)) return false;
    }
    std::lock_guard lock(zoneMutex());
    zoneOverride() = std::string(id);
    return true;
}

namespace icu_support {

std::unique_ptr<icu::TimeZone> makeDeviceTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(deviceTimeZone())));
    if (!zone) throw std::runtime_error("time zone: out of memory");
    return zone;
}

std::unique_ptr<icu::Calendar> makeDeviceCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    auto cal = std::make_unique<icu::GregorianCalendar>(makeDeviceTimeZone().release(),
                                                        icu::Locale("en_US_POSIX"), status);
    check(status, "calendar");
    return cal;
}

}  // namespace icu_support

DateComponents components(Date from, Date to) {
    auto cal = icu_support::makeDeviceCalendar();
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(icu_support::toUDate(from), status);
    const UDate target = icu_support::toUDate(to);
    DateComponents out;
    // fieldDifference moves the calendar forward by what it counted, so each smaller unit only
    // sees what is left after the larger ones.
    const std::pair<UCalendarDateFields, int64_t*> steps[] = {
        {UCAL_YEAR, &out.years},         {UCAL_MONTH, &out.months},
        {UCAL_WEEK_OF_YEAR, &out.weeks}, {UCAL_DATE, &out.days},
        {UCAL_HOUR_OF_DAY, &out.hours},  {UCAL_MINUTE, &out.minutes},
        {UCAL_SECOND, &out.seconds},
    };
    for (const auto& [field, slot] : steps)
        *slot = cal->fieldDifference(target, field, status);
    check(status, "calendar difference");
    return out;
}

bool isSameDay(Date a, Date b) {
    return julianDay(a) == julianDay(b);
}

bool isToday(Date date) {
    return isSameDay(date, Date::now());
}

bool isYesterday(Date date) {
    return julianDay(date) == julianDay(Date::now()) - 1;
}

}  // namespace kit
