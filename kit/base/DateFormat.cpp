#include "kit/base/DateFormat.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Calendar.h"
#include "kit/base/IcuCalendar.h"

namespace kit {
namespace {

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(std::string_view pattern,
                                                     const std::string& zoneId) {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                     icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    if (!zone) return nullptr;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(),
                                                             icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return nullptr;
    f->adoptCalendar(calendar.release());
    // After the calendar: leniency is a property of both the formatter and its calendar.
    f->setLenient(false);
    f->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
    f->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
    if (U_FAILURE(status)) return nullptr;
    return f;
}

// A pattern made only of the numeric fields yyyy, MM, dd, HH, mm and ss, each at most once, and
// ASCII characters that are neither letters nor quotes. A text of exactly that shape (each field
// its full width in ASCII digits, each literal as written) names its fields plainly: they go
// straight into the strict calendar, which is what ICU's parser does after matching the text but
// without its number parsing, several microseconds a date. Any other text takes ICU's parser,
// whose matching is looser (runs of blanks, shorter numbers).
struct NumericShape {
    struct Piece {
        UCalendarDateFields field;
        int width;  // 0 for a literal character
        char literal;
    };
    std::vector<Piece> pieces;
    size_t length = 0;
};

std::optional<NumericShape> numericShapeOf(std::string_view pattern) {
    struct Letter {
        char letter;
        int width;
        UCalendarDateFields field;
    };
    static const Letter kLetters[] = {
        {'y', 4, UCAL_YEAR},        {'M', 2, UCAL_MONTH},  {'d', 2, UCAL_DATE},
        {'H', 2, UCAL_HOUR_OF_DAY}, {'m', 2, UCAL_MINUTE}, {'s', 2, UCAL_SECOND},
    };
    NumericShape shape;
    std::string seen;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!isLetter) {
            if (c == '\'' || static_cast<unsigned char>(c) >= 0x80 || c < 0x20) return std::nullopt;
            shape.pieces.push_back({UCAL_ERA, 0, c});
            shape.length += 1;
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        const Letter* letter = nullptr;
        for (const auto& l : kLetters)
            if (l.letter == c) letter = &l;
        if (!letter || run != size_t(letter->width) || seen.find(c) != std::string::npos)
            return std::nullopt;
        seen.push_back(c);
        shape.pieces.push_back({letter->field, letter->width, 0});
        shape.length += run;
        i += run;
    }
    return shape;
}

// Sets the calendar's fields from a text of the shape; false when the text has another shape.
bool setFieldsFromShape(const NumericShape& shape, std::string_view text, icu::Calendar& cal) {
    if (text.size() != shape.length) return false;
    size_t at = 0;
    for (const auto& piece : shape.pieces) {
        if (piece.width == 0) {
            if (text[at++] != piece.literal) return false;
            continue;
        }
        int32_t value = 0;
        for (int k = 0; k < piece.width; ++k, ++at) {
            const char digit = text[at];
            if (digit < '0' || digit > '9') return false;
            value = value * 10 + (digit - '0');
        }
        cal.set(piece.field, piece.field == UCAL_MONTH ? value - 1 : value);
    }
    return true;
}

// What a thread keeps for one pattern in one zone.
struct Formatter {
    std::string pattern;
    std::string zone;
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::unique_ptr<icu::Calendar> calendar;  // a strict copy of the formatter's, for the shape
    std::optional<NumericShape> shape;
};

// Building a formatter loads locale data and costs many times a parse, and an answer carries a
// date in every row, so each thread keeps the formatters it built recently. ICU formatters are
// not safe to share across threads, hence one cache per thread; the key holds the zone so a
// change of the device zone takes effect at the next call. Reuse carries no state from one call
// to the next: ICU parses and formats on a copy of the formatter's calendar, and the shape path
// clears its calendar first.
Formatter* formatterFor(std::string_view pattern) {
    constexpr size_t kKept = 8;
    thread_local std::deque<Formatter> recent;
    std::string zone = deviceTimeZone();
    for (auto& f : recent)
        if (f.pattern == pattern && f.zone == zone) return &f;
    auto format = makeFormatter(pattern, zone);
    if (!format) return nullptr;
    std::unique_ptr<icu::Calendar> calendar(format->getCalendar()->clone());
    if (!calendar) return nullptr;
    if (recent.size() == kKept) recent.pop_back();
    recent.push_front(Formatter{std::string(pattern), std::move(zone), std::move(format),
                                std::move(calendar), numericShapeOf(pattern)});
    return &recent.front();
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
    auto* f = formatterFor(pattern);
    if (!f) return {};
    icu::UnicodeString text;
    f->format->format(icu_support::toUDate(date), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern) {
    auto* f = formatterFor(pattern);
    if (!f) return std::nullopt;
    if (f->shape) {
        f->calendar->clear();
        if (setFieldsFromShape(*f->shape, text, *f->calendar)) {
            UErrorCode status = U_ZERO_ERROR;
            const UDate millis = f->calendar->getTime(status);
            if (U_FAILURE(status)) return std::nullopt;
            return icu_support::fromUDate(millis);
        }
    }
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    if (input.isEmpty() || hasNonAsciiDigit(input)) return std::nullopt;
    icu::ParsePosition pos(0);
    UDate millis = f->format->parse(input, pos);
    if (pos.getErrorIndex() != -1 || pos.getIndex() != input.length()) return std::nullopt;
    return icu_support::fromUDate(millis);
}

}  // namespace kit
