#include "places/BMKClusterManager.h"

#include <mutex>

BMKClusterManager::BMKClusterManager() : algorithm_(std::make_unique<BMKClusterAlgorithm>()) {}

// Locks are always taken the algorithm's first, then the tree's (inside the algorithm);
// clustering takes only the tree's, so the two orders can never cross.
void BMKClusterManager::addClusterItem(const std::shared_ptr<BMKClusterItem>& item) {
    std::lock_guard<std::recursive_mutex> hold(algorithm_->lock());
    algorithm_->addItem(item);
}

void BMKClusterManager::clearClusterItems() {
    std::lock_guard<std::recursive_mutex> hold(algorithm_->lock());
    algorithm_->clearItems();
}

std::optional<BMKClusterAlgorithm::Clusters> BMKClusterManager::getClusters(double zoom) const {
    return algorithm_->getClusters(zoom);
}
