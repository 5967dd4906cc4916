#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "places/BMKClusterItem.h"
#include "places/BMKClusterItemList.h"
#include "places/LocationCoordinate2D.h"

// One cluster of a clustering: the coordinate of the point that seeded it and its members in
// the order they joined.
class BMKCluster {
public:
    using Items = BMKClusterItemList;

    const LocationCoordinate2D& coordinate() const { return coordinate_; }
    void setCoordinate(LocationCoordinate2D coordinate) { coordinate_ = coordinate; }

    Items& clusterItems() { return clusterItems_; }
    const Items& clusterItems() const { return clusterItems_; }

    std::uint64_t size() const { return clusterItems_.size(); }

private:
    LocationCoordinate2D coordinate_;
    Items clusterItems_;
};
