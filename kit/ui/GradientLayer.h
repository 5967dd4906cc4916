#pragma once
#include <optional>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Layer.h"

namespace kit {

// A layer filled with an axial gradient. Points are in the unit square of the layer's bounds
// ((0, 0) top left, (1, 1) bottom right); the colours run from the start point to the end point,
// each at its location (0..1 along that line), or spread evenly when no locations are given.
// Beyond the first and last location the end colours hold.
class GradientLayer : public Layer {
public:
    GradientLayer() = default;

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors) { colors_ = std::move(colors); }
    // Ignored (spread evenly) unless there is one per colour.
    const std::optional<std::vector<double>>& locations() const { return locations_; }
    void setLocations(std::optional<std::vector<double>> locations) {
        locations_ = std::move(locations);
    }
    Point startPoint() const { return start_; }
    void setStartPoint(Point point) { start_ = point; }
    Point endPoint() const { return end_; }
    void setEndPoint(Point point) { end_ = point; }

    // The colour the gradient paints at a point of the unit square; clear without colours.
    Color colorAt(Point unitPoint) const;

private:
    std::vector<Color> colors_;
    std::optional<std::vector<double>> locations_;
    Point start_{0.5, 0};
    Point end_{0.5, 1};
};

}  // namespace kit
