/*
 * Keeps a private copy of a cluster item together with its point, projected from degrees onto the
 * Web-Mercator unit square.
 */
#include "places/BMKQuadItem.h"

#include <cmath>
#include <numbers>

void BMKQuadItem::setClusterItem(const std::shared_ptr<BMKClusterItem>& item) {
    clusterItem_ = item ? std::make_shared<BMKClusterItem>(*item) : nullptr;
    pt_ = convertCoordinateToPoint(item ? item->coor() : LocationCoordinate2D{});
}

ClusterPoint BMKQuadItem::convertCoordinateToPoint(const LocationCoordinate2D& coor) {
    constexpr double pi = std::numbers::pi;
    const double x = coor.longitude / 360 + 0.5;
    const double s = std::sin(coor.latitude * pi / 180);
    // Example: latitude 0 gives s = 0 and log 1 = 0, so y = 0.5; longitude 90 gives x = 90 / 360 +
    // 0.5 = 0.75.
    const double y = 0.5 - std::log((1 + s) / (1 - s)) / (4 * pi);
    return {x, y};
}
