#include "kit/ui/ShapeLayer.h"

namespace kit {

bool ShapeLayer::containsPoint(Point p) const {
    const size_t n = path_.size();
    if (n < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = path_[i];
        const Point& b = path_[j];
        // A crossing counts when the edge spans the point's height, lower end included.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

}  // namespace kit
