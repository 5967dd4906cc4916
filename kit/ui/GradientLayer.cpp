/*
 * Computes the colour an axial gradient paints at a point of the unit square. The point is
 * projected onto the start-to-end axis as a fraction t. That fraction is matched against the
 * colour stops, and the two neighbouring colours are blended component by component.
 */
#include "kit/ui/GradientLayer.h"

#include <algorithm>

namespace kit {

namespace {

// Linear blend of red, green, blue and alpha each: f 0 gives a, f 1 gives b, f 0.5 the midpoint.
Color mix(const Color& a, const Color& b, double f) {
    return {a.redComponent() + (b.redComponent() - a.redComponent()) * f,
            a.greenComponent() + (b.greenComponent() - a.greenComponent()) * f,
            a.blueComponent() + (b.blueComponent() - a.blueComponent()) * f,
            a.alpha() + (b.alpha() - a.alpha()) * f};
}

}  // namespace

Color GradientLayer::colorAt(Point p) const {
    if (colors_.empty()) return Color::clear();
    if (colors_.size() == 1) return colors_.front();
    // Where the point falls along the axis: its projection onto start -> end, as a fraction.
    double dx = end_.x - start_.x, dy = end_.y - start_.y;
    double length2 = dx * dx + dy * dy;
    // When start equals end the axis has no length, so every point gets t 0 and the first colour
    // shows. Example: start (0.5, 0), end (0.5, 1), point (0.2, 0.25) gives dx 0, dy 1 and t 0.25.
    double t = length2 == 0 ? 0 : ((p.x - start_.x) * dx + (p.y - start_.y) * dy) / length2;

    std::vector<double> stops;
    // Locations of the wrong count are ignored; three colours spread evenly get stops 0, 0.5 and
    // 1.
    if (locations_ && locations_->size() == colors_.size()) {
        stops = *locations_;
    } else {
        for (size_t i = 0; i < colors_.size(); ++i)
            stops.push_back(static_cast<double>(i) / static_cast<double>(colors_.size() - 1));
    }
    if (t <= stops.front()) return colors_.front();
    if (t >= stops.back()) return colors_.back();
    // Takes the first stop at or past t. With stops 0, 0.5, 1 and t 0.25 that is stop 1, so f is
    // 0.5, halfway between the first two colours.
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t > stops[i]) continue;
        double span = stops[i] - stops[i - 1];
        // Two stops at one location give a zero span; f 1 takes the later colour instead of
        // dividing by zero.
        double f = span <= 0 ? 1 : (t - stops[i - 1]) / span;
        return mix(colors_[i - 1], colors_[i], f);
    }
    return colors_.back();
}

}  // namespace kit
