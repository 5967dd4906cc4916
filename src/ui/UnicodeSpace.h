#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "kit/base/Utf8.h"

namespace IW {

// Unicode category Zs (space separators): the ASCII blank, the no-break space, the ideographic
// space of Chinese text and the typographic spaces.
constexpr bool isSpaceSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

using kit::nextCodePoint;

}  // namespace IW
