#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace kit {

// A colour as red, green, blue and alpha in 0..1 (straight, not premultiplied), or a pattern
// that tiles a named image from the bundle (see Image::named). Components are kept as given;
// they are clamped to 0..1 only when turned into bytes.
class Color {
public:
    constexpr Color() = default;  // clear: every component 0
    constexpr Color(double red, double green, double blue, double alpha = 1.0)
        : r_(red), g_(green), b_(blue), a_(alpha) {}

    // Red, green and blue in 0..255; alpha in 0..1.
    static Color fromRGB(double red, double green, double blue, double alpha = 1.0);
    // 0xRRGGBB; alpha in 0..1.
    static Color fromHex(uint32_t rgb, double alpha = 1.0);
    // A grey: level 0 is black, 1 white.
    static Color white(double level = 1.0, double alpha = 1.0);
    // Fills with this colour tile the named image, its top-left at the user-space origin.
    static Color patternImage(std::string imageName);

    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color darkGray() { return white(1.0 / 3.0); }
    static Color gray() { return white(0.5); }
    static Color lightGray() { return white(2.0 / 3.0); }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color blue() { return {0, 0, 1, 1}; }
    static Color cyan() { return {0, 1, 1, 1}; }
    static Color yellow() { return {1, 1, 0, 1}; }
    static Color magenta() { return {1, 0, 1, 1}; }
    static Color orange() { return {1, 0.5, 0, 1}; }
    static Color purple() { return {0.5, 0, 0.5, 1}; }
    static Color brown() { return {0.6, 0.4, 0.2, 1}; }

    double redComponent() const { return r_; }
    double greenComponent() const { return g_; }
    double blueComponent() const { return b_; }
    double alpha() const { return a_; }
    Color withAlpha(double alpha) const;

    bool isPattern() const { return pattern_.has_value(); }
    const std::optional<std::string>& patternImageName() const { return pattern_; }

    // Components as bytes 0..255, rounded to nearest: {red, green, blue, alpha}.
    std::array<uint8_t, 4> rgba8() const;
    // "#RRGGBBAA" from rgba8(), or "pattern(name)".
    std::string description() const;

    bool operator==(const Color&) const = default;

private:
    double r_ = 0;
    double g_ = 0;
    double b_ = 0;
    double a_ = 0;
    std::optional<std::string> pattern_;
};

std::ostream& operator<<(std::ostream& os, const Color& c);

}  // namespace kit
