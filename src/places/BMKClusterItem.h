#pragma once
#include <cstddef>

#include "places/LocationCoordinate2D.h"

// One point as the caller gives it to the clustering. `index` is the caller's own handle for
// the point (its position in the caller's list), so a cluster's members can be traced back.
class BMKClusterItem {
public:
    BMKClusterItem() = default;
    BMKClusterItem(LocationCoordinate2D coor, std::size_t index) : coor_(coor), index_(index) {}

    const LocationCoordinate2D& coor() const { return coor_; }
    void setCoor(LocationCoordinate2D coor) { coor_ = coor; }

    std::size_t index() const { return index_; }
    void setIndex(std::size_t index) { index_ = index; }

private:
    LocationCoordinate2D coor_;
    std::size_t index_ = 0;
};
