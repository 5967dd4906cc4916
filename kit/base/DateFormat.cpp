#include "kit/base/DateFormat.h"

#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <memory>

#include "kit/base/IcuCalendar.h"

namespace kit {
namespace {

// A fresh formatter per call: ICU formatters are not safe to share across threads, and callers
// may change the device zone between calls.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                     icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return nullptr;
    f->adoptCalendar(icu_support::makeDeviceCalendar().release());
    // After the calendar: leniency is a property of both the formatter and its calendar.
    f->setLenient(false);
    f->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
    f->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
    if (U_FAILURE(status)) return nullptr;
    return f;
}

// ICU reads any script's decimal digits as numbers; dates in this app are ASCII only.
bool hasNonAsciiDigit(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        UChar32 c = text.char32At(i);
        if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER && (c < u'0' || c > u'9')) return true;
    }
    return false;
}

}  // namespace

std::string formatDate(Date date, std::string_view pattern) {
    auto f = makeFormatter(pattern);
    if (!f) return {};
    icu::UnicodeString text;
    f->format(icu_support::toUDate(date), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern) {
    auto f = makeFormatter(pattern);
    if (!f) return std::nullopt;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    if (input.isEmpty() || hasNonAsciiDigit(input)) return std::nullopt;
    icu::ParsePosition pos(0);
    UDate millis = f->parse(input, pos);
    if (pos.getErrorIndex() != -1 || pos.getIndex() != input.length()) return std::nullopt;
    return icu_support::fromUDate(millis);
}

}  // namespace kit
