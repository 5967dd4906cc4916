/*
 * Rectangle arithmetic in which a size may be negative and an infinite origin marks the null
 * rectangle. The min and max accessors return the true edges whatever the sign, so operations work
 * on edges and build results with non-negative sizes. Every operation that receives a null
 * rectangle passes null on.
 */
#include "kit/graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace kit {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

Rect Rect::null() {
    // The zero size and infinite origin keep the null rect distinct from an empty rect at a real
    // position. isNull() tests only the origin.
    return Rect(kInf, kInf, 0, 0);
}

bool Rect::isNull() const {
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool Rect::isEmpty() const {
    // A null rect counts as empty, so intersects() is false for it.
    return isNull() || size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const {
    if (isNull()) return null();
    Rect r = *this;
    // (10, 0, -10, 5) becomes (0, 0, 10, 5): the edges are the same and the size is now positive.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const {
    return std::min(origin.x, origin.x + size.width);
}
double Rect::maxX() const {
    return std::max(origin.x, origin.x + size.width);
}
double Rect::midX() const {
    return origin.x + size.width / 2;
}
double Rect::minY() const {
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxY() const {
    return std::max(origin.y, origin.y + size.height);
}
double Rect::midY() const {
    return origin.y + size.height / 2;
}
double Rect::width() const {
    return std::fabs(size.width);
}
double Rect::height() const {
    return std::fabs(size.height);
}

bool Rect::contains(Point p) const {
    if (isNull()) return false;
    // The max edges are excluded, so (0, 0, 10, 10) contains (0, 0) but not (10, 5).
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    const double x0 = std::max(minX(), other.minX());
    const double x1 = std::min(maxX(), other.maxX());
    const double y0 = std::max(minY(), other.minY());
    const double y1 = std::min(maxY(), other.maxY());
    // Rects that only touch give a zero-width result rather than null, which intersects() then
    // treats as empty.
    if (x1 < x0 || y1 < y0) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const {
    return !intersection(other).isEmpty();
}

Rect Rect::unionWith(const Rect& other) const {
    // Null acts as the identity for union, so folding rects starting from Rect::null() gives their
    // bounding box.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const double x0 = std::min(minX(), other.minX());
    const double x1 = std::max(maxX(), other.maxX());
    const double y0 = std::min(minY(), other.minY());
    const double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return null();
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Insetting past the middle gives null: a 10-wide rect inset by 6 on each side would be -2
    // wide. A negative dx grows the rect instead.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::inset(const EdgeInsets& e) const {
    if (isNull()) return null();
    Rect r = standardized();
    r.origin.x += e.left;
    r.origin.y += e.top;
    r.size.width -= e.left + e.right;
    r.size.height -= e.top + e.bottom;
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return null();
    // Unlike the inset methods, this keeps the size's sign.
    Rect r = *this;
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::integral() const {
    if (isNull()) return null();
    // The edges move outward to whole numbers, so (0.5, 1.2, 2, 2) becomes (0, 1, 3, 3).
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
}

bool Rect::operator==(const Rect& other) const {
    // Any two null rects are equal however they were built. Otherwise the rects are compared by
    // their edges, so (10, 0, -10, 5) equals (0, 0, 10, 5).
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    const Rect a = standardized();
    const Rect b = other.standardized();
    return a.origin == b.origin && a.size == b.size;
}

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}
std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << "(" << s.width << " x " << s.height << ")";
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    if (r.isNull()) return os << "(null)";
    return os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
              << r.size.height << ")";
}
std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
    return os << "{" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << "}";
}

}  // namespace kit
