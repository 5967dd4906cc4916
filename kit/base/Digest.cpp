/*
 * Computes MD5 through OpenSSL's one-shot EVP_Digest, for raw bytes or for text viewed as bytes,
 * and renders any bytes as lowercase hex.
 */
#include "kit/base/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kit {

Md5Digest md5(std::span<const std::uint8_t> bytes) {
    Md5Digest out{};
    unsigned int size = 0;
    // A failed call or a digest of unexpected length throws instead of returning a zeroed digest.
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_md5(), nullptr) != 1 ||
        size != out.size()) {
        throw std::runtime_error("MD5 is not available from the crypto library");
    }
    return out;
}

Md5Digest md5(std::string_view bytes) {
    return md5(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High nibble first, two characters per byte: 0x3c becomes "3c".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

}  // namespace kit
