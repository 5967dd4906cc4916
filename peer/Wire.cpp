/*
 * Stateless helpers shared by the hosts: form-field lookup, strict parsing of integers and
 * decimals, the string-status answer shapes, UTC date text, URL-safe Base64, HMAC-SHA256,
 * constant-time comparison, random hex, and JSON parsing with a nesting limit. The random and HMAC
 * helpers throw std::runtime_error when OpenSSL fails.
 */
#include "peer/Wire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace jvpeer::wire {

using nlohmann::json;

std::optional<std::string> text(const Fields& fields, const std::string& key) {
    auto it = fields.find(key);
    if (it == fields.end()) return std::nullopt;
    return it->second;
}

// The whole text must be a base-10 integer: "-12" gives -12, while a leading '+', spaces, trailing
// characters ("12a") or overflow give nullopt.
std::optional<int64_t> integer(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same rules for decimals; "1e5" gives 100000, "nan" and "inf" parse but are refused by isfinite,
// and "1e999" fails as out of range.
std::optional<double> number(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// server_status is the text "200" here, unlike UserCentre's numeric one.
json success(json body) {
    body["server_status"] = "200";
    return body;
}

// The status as text with the description in server_error, with no separate error code.
json refusal(int status, const std::string& description) {
    return {{"server_status", std::to_string(status)}, {"server_error", description}};
}

// Truncates to whole seconds and formats in UTC through POSIX gmtime_r, so 0 gives "1970-01-01
// 00:00:00".
std::string dateText(double epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

// Every three bytes become four characters of the URL-safe alphabet. One or two trailing bytes
// give two or three characters plus "=" padding: "a" gives "YQ==".
std::string base64Url(std::string_view bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    // Writing i + 2 < size instead of i < size - 2 avoids unsigned underflow on inputs shorter
    // than three bytes; afterwards 0, 1 or 2 bytes remain.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n =
            (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (bytes.size() - i == 1) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Drops trailing '=' and refuses any character outside the alphabet, including '+' and '/'. A
// length of 1 mod 4 is also refused, since its leftover 6 bits cannot make a byte. Leftover bits
// are dropped unchecked, so "YQ" and "YQ==" both give "a".
std::optional<std::string> base64UrlDecode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '-') return 62;
        if (c == '_') return 63;
        return -1;
    };
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) return std::nullopt;
        // Older high bits shift out of the 32-bit buffer, but they were already emitted; bits
        // stays below 8 after each output byte, so the masked byte is always the next one.
        buffer = (buffer << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// Returns the raw 32-byte MAC, not hex, and throws when OpenSSL reports failure.
std::string hmacSha256(std::string_view secret, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
              &length)) {
        throw std::runtime_error("HMAC failed");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// Different lengths answer false at once; equal-length contents go through CRYPTO_memcmp, whose
// running time does not depend on where they differ.
bool equalInConstantTime(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Gives 2 × bytes lowercase hex characters, so 16 bytes give 32.
std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("no random bytes");
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : buffer) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

namespace {

// Stops the parse at the first array or object deeper than the limit; keeps nothing.
class NestingCheck : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit NestingCheck(int maxDepth) : maxDepth_(maxDepth) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // depth counts open containers; returning false once it passes maxDepth stops sax_parse, so
    // maxDepth 2 accepts [[1]] but stops at the third '[' of [[[1]]].
    bool start_object(std::size_t) override { return ++depth_ <= maxDepth_; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth_ >= 0; }
    bool start_array(std::size_t) override { return ++depth_ <= maxDepth_; }
    bool end_array() override { return --depth_ >= 0; }
    // A syntax error ends the pass with false instead of throwing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    int maxDepth_;
    int depth_ = 0;
};

}  // namespace

// The SAX pass keeps nothing and checks syntax and depth first, so overly nested input is refused
// before any tree is built. Only then does the real parse run. Strict mode refuses text after the
// value, and comments are refused; either failure gives nullopt.
std::optional<nlohmann::json> parseJson(std::string_view text, int maxDepth) {
    NestingCheck check(maxDepth);
    if (!nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false))
        return std::nullopt;
    auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace jvpeer::wire
