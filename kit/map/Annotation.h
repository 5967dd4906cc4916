#pragma once
#include <cmath>
#include <limits>
#include <memory>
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
    PointAnnotation(const PointAnnotation& other)
        : coordinate_(other.coordinate_), unit_(other.unit_), title_(copyOf(other.title_)) {}
    PointAnnotation& operator=(const PointAnnotation& other) {
        coordinate_ = other.coordinate_;
        unit_ = other.unit_;
        title_ = copyOf(other.title_);
        return *this;
    }
    PointAnnotation(PointAnnotation&&) = default;
    PointAnnotation& operator=(PointAnnotation&&) = default;

    Coordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(Coordinate2D coordinate) {
        coordinate_ = coordinate;
        unit_ = kNotProjected;
    }
    // For an owner that has mercator::project(coordinate) at hand already: thousands of pins
    // added at once then cost the map no projection each.
    void setCoordinate(Coordinate2D coordinate, Point projected) {
        coordinate_ = coordinate;
        unit_ = projected;
    }
    Point unitPoint() const override {
        return std::isnan(unit_.x) ? mercator::project(coordinate_) : unit_;
    }
    std::string title() const override { return title_ ? *title_ : std::string(); }
    void setTitle(std::string title) {
        title_ = title.empty() ? nullptr : std::make_unique<std::string>(std::move(title));
    }

private:
    // A map may hold ten thousand of these, made at once: every byte of one counts, and a
    // title, which most have none of, takes no room until it is set.
    static constexpr Point kNotProjected{std::numeric_limits<double>::quiet_NaN(), 0};
    static std::unique_ptr<std::string> copyOf(const std::unique_ptr<std::string>& title) {
        return title ? std::make_unique<std::string>(*title) : nullptr;
    }
    Coordinate2D coordinate_;
    Point unit_ = kNotProjected;
    std::unique_ptr<std::string> title_;
};

}  // namespace kit
