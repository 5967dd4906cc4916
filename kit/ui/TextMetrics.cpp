#include "kit/ui/TextMetrics.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Utf16.h"

namespace kit {

namespace {

bool isWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) ||    // hangul jamo
           (cp >= 0x2E80 && cp <= 0x303E) ||    // CJK radicals, punctuation
           (cp >= 0x3041 && cp <= 0x33FF) ||    // kana, CJK compatibility
           (cp >= 0x3400 && cp <= 0x4DBF) ||    // CJK extension A
           (cp >= 0x4E00 && cp <= 0x9FFF) ||    // CJK unified ideographs
           (cp >= 0xA960 && cp <= 0xA97F) ||    // hangul jamo extended
           (cp >= 0xAC00 && cp <= 0xD7A3) ||    // hangul syllables
           (cp >= 0xF900 && cp <= 0xFAFF) ||    // CJK compatibility ideographs
           (cp >= 0xFE30 && cp <= 0xFE4F) ||    // CJK compatibility forms
           (cp >= 0xFF00 && cp <= 0xFF60) ||    // full-width forms
           (cp >= 0xFFE0 && cp <= 0xFFE6) ||    // full-width signs
           (cp >= 0x1F300 && cp <= 0x1FAFF) ||  // emoji and pictographs
           (cp >= 0x20000 && cp <= 0x3FFFD);    // CJK extensions B onwards
}

// Advance of printable ASCII (0x20..0x7E) in thousandths of the font size.
constexpr int kAscii[95] = {
    278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278, 333, 278, 278,  // sp..'/'
    556, 556, 556, 556, 556, 556, 556,  556, 556, 556,                                // 0-9
    278, 278, 584, 584, 584, 556, 1015,                                               // :..@
    667, 667, 722, 722, 667, 611, 778,  722, 278, 500, 667, 556, 833,                 // A-M
    722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611,                 // N-Z
    278, 278, 278, 469, 556, 333,                                                     // [..`
    556, 556, 500, 556, 556, 278, 556,  556, 222, 222, 500, 222, 833,                 // a-m
    556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500,                 // n-z
    334, 260, 334, 584};                                                              // {..~

bool isCombining(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F);
}

}  // namespace

double TextMetrics::advance(char32_t cp, const Font& font) {
    double em;
    if (cp == '\n' || cp == '\r' || isCombining(cp)) {
        em = 0;
    } else if (cp == '\t') {
        em = 4 * 0.278;
    } else if (cp >= 0x20 && cp <= 0x7E) {
        em = kAscii[cp - 0x20] / 1000.0;
    } else if (isWide(cp)) {
        return font.pointSize;  // wide characters keep exactly the font size, bold or not
    } else {
        em = 0.6;
    }
    return em * font.pointSize * (font.bold ? 1.05 : 1.0);
}

double TextMetrics::width(std::string_view utf8, const Font& font) {
    double w = 0;
    for (char32_t cp : codePoints(utf8))
        w += advance(cp, font);
    return w;
}

std::vector<std::string> TextMetrics::lines(std::string_view utf8, const Font& font,
                                            double maxWidth) {
    std::vector<std::string> out;
    std::vector<char32_t> cps = codePoints(utf8);
    std::vector<char32_t> line;
    double lineWidth = 0;
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out.push_back(utf8FromCodePoints(line));
        line.clear();
        lineWidth = 0;
    };
    const bool bounded = maxWidth > 0;
    size_t i = 0;
    while (i < cps.size()) {
        char32_t cp = cps[i];
        if (cp == '\n') {
            flush();
            ++i;
            continue;
        }
        // The next unit that must stay together: a run of non-space, non-wide characters, or
        // a single wide character or space.
        size_t j = i + 1;
        if (cp != ' ' && !isWide(cp)) {
            while (j < cps.size() && cps[j] != ' ' && cps[j] != '\n' && !isWide(cps[j]))
                ++j;
        }
        double unitWidth = 0;
        for (size_t k = i; k < j; ++k)
            unitWidth += advance(cps[k], font);
        if (!bounded || lineWidth + unitWidth <= maxWidth + 1e-9) {
            line.insert(line.end(), cps.begin() + i, cps.begin() + j);
            lineWidth += unitWidth;
            i = j;
            continue;
        }
        if (cp == ' ') {  // a space at the break is swallowed
            flush();
            ++i;
            continue;
        }
        if (!line.empty()) {
            flush();
            continue;
        }
        // A unit wider than a whole line: cut it by characters, at least one per line.
        double w = 0;
        size_t k = i;
        while (k < j && (k == i || w + advance(cps[k], font) <= maxWidth + 1e-9)) {
            w += advance(cps[k], font);
            ++k;
        }
        line.assign(cps.begin() + i, cps.begin() + k);
        lineWidth = w;
        i = k;
        if (i < j) flush();
    }
    if (!line.empty() || out.empty() || (!cps.empty() && cps.back() == '\n')) flush();
    return out;
}

Size TextMetrics::size(std::string_view utf8, const Font& font, double maxWidth, int maxLines) {
    if (utf8.empty()) return {0, 0};
    std::vector<std::string> ls = lines(utf8, font, maxWidth);
    if (maxLines > 0 && ls.size() > static_cast<size_t>(maxLines)) ls.resize(maxLines);
    double w = 0;
    for (const auto& l : ls)
        w = std::max(w, width(l, font));
    if (maxWidth > 0) w = std::min(w, maxWidth);
    return {std::ceil(w - 1e-9), std::ceil(ls.size() * font.lineHeight() - 1e-9)};
}

}  // namespace kit
