#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/map/Annotation.h"
#include "net/IWRespTravelsDetail.h"
#include "places/LocationCoordinate2D.h"

// A stop as the map's pins hold it: shared, never copied, never changed.
using IWStopEntry = std::shared_ptr<const IWRespTravelsDetailListDetail>;
using IWStopEntries = std::vector<IWStopEntry>;

// One pin of the clustered map: a cluster of a travel's stops at one zoom level.
class IWClusterAnnotation : public kit::PointAnnotation {
public:
    int64_t singleSize() const { return singleSize_; }
    void setSingleSize(int64_t size) { singleSize_ = size; }

    // The stops of this cluster itself, in the travel's order; singleSize of them.
    const IWStopEntries& models() const { return models_; }
    void setModels(IWStopEntries models) { models_ = std::move(models); }

    // The cluster's coordinate, the same as the annotation's.
    const LocationCoordinate2D& newCoor() const { return newCoor_; }
    void setNewCoor(LocationCoordinate2D coor) {
        newCoor_ = coor;
        setCoordinate({coor.latitude, coor.longitude});
    }
    // The same, with the coordinate's place on the map already projected.
    void setNewCoor(LocationCoordinate2D coor, kit::Point projected) {
        newCoor_ = coor;
        setCoordinate({coor.latitude, coor.longitude}, projected);
    }

private:
    int64_t singleSize_ = 0;
    IWStopEntries models_;
    LocationCoordinate2D newCoor_;
};
