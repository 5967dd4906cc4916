#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A range of text counted in UTF-16 units, the way the platform's text views count.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// Code points of a UTF-8 text; malformed bytes decode as U+FFFD, one per byte.
std::vector<char32_t> codePoints(std::string_view utf8);
std::string utf8FromCodePoints(const std::vector<char32_t>& cps);

size_t utf16Length(std::string_view utf8);
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);  // lone surrogates become U+FFFD

// The text with the range replaced; nullopt when the range runs past the end or splits a
// surrogate pair.
std::optional<std::string> replacingUtf16Range(std::string_view utf8, TextRange range,
                                               std::string_view replacement);
// The longest prefix of at most maxUnits UTF-16 units that ends on a code-point boundary.
std::string utf16Prefix(std::string_view utf8, size_t maxUnits);

}  // namespace kit
