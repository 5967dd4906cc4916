/*
 * Measures text with the shared TextEngine. Widths come from a Pango layout's logical extents,
 * line breaks from a layout wrapped at maxWidth, and sizes from both. width and lineRanges each
 * take the engine's non-recursive lock, so neither may be called while it is held. size therefore
 * calls width only after lines has returned and released the lock. Line breaks are cached in a
 * static map keyed by font, width and text; the whole map is dropped once it reaches 4096 entries.
 */
#include "kit/ui/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "kit/ui/TextEngine.h"
#include "kit/ui/Utf16.h"

namespace kit {

namespace {

// width measures a single line, so a text with newlines counts as all of its characters side by
// side.
std::string withoutNewlines(std::string_view utf8) {
    std::string s(utf8);
    std::erase(s, '\n');
    std::erase(s, '\r');
    return s;
}

// Logical extents cover the advances rather than the ink, and are converted from Pango units to
// points.
double logicalWidth(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical.width / double(PANGO_SCALE);
}

}  // namespace

double TextMetrics::advance(char32_t cp, const Font& font) {
    // A line break has no advance of its own.
    if (cp == '\n' || cp == '\r') return 0;
    return width(utf8FromCodePoints({cp}), font);
}

double TextMetrics::width(std::string_view utf8, const Font& font) {
    if (utf8.empty()) return 0;
    const std::string line = withoutNewlines(utf8);
    auto& engine = TextEngine::shared();
    // The layout is declared after the lock, so it is freed before the lock is released.
    auto lock = engine.lock();
    auto layout = engine.layout(line, font);
    return logicalWidth(layout.get());
}

std::vector<TextMetrics::Range> TextMetrics::lineRanges(std::string_view utf8, const Font& font,
                                                        double maxWidth) {
    std::vector<Range> out;
    auto& engine = TextEngine::shared();
    auto lock = engine.lock();
    // Layout passes and pictures break the same texts again and again; the breaks are kept
    // (under the engine's lock), a bounded number of them.
    static std::unordered_map<std::string, std::vector<Range>> known;
    // Every maxWidth <= 0 shares the width 0 in the key, since all of them mean unbounded.
    std::string key = std::to_string(font.pointSize) + (font.bold ? "b" : "r") + "/" +
                      std::to_string(maxWidth > 0 ? maxWidth : 0) + "/";
    key.append(utf8);
    // Returns a copy, so callers never hold a reference into the map that a later clear would
    // invalidate.
    if (auto it = known.find(key); it != known.end()) return it->second;
    if (known.size() >= 4096) known.clear();
    auto layout = engine.layout(utf8, font);
    if (maxWidth > 0) {
        // A text exactly as wide as the line fits: widths measured and fed back as frames are
        // whole points, never a hair narrower than the text.
        pango_layout_set_width(layout.get(),
                               static_cast<int>(std::ceil(maxWidth * PANGO_SCALE - 1e-6)));
        // Breaks at words, and cuts between characters only when a single word is wider than the
        // line.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(l->data);
        // Pango mends malformed UTF-8 in its own copy; ranges stay within the caller's text.
        Range r;
        // Clamped to the caller's text, since Pango's indices refer to its own repaired copy.
        r.offset = std::min(static_cast<size_t>(line->start_index), utf8.size());
        r.length = std::min(static_cast<size_t>(line->length), utf8.size() - r.offset);
        // Trailing spaces and line breaks are trimmed, so "ab \n" gives a length of 2.
        while (r.length > 0 &&
               (utf8[r.offset + r.length - 1] == ' ' || utf8[r.offset + r.length - 1] == '\n' ||
                utf8[r.offset + r.length - 1] == '\r'))
            --r.length;
        out.push_back(r);
    }
    // The result always holds at least one range, even when Pango reports no lines.
    if (out.empty()) out.push_back({});
    known.emplace(std::move(key), out);
    return out;
}

std::vector<std::string> TextMetrics::lines(std::string_view utf8, const Font& font,
                                            double maxWidth) {
    std::vector<std::string> out;
    for (const Range& r : lineRanges(utf8, font, maxWidth))
        out.emplace_back(utf8.substr(r.offset, r.length));
    return out;
}

Size TextMetrics::size(std::string_view utf8, const Font& font, double maxWidth, int maxLines) {
    if (utf8.empty()) return {0, 0};
    std::vector<std::string> ls = lines(utf8, font, maxWidth);
    // Lines beyond maxLines are dropped before measuring, so they do not widen the result.
    if (maxLines > 0 && ls.size() > static_cast<size_t>(maxLines)) ls.resize(maxLines);
    double w = 0;
    for (const auto& l : ls)
        w = std::max(w, width(l, font));
    if (maxWidth > 0) w = std::min(w, maxWidth);
    // The epsilon keeps rounding noise from adding a point: 20.0000000001 becomes 20, while 3
    // lines of 16.8 (50.4) become 51.
    return {std::ceil(w - 1e-9), std::ceil(ls.size() * font.lineHeight() - 1e-9)};
}

}  // namespace kit
