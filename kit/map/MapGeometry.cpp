/*
 * Converts between coordinates in degrees and points in the Web-Mercator unit square, and wraps
 * coordinates into range.
 */
#include "kit/map/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit::mercator {

double worldSize(double zoomLevel) {
    return 256.0 * std::exp2(zoomLevel);
}

Point project(Coordinate2D coordinate) {
    // Clamping first keeps s away from ±1, where the log would be infinite; latitude 0 gives s = 0
    // and y = 0.5, and longitude 0 gives x = 0.5.
    double lat = std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude);
    double s = std::sin(lat * std::numbers::pi / 180);
    return {coordinate.longitude / 360 + 0.5,
            0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)};
}

Coordinate2D unproject(Point unit) {
    double n = std::numbers::pi * (1 - 2 * unit.y);
    return {std::atan(std::sinh(n)) * 180 / std::numbers::pi, (unit.x - 0.5) * 360};
}

Coordinate2D normalized(Coordinate2D coordinate) {
    // fmod keeps the sign of its first operand, so negative results are shifted up: longitude -190
    // gives -10, then 350, then 170.
    double lng = std::fmod(coordinate.longitude + 180, 360);
    if (lng < 0) lng += 360;
    return {std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude), lng - 180};
}

}  // namespace kit::mercator
