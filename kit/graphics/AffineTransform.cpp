/*
 * Builds affine maps from translation, scale and rotation, composes them by matrix product,
 * inverts them, and applies them to points, sizes and rectangles. translated, scaled and rotated
 * put their new step before the existing map by concatenating in that order.
 */
#include "kit/graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kit {

namespace {
// sin(pi) and cos(pi/2) come out as 1e-16 instead of 0; left alone they shift quarter-turned
// bitmaps by a hair and make their bounding boxes a hair too wide.
double snapToZero(double v) {
    return std::fabs(v) < 1e-15 ? 0.0 : v;
}
}  // namespace

AffineTransform AffineTransform::makeTranslation(double tx, double ty) {
    return {1, 0, 0, 1, tx, ty};
}

AffineTransform AffineTransform::makeScale(double sx, double sy) {
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::makeRotation(double radians) {
    const double s = snapToZero(std::sin(radians));
    const double c = snapToZero(std::cos(radians));
    // A quarter turn gives {0, 1, -1, 0}, which sends (1, 0) to (0, 1).
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    // This is the row-vector product of this followed by t. makeTranslation(10,
    // 0).concat(makeScale(2, 2)) sends (1, 0) first to (11, 0) and then to (22, 0).
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::translated(double x, double y) const {
    return makeTranslation(x, y).concat(*this);
}

AffineTransform AffineTransform::scaled(double sx, double sy) const {
    return makeScale(sx, sy).concat(*this);
}

AffineTransform AffineTransform::rotated(double radians) const {
    return makeRotation(radians).concat(*this);
}

std::optional<AffineTransform> AffineTransform::inverted() const {
    const double det = determinant();
    // A determinant that is infinite or NaN is refused as well, so non-finite entries never
    // produce an inverse.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    // For makeScale(2, 4), det is 8, so ia = 4/8 = 0.5 and id = 2/8 = 0.25.
    const double ia = d / det;
    const double ib = -b / det;
    const double ic = -c / det;
    const double id = a / det;
    return AffineTransform{ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Point AffineTransform::apply(Point p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Size AffineTransform::apply(Size s) const {
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::apply(const Rect& r) const {
    if (r.isNull()) return Rect::null();
    // All four corners are mapped because, after a rotation, any corner can be the extreme one. A
    // unit square turned 45° gives a box about 1.41 wide.
    const Point corners[] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                             apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

std::ostream& operator<<(std::ostream& os, const AffineTransform& t) {
    return os << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", "
              << t.ty << "]";
}

}  // namespace kit
