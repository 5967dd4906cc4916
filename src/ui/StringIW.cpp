/*
 * Decides whether a text is blank by decoding its UTF-8 one code point at a time and accepting it
 * only if every code point is white space or a line break. The other overloads turn a null pointer
 * or an absent text into false and hand everything else to the string_view form. dateISO8601 hands
 * one fixed pattern to the kit's date parser.
 */
#include "ui/StringIW.h"

#include "kit/base/DateFormat.h"
#include "ui/UnicodeSpace.h"

namespace IW {
namespace {

constexpr bool isWhiteSpaceOrNewline(char32_t c) {
    return c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 ||
           isSpaceSeparator(c);
}

}  // namespace

bool isEmpty(std::string_view text) {
    // An empty text never enters the loop and counts as blank.
    std::size_t at = 0;
    while (at < text.size()) {
        auto c = nextCodePoint(text, at);
        if (!c || !isWhiteSpaceOrNewline(*c)) return false;
    }
    return true;
}

bool isEmpty(const std::string& text) {
    return isEmpty(std::string_view(text));
}

bool isEmpty(const char* text) {
    return text != nullptr && isEmpty(std::string_view(text));
}

bool isEmpty(const std::optional<std::string>& text) {
    return text.has_value() && isEmpty(std::string_view(*text));
}

std::optional<kit::Date> dateISO8601(std::string_view text) {
    return kit::parseDate(text, "yyyy-MM-dd HH:mm:ss");
}

}  // namespace IW
