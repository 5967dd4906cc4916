#pragma once
#include <memory>
#include <optional>

#include "places/BMKClusterAlgorithm.h"
#include "places/BMKClusterItem.h"

// What the clustered map view holds: points are added on the main thread, clusters are asked
// for on a background queue. Every call may come from any thread.
class BMKClusterManager {
public:
    BMKClusterManager();

    // Copies the item's coordinate and index now; a null item is ignored.
    void addClusterItem(const std::shared_ptr<BMKClusterItem>& item);
    void clearClusterItems();

    // The clusters of every point for `zoom` (3 to 20, whole part only), in the order they were
    // formed; no list for any other zoom. Each call computes afresh.
    std::optional<BMKClusterAlgorithm::Clusters> getClusters(double zoom) const;

private:
    std::unique_ptr<BMKClusterAlgorithm> algorithm_;
};
