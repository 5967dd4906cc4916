#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Font.h"

namespace kit {

// Deterministic text measurement, the same on every machine: a CJK ideograph, kana, hangul,
// full-width form or emoji is as wide as the font size; every other character takes a fixed
// fraction of it from a table (bold adds 5 %). Lines are Font::lineHeight() high.
class TextMetrics {
public:
    static double advance(char32_t cp, const Font& font);
    static double width(std::string_view utf8, const Font& font);  // one line, newlines ignored

    // Lines as laid out in maxWidth (<= 0: unbounded): explicit newlines break, CJK breaks
    // between any two characters, other text at spaces, and a word wider than the line is cut.
    static std::vector<std::string> lines(std::string_view utf8, const Font& font, double maxWidth);
    // Size of the text in maxWidth with at most maxLines lines (0: no limit), each side rounded
    // up to a whole point. An empty text is 0 x 0.
    static Size size(std::string_view utf8, const Font& font, double maxWidth, int maxLines = 0);
};

}  // namespace kit
