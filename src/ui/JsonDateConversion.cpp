#include "ui/JsonDateConversion.h"

#include "kit/base/DateFormat.h"
#include "ui/UnicodeSpace.h"

namespace {

constexpr const char* kJsonDatePattern = "yyyy-MM-dd HH:mm:ss";

// Matches `shape` where '9' stands for one ASCII digit and any other byte for itself.
bool matchesShape(std::string_view text, std::string_view shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == '9' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
        if (!ok) return false;
    }
    return true;
}

// One white-space character as regular expressions read "\s": tab, line feed, form feed,
// carriage return and the Unicode separators (blanks such as U+3000, line and paragraph).
bool isSeparatorSpace(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x2028 || c == 0x2029 ||
           IW::isSpaceSeparator(c);
}

bool hasJsonDateShape(std::string_view text) {
    if (text.size() < 10 || !matchesShape(text.substr(0, 10), "9999-99-99")) return false;
    std::size_t at = 10;
    auto space = IW::nextCodePoint(text, at);
    if (!space || !isSeparatorSpace(*space)) return false;
    return matchesShape(text.substr(at), "99:99:99");
}

}  // namespace

std::optional<kit::Date> IWJsonDateFromString(std::string_view text) {
    if (!hasJsonDateShape(text)) return std::nullopt;
    return kit::parseDate(text, kJsonDatePattern);
}

std::string IWJsonStringFromDate(kit::Date date) {
    return kit::formatDate(date, kJsonDatePattern);
}
