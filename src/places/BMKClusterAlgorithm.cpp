#include "places/BMKClusterAlgorithm.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Where a point stands while one clustering runs. `dist` is the squared distance to the seed
// of the cluster holding it (infinity: no cluster has measured it yet).
struct ItemState {
    double dist = std::numeric_limits<double>::infinity();
    std::uint32_t owner = kNoOwner;  // the cluster holding it, by position in the result
    std::uint32_t entry = 0;         // its place in the membership log while it has an owner
    bool visited = false;

    static constexpr std::uint32_t kNoOwner = std::numeric_limits<std::uint32_t>::max();
};

// A cluster takes members only while it is being formed, so each cluster's members are one
// run of the membership log; a member taken by a later cluster is struck out of its run, which
// keeps the order of the others without searching or shifting anything.
struct PendingCluster {
    std::uint32_t seed;
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t live;
};

constexpr std::uint32_t kStruckOut = std::numeric_limits<std::uint32_t>::max();

}  // namespace

BMKClusterAlgorithm::BMKClusterAlgorithm()
    : quadtree_(std::make_unique<BMKClusterQuadtree>(ClusterRect{0, 0, 1, 1})) {}

void BMKClusterAlgorithm::addItem(const std::shared_ptr<BMKClusterItem>& item) {
    if (!item) return;
    auto quadItem = std::make_shared<BMKQuadItem>();
    quadItem->setClusterItem(item);
    std::lock_guard<std::recursive_mutex> hold(quadtree_->lock());
    quadItem->serial_ = static_cast<std::uint32_t>(quadItems_.size());
    quadItems_.push_back(quadItem);
    quadtree_->addItem(quadItem);
}

void BMKClusterAlgorithm::clearItems() {
    std::lock_guard<std::recursive_mutex> hold(quadtree_->lock());
    quadItems_.clear();
    quadtree_->clearItems();
}

ClusterRect BMKClusterAlgorithm::getRectWithPt(const ClusterPoint& pt, double span) {
    return {pt.x - span / 2, pt.y - span / 2, span, span};
}

double BMKClusterAlgorithm::getDistanceSquared(const ClusterPoint& a, const ClusterPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

std::optional<BMKClusterAlgorithm::Clusters> BMKClusterAlgorithm::getClusters(double zoom) const {
    if (!(zoom >= kMinZoom && zoom <= kMaxZoom)) return std::nullopt;
    const int z = static_cast<int>(std::floor(zoom));
    const double span = 200 / std::ldexp(1.0, z) / 256;

    std::lock_guard<std::recursive_mutex> hold(quadtree_->lock());
    const std::size_t count = quadItems_.size();
    std::vector<ItemState> state(count);
    std::vector<std::uint32_t> log;
    std::vector<PendingCluster> pending;
    std::vector<BMKClusterQuadtree::Entry> hits;

    for (std::uint32_t i = 0; i < count; ++i) {
        if (state[i].visited) continue;
        const ClusterPoint seedPt = quadItems_[i]->pt();
        const auto clusterIndex = static_cast<std::uint32_t>(pending.size());
        PendingCluster cluster{i, static_cast<std::uint32_t>(log.size()), 0, 0};

        hits.clear();
        quadtree_->visitInRect(getRectWithPt(seedPt, span),
                               [&](const BMKClusterQuadtree::Entry& e) { hits.push_back(e); });

        if (hits.size() == 1) {
            // The seed joins its own cluster, even when the one point found is another
            // (a seed outside the square): that point stays free to seed later.
            log.push_back(i);
            cluster.live = 1;
            state[i].visited = true;
            state[i].dist = 0;
        } else {
            for (const auto& hit : hits) {
                ItemState& h = state[hit.serial];
                const double d = getDistanceSquared(seedPt, hit.pt);
                if (h.dist < d) continue;
                if (h.owner != ItemState::kNoOwner) {
                    log[h.entry] = kStruckOut;
                    --(h.owner == clusterIndex ? cluster : pending[h.owner]).live;
                }
                h.dist = d;
                h.owner = clusterIndex;
                h.entry = static_cast<std::uint32_t>(log.size());
                log.push_back(hit.serial);
                ++cluster.live;
            }
            for (const auto& hit : hits)
                state[hit.serial].visited = true;
        }
        cluster.end = static_cast<std::uint32_t>(log.size());
        pending.push_back(cluster);
    }

    Clusters clusters;
    clusters.reserve(pending.size());
    for (const PendingCluster& p : pending) {
        auto cluster = std::make_shared<BMKCluster>();
        cluster->setCoordinate(quadItems_[p.seed]->clusterItem()->coor());
        auto& members = cluster->clusterItems();
        members.reserve(p.live);
        for (std::uint32_t k = p.begin; k < p.end; ++k) {
            if (log[k] != kStruckOut) members.push_back(quadItems_[log[k]]->clusterItem());
        }
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}
