#pragma once
#include <string>

#include "kit/location/Location.h"

namespace kit {

// Something the map marks at a coordinate. The map tells annotations apart by identity.
class Annotation {
public:
    virtual ~Annotation() = default;
    virtual Coordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
};

// The SDK's plain annotation: a coordinate and a title that the owner sets. An annotation that
// is already on a map does not move when its coordinate changes; remove and add it again.
class PointAnnotation : public Annotation {
public:
    PointAnnotation() = default;
    explicit PointAnnotation(Coordinate2D coordinate) : coordinate_(coordinate) {}

    Coordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(Coordinate2D coordinate) { coordinate_ = coordinate; }
    std::string title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

private:
    Coordinate2D coordinate_;
    std::string title_;
};

}  // namespace kit
