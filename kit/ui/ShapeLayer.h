#pragma once
#include <optional>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Layer.h"

namespace kit {

// A layer that fills a closed polygon given in its own coordinates. Set as a view's mask it lets
// through only what lies inside the polygon (the fill colour's alpha is what counts there).
class ShapeLayer : public Layer {
public:
    ShapeLayer() = default;

    // The polygon's corners in order; the last joins the first. Fewer than three: nothing.
    const std::vector<Point>& path() const { return path_; }
    void setPath(std::vector<Point> corners) { path_ = std::move(corners); }
    std::optional<Color> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<Color> color) { fillColor_ = std::move(color); }

    // Whether the point lies inside the polygon (even-odd rule, edges half-open like views).
    bool containsPoint(Point point) const;

private:
    std::vector<Point> path_;
    std::optional<Color> fillColor_ = Color::black();
};

}  // namespace kit
