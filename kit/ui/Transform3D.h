#pragma once
#include <cmath>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

// A layer's 4x4 transform in row-vector form (a point p maps to p * M), so that the 2-D affine
// transform (a b c d tx ty) sits in m11 m12 m21 m22 m41 m42, as the platform lays it out.
struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    bool operator==(const Transform3D&) const = default;

    static Transform3D identity() { return {}; }
    static Transform3D makeScale(double sx, double sy, double sz) {
        Transform3D t;
        t.m11 = sx;
        t.m22 = sy;
        t.m33 = sz;
        return t;
    }
    static Transform3D makeTranslation(double tx, double ty, double tz) {
        Transform3D t;
        t.m41 = tx;
        t.m42 = ty;
        t.m43 = tz;
        return t;
    }
    // Rotation by angle radians about the axis (x, y, z); a zero axis gives the identity.
    static Transform3D makeRotation(double angle, double x, double y, double z) {
        double len = std::sqrt(x * x + y * y + z * z);
        if (len == 0) return {};
        x /= len;
        y /= len;
        z /= len;
        double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        Transform3D r;
        r.m11 = t * x * x + c;
        r.m12 = t * x * y + z * s;
        r.m13 = t * x * z - y * s;
        r.m21 = t * x * y - z * s;
        r.m22 = t * y * y + c;
        r.m23 = t * y * z + x * s;
        r.m31 = t * x * z + y * s;
        r.m32 = t * y * z - x * s;
        r.m33 = t * z * z + c;
        return r;
    }

    // a then b: points go through a first.
    static Transform3D concat(const Transform3D& a, const Transform3D& b) {
        const double A[4][4] = {{a.m11, a.m12, a.m13, a.m14},
                                {a.m21, a.m22, a.m23, a.m24},
                                {a.m31, a.m32, a.m33, a.m34},
                                {a.m41, a.m42, a.m43, a.m44}};
        const double B[4][4] = {{b.m11, b.m12, b.m13, b.m14},
                                {b.m21, b.m22, b.m23, b.m24},
                                {b.m31, b.m32, b.m33, b.m34},
                                {b.m41, b.m42, b.m43, b.m44}};
        double R[4][4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    R[i][j] += A[i][k] * B[k][j];
        return {R[0][0], R[0][1], R[0][2], R[0][3], R[1][0], R[1][1], R[1][2], R[1][3],
                R[2][0], R[2][1], R[2][2], R[2][3], R[3][0], R[3][1], R[3][2], R[3][3]};
    }
    // The platform's "scale this transform": the scale applies before the receiver.
    Transform3D scaled(double sx, double sy, double sz) const {
        return concat(makeScale(sx, sy, sz), *this);
    }
    Transform3D rotated(double angle, double x, double y, double z) const {
        return concat(makeRotation(angle, x, y, z), *this);
    }
    Transform3D translated(double tx, double ty, double tz) const {
        return concat(makeTranslation(tx, ty, tz), *this);
    }

    bool isIdentity() const { return *this == Transform3D{}; }
    // True when the transform keeps to the x-y plane, so a view's 2-D transform can express it.
    bool isAffine() const {
        return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 &&
               m34 == 0 && m43 == 0 && m44 == 1;
    }
    AffineTransform affine() const { return {m11, m12, m21, m22, m41, m42}; }
    static Transform3D fromAffine(const AffineTransform& t) {
        Transform3D r;
        r.m11 = t.a;
        r.m12 = t.b;
        r.m21 = t.c;
        r.m22 = t.d;
        r.m41 = t.tx;
        r.m42 = t.ty;
        return r;
    }
    // Projects a point of the x-y plane (z = 0) through the transform.
    Point apply(Point p) const {
        double x = p.x * m11 + p.y * m21 + m41;
        double y = p.x * m12 + p.y * m22 + m42;
        double w = p.x * m14 + p.y * m24 + m44;
        if (w != 0 && w != 1) {
            x /= w;
            y /= w;
        }
        return {x, y};
    }
};

}  // namespace kit
