/*
 * Keeps the single process-wide pair of date hooks that model fields use, plus the built-in pair
 * that reads and writes "yyyy-MM-dd HH:mm:ss" in UTC. The pair sits behind a shared pointer in a
 * mutex-guarded slot. Setters swap the pointer, while readers copy it under the lock and call the
 * hook after releasing it. A reader therefore keeps the pair it started with even if another
 * thread replaces it meanwhile. The built-in pair rests on day-count arithmetic over the proleptic
 * Gregorian calendar.
 */
#include "kit/base/ModelDateConversion.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace kit {
namespace {

struct Conversion {
    ModelDateFromText fromText;
    ModelDateToText toText;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the end of the previous year, so the leap day falls last. For
    // 1970-01-01, y becomes 1969, era is 4, doy is 306, and era * 146097 + doe comes to exactly
    // 719468, so the result is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

bool isLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int64_t daysInMonth(int64_t y, int64_t m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads `count` digits at text[pos]; false when any is not a digit.
bool digits(const std::string& text, size_t pos, size_t count, int64_t& out) {
    // No bounds check here: the only caller has already required exactly 19 characters, so every
    // pos + count stays inside the text.
    out = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<Date> utcFromText(const std::string& text) {
    // yyyy-MM-dd HH:mm:ss
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    int64_t y, mo, d, h, mi, s;
    if (!digits(text, 0, 4, y) || !digits(text, 5, 2, mo) || !digits(text, 8, 2, d) ||
        !digits(text, 11, 2, h) || !digits(text, 14, 2, mi) || !digits(text, 17, 2, s))
        return std::nullopt;
    // Hour, minute and second cannot be negative because only digits were read. A leap second such
    // as :60 is refused, and February 29 passes only in a leap year.
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const int64_t seconds = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    return Date::fromTimeIntervalSince1970(static_cast<double>(seconds));
}

std::string utcToText(Date date) {
    // Flooring drops fractional seconds, so 59.9 seconds writes as :59 rather than rounding up
    // into the next minute.
    const double t = std::floor(date.timeIntervalSince1970());
    // Four-digit years only; anything else has no text in this shape.
    if (!std::isfinite(t) || t < -62167219200.0 || t > 253402300799.0) return {};
    const auto seconds = static_cast<int64_t>(t);
    // Integer division truncates toward zero, so a time before 1970 leaves a negative remainder,
    // and stepping one day back turns it into a time of day. For seconds = -1: days 0 and rest -1
    // become rest 86399 and days -1, written as 1969-12-31 23:59:59.
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    int64_t y, m, d;
    civilFromDays(days, y, m, d);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(y),
                  static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
                  static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60));
    return buffer;
}

std::shared_ptr<const Conversion> kitConversion() {
    // The built-in pair is made once, and resetModelDateConversion installs this same object again
    // rather than a new one.
    static const auto kit = std::make_shared<const Conversion>(Conversion{utcFromText, utcToText});
    return kit;
}

std::mutex& conversionMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const Conversion>& conversionSlot() {
    // The slot starts out holding the built-in pair, set on the first use of any entry point.
    static std::shared_ptr<const Conversion> slot = kitConversion();
    return slot;
}

// Callers run the hook outside the lock, so a hook may itself read dates.
std::shared_ptr<const Conversion> current() {
    std::lock_guard lock(conversionMutex());
    // Copying the shared pointer under the lock keeps the pair alive for this caller even if
    // setModelDateConversion swaps the slot right after.
    return conversionSlot();
}

}  // namespace

void setModelDateConversion(ModelDateFromText fromText, ModelDateToText toText) {
    // The new pair is built before the lock is taken. A reader already holding the old pair keeps
    // using it until it drops its copy.
    auto next =
        std::make_shared<const Conversion>(Conversion{std::move(fromText), std::move(toText)});
    std::lock_guard lock(conversionMutex());
    conversionSlot() = std::move(next);
}

void resetModelDateConversion() {
    std::lock_guard lock(conversionMutex());
    conversionSlot() = kitConversion();
}

std::optional<Date> modelDateFromText(const std::string& text) {
    auto conversion = current();
    // An empty std::function counts as accepting nothing, so the field stays empty instead of the
    // call throwing std::bad_function_call.
    if (!conversion->fromText) return std::nullopt;
    return conversion->fromText(text);
}

std::string modelDateToText(Date date) {
    auto conversion = current();
    // An empty text makes fromDate give null, and toJson then leaves the field out.
    if (!conversion->toText) return {};
    return conversion->toText(date);
}

}  // namespace kit
