#pragma once
#include <iosfwd>
#include <optional>

#include "kit/graphics/Geometry.h"

namespace kit {

// A 2-D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
//
// Composition reads in the order the steps happen to a point: `t.translated(..)` and friends
// put the new step BEFORE t (the way a drawing context's transform grows: later calls act on
// the user's coordinates first), and `first.concat(then)` applies `first`, then `then`.
// Rotations turn from the x axis towards the y axis; with y pointing down that is clockwise on
// the screen. Quarter turns are exact, so a rotated pixel grid stays on whole pixels.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeRotation(double radians);

    AffineTransform translated(double tx, double ty) const;  // translate first, then this
    AffineTransform scaled(double sx, double sy) const;      // scale first, then this
    AffineTransform rotated(double radians) const;           // rotate first, then this
    AffineTransform concat(const AffineTransform& then) const;
    // The map that undoes this one; none when it squashes the plane onto a line or a point.
    std::optional<AffineTransform> inverted() const;

    bool isIdentity() const { return *this == AffineTransform{}; }
    bool isInvertible() const { return inverted().has_value(); }
    double determinant() const { return a * d - b * c; }

    Point apply(Point p) const;
    Size apply(Size s) const;  // the linear part only: sizes do not move
    // The axis-aligned bounding box of the mapped rectangle; null stays null.
    Rect apply(const Rect& r) const;

    bool operator==(const AffineTransform&) const = default;
};

std::ostream& operator<<(std::ostream& os, const AffineTransform& t);

}  // namespace kit
