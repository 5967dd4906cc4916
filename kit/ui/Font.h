#pragma once
#include <string>

namespace kit {

// A font is a size and a weight; the system family is the only one the app asks for.
struct Font {
    double pointSize = 17;
    bool bold = false;

    static Font systemFont(double size) { return {size, false}; }
    static Font boldSystemFont(double size) { return {size, true}; }
    // Line height as the text metrics lay lines out: 1.2 times the point size.
    double lineHeight() const { return pointSize * 1.2; }
    bool operator==(const Font&) const = default;
};

}  // namespace kit
