#pragma once
#include <cstdint>
#include <memory>

#include "places/BMKClusterItem.h"
#include "places/ClusterPoint.h"

// A point held by the quadtree: the caller's item and its projection onto the unit square.
class BMKQuadItem {
public:
    // Keeps a copy of `item` as it is now, so that changing the caller's item afterwards
    // cannot move a point that the tree has already placed. A null item leaves the quad item
    // empty (projected from latitude 0, longitude 0).
    void setClusterItem(const std::shared_ptr<BMKClusterItem>& item);
    const std::shared_ptr<BMKClusterItem>& clusterItem() const { return clusterItem_; }
    const ClusterPoint& pt() const { return pt_; }

    // Web-Mercator projection of degrees onto the unit square: longitude -180..180 to x 0..1,
    // the equator to y 0.5, north towards y 0. Beyond about +-85.05 degrees of latitude the
    // point leaves the square (+-90 give infinities).
    static ClusterPoint convertCoordinateToPoint(const LocationCoordinate2D& coor);

    // The position of this item in its algorithm's list; the clustering keys its working
    // tables by it instead of hashing identities.
    std::uint32_t serial() const { return serial_; }

private:
    friend class BMKClusterAlgorithm;

    // setClusterItem with the copy made and the point projected already.
    void adopt(std::shared_ptr<BMKClusterItem> copy, const ClusterPoint& pt) {
        clusterItem_ = std::move(copy);
        pt_ = pt;
    }

    std::shared_ptr<BMKClusterItem> clusterItem_;
    ClusterPoint pt_;
    std::uint32_t serial_ = 0;
};
