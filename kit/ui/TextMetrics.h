#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Font.h"

namespace kit {

// Text measurement by the same Pango shaping and pinned font the renderer draws with (see
// TextEngine), so what a layout measured is what a picture shows. The font is a file of its own,
// so the figures are the same on every machine. Lines are Font::lineHeight() high.
class TextMetrics {
public:
    static double advance(char32_t cp, const Font& font);
    static double width(std::string_view utf8, const Font& font);  // one line, newlines ignored

    // Lines as laid out in maxWidth (<= 0: unbounded): explicit newlines break, other lines
    // break where the line breaking rules allow (between ideographs, at spaces), a word wider
    // than the line is cut between characters, and the spaces at a break are dropped.
    static std::vector<std::string> lines(std::string_view utf8, const Font& font, double maxWidth);
    // The same lines as byte ranges of utf8.
    struct Range {
        size_t offset = 0;
        size_t length = 0;
    };
    static std::vector<Range> lineRanges(std::string_view utf8, const Font& font, double maxWidth);
    // Size of the text in maxWidth with at most maxLines lines (0: no limit), each side rounded
    // up to a whole point. An empty text is 0 x 0.
    static Size size(std::string_view utf8, const Font& font, double maxWidth, int maxLines = 0);
};

}  // namespace kit
