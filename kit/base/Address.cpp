/*
 * Validates absolute address text and keeps it unchanged with the length of its scheme.
 * schemeLength finds a letter-led scheme ending at the first ':'; parse then requires something
 * after the colon and scans the rest, refusing blanks, control bytes and percent signs not
 * followed by two hex digits.
 */
#include "kit/base/Address.h"

namespace kit {
namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of a scheme followed by ':' at the start of text, or 0 when there is none.
size_t schemeLength(std::string_view text) {
    if (text.empty() || !isAlpha(text[0])) return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') return i;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

}  // namespace

std::optional<Address> Address::parse(std::string_view text) {
    size_t scheme = schemeLength(text);
    if (scheme == 0 || scheme + 1 >= text.size()) return std::nullopt;
    for (size_t i = scheme + 1; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
        if (c == '%') {
            // With "x:%41" the '%' is at 2 and 2 + 2 < 5, so both digits are present; a text
            // ending in "%4" fails.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return std::nullopt;
            i += 2;
        }
    }
    return Address(std::string(text), scheme);
}

}  // namespace kit
