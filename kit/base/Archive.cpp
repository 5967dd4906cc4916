/*
 * Turns a PropertyValue into bytes and back: four magic bytes, then each value as a one-byte tag
 * and its payload. Numbers are little-endian, text and data carry a 32-bit length, and arrays and
 * dictionaries carry a count before their members. encode writes recursively into one buffer.
 * decode reads through a Reader that checks every read against the bytes left and caps nesting,
 * and unarchiveValue keeps the result only when the whole input was consumed.
 */
#include "kit/base/Archive.h"

#include <cmath>

#include <cstring>

namespace kit {
namespace {

constexpr char kMagic[4] = {'J', 'V', 'A', '1'};
// The top value is read at depth 0, so containers may nest 200 levels and a value at depth 201
// fails the whole archive.
constexpr int kMaxArchiveDepth = 200;  // deeper nesting is refused rather than risking the stack

// Least significant byte first: 0x01020304 is written as 04 03 02 01, which Reader::u32 puts back
// together.
void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(Bytes& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The double's bit pattern is copied, not a printed form, so every double, NaN and negative zero
// included, reads back bit for bit.
void putDouble(Bytes& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put64(out, bits);
}
void putText(Bytes& out, const std::string& s) {
    putU32(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void encode(Bytes& out, const PropertyValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                out.push_back(x ? 'T' : 'F');
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out.push_back('i');
                // The cast keeps the two's-complement bits: -1 is written as eight 0xff bytes and
                // decode casts them back to -1.
                put64(out, static_cast<uint64_t>(x));
            } else if constexpr (std::is_same_v<T, double>) {
                out.push_back('r');
                putDouble(out, x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.push_back('s');
                putText(out, x);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                out.push_back('d');
                putU32(out, static_cast<uint32_t>(x.size()));
                out.insert(out.end(), x.begin(), x.end());
            } else if constexpr (std::is_same_v<T, Date>) {
                out.push_back('t');
                putDouble(out, x.timeIntervalSince1970());
            } else if constexpr (std::is_same_v<T, PropertyValue::Array>) {
                out.push_back('a');
                putU32(out, static_cast<uint32_t>(x.size()));
                for (const auto& e : x)
                    encode(out, e);
            } else {
                out.push_back('m');
                putU32(out, static_cast<uint32_t>(x.size()));
                for (const auto& [k, e] : x) {
                    putText(out, k);
                    encode(out, e);
                }
            }
        },
        v.storage());
}

// A cursor over borrowed bytes that the caller keeps alive; a read that would pass the end answers
// false and leaves the cursor where it was.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    bool u8(uint8_t& v) {
        if (end_ - p_ < 1) return false;
        v = *p_++;
        return true;
    }
    bool u32(uint32_t& v) {
        if (end_ - p_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(p_[i]) << (8 * i);
        p_ += 4;
        return true;
    }
    bool u64(uint64_t& v) {
        if (end_ - p_ < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(p_[i]) << (8 * i);
        p_ += 8;
        return true;
    }
    bool real(double& d) {
        uint64_t bits;
        if (!u64(bits)) return false;
        std::memcpy(&d, &bits, 8);
        return true;
    }
    bool bytes(size_t n, const uint8_t*& out) {
        if (static_cast<size_t>(end_ - p_) < n) return false;
        out = p_;
        p_ += n;
        return true;
    }
    bool atEnd() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

std::optional<PropertyValue> decode(Reader& r, int depth) {
    if (depth > kMaxArchiveDepth) return std::nullopt;
    uint8_t tag;
    if (!r.u8(tag)) return std::nullopt;
    switch (tag) {
        case 'T':
            return PropertyValue(true);
        case 'F':
            return PropertyValue(false);
        case 'i': {
            uint64_t v;
            if (!r.u64(v)) return std::nullopt;
            return PropertyValue(static_cast<int64_t>(v));
        }
        case 'r': {
            double d;
            if (!r.real(d)) return std::nullopt;
            return PropertyValue(d);
        }
        case 't': {
            double d;
            // A date that is not a number would compare false both ways: an entry valid until
            // then would never expire.
            if (!r.real(d) || !std::isfinite(d)) return std::nullopt;
            return PropertyValue(Date::fromTimeIntervalSince1970(d));
        }
        case 's':
        case 'd': {
            uint32_t n;
            const uint8_t* p;
            // The length is checked against the bytes left before anything is copied, so a claimed
            // length of 0xffffffff in a short archive just fails.
            if (!r.u32(n) || !r.bytes(n, p)) return std::nullopt;
            if (tag == 's') return PropertyValue(std::string(reinterpret_cast<const char*>(p), n));
            return PropertyValue(Bytes(p, p + n));
        }
        case 'a': {
            uint32_t n;
            if (!r.u32(n) || n > r.left()) return std::nullopt;  // every element takes a byte
            PropertyValue::Array a;
            a.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto e = decode(r, depth + 1);
                if (!e) return std::nullopt;
                a.push_back(std::move(*e));
            }
            return PropertyValue(std::move(a));
        }
        case 'm': {
            uint32_t n;
            // This bound allows one byte per entry though each takes at least five; a count that
            // is still too large fails at the first short read in the loop.
            if (!r.u32(n) || n > r.left()) return std::nullopt;
            PropertyValue::Dictionary d;
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t kn;
                const uint8_t* kp;
                if (!r.u32(kn) || !r.bytes(kn, kp)) return std::nullopt;
                auto e = decode(r, depth + 1);
                if (!e) return std::nullopt;
                // A key that repeats replaces the earlier entry, so the last value wins.
                d.insert_or_assign(std::string(reinterpret_cast<const char*>(kp), kn),
                                   std::move(*e));
            }
            return PropertyValue(std::move(d));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

Bytes archiveValue(const PropertyValue& value) {
    Bytes out(kMagic, kMagic + 4);
    encode(out, value);
    return out;
}

std::optional<PropertyValue> unarchiveValue(const uint8_t* data, size_t size) {
    // Five bytes is the smallest archive: the magic and one tag, as in a lone true or false.
    if (!data || size < 5 || std::memcmp(data, kMagic, 4) != 0) return std::nullopt;
    Reader r(data + 4, size - 4);
    auto v = decode(r, 0);
    // Bytes left over after the top value make the archive malformed, so it is refused rather than
    // read in part.
    if (!v || !r.atEnd()) return std::nullopt;
    return v;
}

std::optional<PropertyValue> unarchiveValue(const Bytes& data) {
    return unarchiveValue(data.data(), data.size());
}

}  // namespace kit
