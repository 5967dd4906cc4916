/*
 * Builds colours from byte or hex components and turns the stored 0..1 components back into bytes
 * for output.
 */
#include "kit/graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace kit {

namespace {
uint8_t toByte(double v) {
    if (!(v > 0)) return 0;  // also NaN
    // 0.5 gives lround(127.5) = 128. Values outside 0..1 clamp to 0 or 255.
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0));
}
}  // namespace

Color Color::fromRGB(double red, double green, double blue, double alpha) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

Color Color::fromHex(uint32_t rgb, double alpha) {
    // For 0x336699, red is 0x33 = 51, and 51/255 gives 0.2.
    return fromRGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
}

Color Color::white(double level, double alpha) {
    return {level, level, level, alpha};
}

Color Color::patternImage(std::string imageName) {
    // A pattern colour has opaque black components. Equality also compares the image name.
    Color c(0, 0, 0, 1);
    c.pattern_ = std::move(imageName);
    return c;
}

Color Color::withAlpha(double alpha) const {
    Color c = *this;
    c.a_ = alpha;
    return c;
}

std::array<uint8_t, 4> Color::rgba8() const {
    return {toByte(r_), toByte(g_), toByte(b_), toByte(a_)};
}

std::string Color::description() const {
    if (pattern_) return "pattern(" + *pattern_ + ")";
    const auto c = rgba8();
    // "#RRGGBBAA" is nine characters plus the terminator, well within 16 bytes.
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c[0], c[1], c[2], c[3]);
    return buf;
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << c.description();
}

}  // namespace kit
