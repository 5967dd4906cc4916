#pragma once
#include <optional>

#include "kit/base/Date.h"

namespace kit {

struct Coordinate2D {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    bool operator==(const Coordinate2D&) const = default;
};

// One fix of a location source.
struct Location {
    Coordinate2D coordinate;
    Date timestamp;
    double horizontalAccuracy = 5;  // metres
    bool operator==(const Location&) const = default;
};

// The map SDK's user-location record: the fix (absent until the first position) and the
// heading (degrees from north), which may arrive before any position.
struct UserLocation {
    std::optional<Location> location;
    std::optional<double> heading;
    bool operator==(const UserLocation&) const = default;
};

}  // namespace kit
