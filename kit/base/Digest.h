#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kit {

using Md5Digest = std::array<std::uint8_t, 16>;

// MD5 (RFC 1321) of raw bytes. Not for secrets: the app uses it for names and keys.
Md5Digest md5(std::span<const std::uint8_t> bytes);
Md5Digest md5(std::string_view bytes);

// Lowercase hexadecimal, two digits per byte, first byte first.
std::string toHex(std::span<const std::uint8_t> bytes);

}  // namespace kit
