#pragma once
#include <iosfwd>

namespace kit {

// Points of the screen's coordinate space: x grows to the right, y downwards.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

// Distances kept clear inside each edge of a rectangle (content insets, padding).
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool operator==(const EdgeInsets&) const = default;
};

// A rectangle. A negative width or height is allowed and read as the same area spanned from
// the other edge (every query works on the standardized form). The null rectangle stands for
// "no rectangle at all" (the intersection of disjoint rectangles) and is distinct from an empty
// one, which has a place but no area.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height)
        : origin{x, y}, size{width, height} {}

    static Rect zero() { return {}; }
    static Rect null();

    bool isNull() const;
    bool isEmpty() const;  // null, or no width, or no height

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;   // never negative
    double height() const;  // never negative
    Point center() const { return {midX(), midY()}; }

    Rect standardized() const;
    // Half-open: the left and top edges belong to the rectangle, the right and bottom do not.
    bool contains(Point p) const;
    // Every point of `other` lies within this rectangle, edges included; a null one never does.
    bool contains(const Rect& other) const;
    // True only when the two share some area: rectangles that merely touch do not intersect.
    bool intersects(const Rect& other) const;
    // The common part; null when they are apart, an empty rectangle when they only touch.
    Rect intersection(const Rect& other) const;
    // The smallest rectangle holding both; a null rectangle adds nothing.
    Rect unionWith(const Rect& other) const;
    // Moves every edge inwards by dx and dy (outwards when negative); null when nothing is left.
    Rect insetBy(double dx, double dy) const;
    Rect inset(const EdgeInsets& insets) const;
    Rect offsetBy(double dx, double dy) const;
    // The smallest rectangle on whole numbers holding this one.
    Rect integral() const;

    // Rectangles covering the same area are equal; every null rectangle equals every other.
    bool operator==(const Rect& other) const;
};

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const EdgeInsets& e);

}  // namespace kit
