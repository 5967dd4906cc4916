/*
 * Converts between UTF-8, code points and UTF-16, so that text stored as UTF-8 can be measured,
 * indexed and edited in UTF-16 units. Every conversion from UTF-8 decodes through codePoints(),
 * which never fails but substitutes U+FFFD for bad input. replacingUtf16Range refuses ranges that
 * run past the end or cut a surrogate pair.
 */
#include "kit/ui/Utf16.h"

namespace kit {

std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The lead byte's high bits give the count of continuation bytes: 110xxxxx one, 1110xxxx
        // two, 11110xxx three; any other byte, including a stray continuation byte, gives -1.
        int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // Every continuation byte must lie inside the string.
        bool ok = extra > 0 && i + static_cast<size_t>(extra) < s.size();
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        char32_t cp = ok ? (b & (0x3F >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // !ok is tested first, so kMin is never indexed with -1. The minimum rejects overlong
        // forms (C0 80 would decode to 0). Surrogates and values past U+10FFFF are refused. Only
        // one byte is consumed, so decoding resumes at the next byte.
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string utf8FromCodePoints(const std::vector<char32_t>& cps) {
    std::string out;
    for (char32_t cp : cps) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Two-byte form: U+00E9 gives C3 A9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

size_t utf16Length(std::string_view utf8) {
    size_t n = 0;
    for (char32_t cp : codePoints(utf8))
        n += cp >= 0x10000 ? 2 : 1;
    return n;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    for (char32_t cp : codePoints(utf8)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // For U+1F600 the subtraction leaves 0xF600, which splits into D83D DE00.
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::vector<char32_t> cps;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cps.push_back(0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            cps.push_back(0xFFFD);
        } else {
            cps.push_back(u);
        }
    }
    return utf8FromCodePoints(cps);
}

namespace {
bool splitsPair(const std::u16string& s, size_t at) {
    return at > 0 && at < s.size() && s[at - 1] >= 0xD800 && s[at - 1] <= 0xDBFF &&
           s[at] >= 0xDC00 && s[at] <= 0xDFFF;
}
}  // namespace

std::optional<std::string> replacingUtf16Range(std::string_view utf8, TextRange range,
                                               std::string_view replacement) {
    std::u16string s = toUtf16(utf8);
    // Comparing the length with the remaining size avoids the overflow that location + length
    // could produce.
    if (range.location > s.size() || range.length > s.size() - range.location) return {};
    // In the three-unit text "a" followed by U+1F600, a range that starts or ends at 2 falls
    // between the surrogates and is refused.
    if (splitsPair(s, range.location) || splitsPair(s, range.location + range.length)) return {};
    s.replace(range.location, range.length, toUtf16(replacement));
    return fromUtf16(s);
}

std::string utf16Prefix(std::string_view utf8, size_t maxUnits) {
    std::vector<char32_t> kept;
    size_t units = 0;
    for (char32_t cp : codePoints(utf8)) {
        size_t w = cp >= 0x10000 ? 2 : 1;
        // Stops at the first code point that does not fit: with a limit of 2, "a" followed by
        // U+1F600 keeps only "a".
        if (units + w > maxUnits) break;
        units += w;
        kept.push_back(cp);
    }
    return utf8FromCodePoints(kept);
}

}  // namespace kit
