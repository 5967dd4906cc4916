#pragma once
#include <optional>
#include <string>

#include "kit/location/Location.h"
#include "kit/map/MapGeometry.h"

namespace kit {

// Something the map marks at a coordinate. The map tells annotations apart by identity.
class Annotation {
public:
    virtual ~Annotation() = default;
    virtual Coordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
    // Where the coordinate lies in the Web-Mercator square; the map asks once, when it is added.
    virtual Point unitPoint() const { return mercator::project(coordinate()); }
};

// The SDK's plain annotation: a coordinate and a title that the owner sets. An annotation that
// is already on a map does not move when its coordinate changes; remove and add it again.
class PointAnnotation : public Annotation {
public:
    PointAnnotation() = default;
    explicit PointAnnotation(Coordinate2D coordinate) : coordinate_(coordinate) {}

    Coordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(Coordinate2D coordinate) {
        coordinate_ = coordinate;
        unit_.reset();
    }
    // For an owner that has mercator::project(coordinate) at hand already: thousands of pins
    // added at once then cost the map no projection each.
    void setCoordinate(Coordinate2D coordinate, Point projected) {
        coordinate_ = coordinate;
        unit_ = projected;
    }
    Point unitPoint() const override { return unit_ ? *unit_ : mercator::project(coordinate_); }
    std::string title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

private:
    Coordinate2D coordinate_;
    std::optional<Point> unit_;
    std::string title_;
};

}  // namespace kit
