/*
 * Turns one Range header and a body size into a whole, part or unsatisfiable answer, and formats
 * the matching Content-Range value. Blanks around the unit, the numbers and the dash are
 * tolerated.
 */
#include "peer/ByteRange.h"

#include <string>

namespace jvpeer {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Decimal digits only; nullopt for anything else, an empty text or a value beyond 64 bits.
std::optional<uint64_t> digits(std::string_view s) {
    // Nineteen digits always fit, since 9999999999999999999 is below 2^64; twenty could overflow,
    // so they are refused.
    if (s.empty() || s.size() > 19) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

}  // namespace

ByteRange ByteRange::parse(std::string_view header, uint64_t size) {
    ByteRange whole;
    header = trimmed(header);
    constexpr std::string_view kUnit = "bytes=";
    // The unit match is case-sensitive, so "Bytes=0-1" is ignored and the whole body is served.
    if (header.substr(0, kUnit.size()) != kUnit) return whole;
    std::string_view spec = trimmed(header.substr(kUnit.size()));
    if (spec.find(',') != std::string_view::npos) return whole;
    size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return whole;
    std::string_view from = trimmed(spec.substr(0, dash));
    std::string_view to = trimmed(spec.substr(dash + 1));

    ByteRange r;
    r.kind = Kind::Part;
    // Suffix form: for size 1000, "bytes=-200" gives 800-999, and "bytes=-5000" gives part 0-999.
    if (from.empty()) {
        auto suffix = digits(to);
        if (!suffix) return whole;
        // A suffix on an empty body cannot be satisfied, since there is no last byte.
        if (*suffix == 0 || size == 0) return {Kind::Unsatisfiable, 0, 0};
        r.first = *suffix >= size ? 0 : size - *suffix;
        r.last = size - 1;
        return r;
    }
    auto first = digits(from);
    if (!first) return whole;
    std::optional<uint64_t> last;
    if (!to.empty()) {
        last = digits(to);
        // "bytes=5-3" falls back to the whole body rather than being unsatisfiable.
        if (!last || *last < *first) return whole;
    }
    if (*first >= size) return {Kind::Unsatisfiable, 0, 0};
    r.first = *first;
    // An end past the body is clamped: for size 100, "bytes=50-500" gives 50-99, and "bytes=50-"
    // gives the same.
    r.last = last && *last < size ? *last : size - 1;
    return r;
}

std::string ByteRange::contentRange(uint64_t size) const {
    if (kind == Kind::Unsatisfiable) return "bytes */" + std::to_string(size);
    return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
           std::to_string(size);
}

}  // namespace jvpeer
