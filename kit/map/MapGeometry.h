#pragma once
#include "kit/graphics/Geometry.h"
#include "kit/location/Location.h"

namespace kit {

// How far a region reaches, in degrees: the whole height and the whole width it covers.
struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const CoordinateSpan&) const = default;
};

struct CoordinateRegion {
    Coordinate2D center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;
};

// The Web-Mercator plane the map draws on. Positions are given in the unit square (x from 0 at
// 180 degrees west to 1 at 180 east, y from 0 at the north edge to 1 at the south edge); at zoom
// level z the whole square is 256 * 2^z points wide on screen.
namespace mercator {

// The latitude where the square ends; further north or south is clamped to it.
inline constexpr double kMaxLatitude = 85.05112877980659;

double worldSize(double zoomLevel);  // points across the square at that zoom level
Point project(Coordinate2D coordinate);
Coordinate2D unproject(Point unit);
// A latitude held within the square and a longitude wrapped into [-180, 180).
Coordinate2D normalized(Coordinate2D coordinate);

}  // namespace mercator

}  // namespace kit
