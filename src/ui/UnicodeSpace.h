#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace IW {

// Unicode category Zs (space separators): the ASCII blank, the no-break space, the ideographic
// space of Chinese text and the typographic spaces.
constexpr bool isSpaceSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Reads one UTF-8 encoded code point at `at` and moves past it; nullopt (and no move) on a
// malformed, overlong or surrogate sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at);

}  // namespace IW
