#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace kit {

// Reads one UTF-8 encoded code point at `at` and moves past it; nullopt (and no move) on a
// truncated, malformed, overlong or surrogate sequence, or one past U+10FFFF.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at);

}  // namespace kit
