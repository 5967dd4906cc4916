/*
 * Small value types for geometry, transforms and colour, each compared member by member through a
 * defaulted ==. Rect is built from an origin and size or from four numbers. AffineTransform holds
 * six matrix entries that default to the identity. Color holds four components and an optional
 * pattern name.
 */
#pragma once
// Interim geometry, transform and colour types with the shapes of Geometry.h,
// AffineTransform.h and Color.h, replaced by those headers when they land.
#include <cmath>
#include <optional>
#include <string>

namespace kit {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    bool operator==(const Rect&) const = default;
};

struct AffineTransform {
    // These defaults make AffineTransform{} the identity, which isIdentity() compares against
    // exactly. A transform that only rounds to identity, such as makeRotation(2π) with its tiny
    // nonzero sine, compares unequal.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static AffineTransform identity() { return {}; }
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform makeRotation(double r) {
        // b and c carry the sine with opposite signs; for r = 0 this yields exactly the identity.
        return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    }
    bool isIdentity() const { return *this == AffineTransform{}; }
    bool operator==(const AffineTransform&) const = default;
};

class Color {
public:
    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0)
        : r_(red), g_(green), b_(blue), a_(alpha) {}
    static Color white(double level = 1.0, double alpha = 1.0) {
        return {level, level, level, alpha};
    }
    // A pattern colour is opaque black plus a name. Because equality includes the name, it never
    // equals black(), and two patterns with different names differ.
    static Color patternImage(std::string name) {
        Color c{0, 0, 0, 1};
        c.pattern_ = std::move(name);
        return c;
    }
    // All four components are zero, the same as a default-constructed Color, so Color() ==
    // clear().
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    double redComponent() const { return r_; }
    double greenComponent() const { return g_; }
    double blueComponent() const { return b_; }
    double alpha() const { return a_; }
    bool isPattern() const { return pattern_.has_value(); }
    const std::optional<std::string>& patternImageName() const { return pattern_; }
    bool operator==(const Color&) const = default;

private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
    std::optional<std::string> pattern_;
};

}  // namespace kit
