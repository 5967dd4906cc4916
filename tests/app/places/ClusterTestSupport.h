/*
 * Helpers that build items, reduce a clustering result to comparable shapes, and work out the
 * expected clustering without the quadtree. shapes turns clusters into Shape values, each a
 * coordinate plus member indices in order, and gtest prints them through PrintTo.
 * referenceClusters gives the same kind of list with sorted members, so a tree's result goes
 * through sortedMembers before the two are compared.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "places/BMKCluster.h"
#include "places/BMKClusterAlgorithm.h"
#include "places/BMKClusterItem.h"
#include "places/BMKClusterQuadtree.h"
#include "places/BMKQuadItem.h"
#include "places/LocationCoordinate2D.h"

namespace cluster_test {

inline std::shared_ptr<BMKClusterItem> item(double latitude, double longitude,
                                            std::size_t index = 0) {
    return std::make_shared<BMKClusterItem>(LocationCoordinate2D{latitude, longitude}, index);
}

inline std::shared_ptr<BMKQuadItem> quadItem(double latitude, double longitude,
                                             std::size_t index = 0) {
    auto q = std::make_shared<BMKQuadItem>();
    q->setClusterItem(item(latitude, longitude, index));
    return q;
}

// The longitude whose projection is exactly `x` for the dyadic x the tests use.
inline double longitudeAt(double x) {
    // The inverse of x = (longitude + 180) / 360: x 0.75 gives 0.25 × 360 = 90 degrees.
    return (x - 0.5) * 360;
}

// A cluster as the tests compare it: its coordinate and its members' indices in order.
struct Shape {
    LocationCoordinate2D coordinate;
    std::vector<std::size_t> members;
    friend bool operator==(const Shape&, const Shape&) = default;
};

inline std::vector<Shape> shapes(const BMKClusterAlgorithm::Clusters& clusters) {
    std::vector<Shape> out;
    for (const auto& c : clusters) {
        Shape s{c->coordinate(), {}};
        for (const auto& m : c->clusterItems())
            s.members.push_back(m->index());
        out.push_back(std::move(s));
    }
    return out;
}

// Found by gtest through argument-dependent lookup, so a failed comparison prints each cluster as
// its coordinate and member list.
inline void PrintTo(const Shape& s, std::ostream* os) {
    *os << "(" << s.coordinate.latitude << ", " << s.coordinate.longitude << "): [";
    for (std::size_t i = 0; i < s.members.size(); ++i)
        *os << (i ? ", " : "") << s.members[i];
    *os << "]";
}

// The clustering rule worked out plainly: every point is tested against every square, with no
// tree. Members come back sorted, since the tree's search order decides only their order.
inline std::vector<Shape> referenceClusters(const std::vector<LocationCoordinate2D>& coors,
                                            double zoom) {
    // The search square's side in unit-square terms. At zoom 10.7 the level is 10, so the side is
    // 200 / 1024 / 256 ≈ 0.000763.
    const double span = 200 / std::pow(2.0, std::floor(zoom)) / 256;
    const std::size_t n = coors.size();
    std::vector<ClusterPoint> pts(n);
    std::vector<bool> inTree(n);
    for (std::size_t i = 0; i < n; ++i) {
        pts[i] = BMKQuadItem::convertCoordinateToPoint(coors[i]);
        // Points outside the unit square, such as latitudes beyond about 85 degrees, never count
        // as hits, although they can still seed a square.
        inTree[i] = BMKClusterQuadtree::rectContainsPt({0, 0, 1, 1}, pts[i]);
    }
    std::vector<bool> visited(n);
    std::vector<std::optional<double>> dist(n);
    std::vector<std::optional<std::size_t>> owner(n);
    std::vector<Shape> out;
    for (std::size_t seed = 0; seed < n; ++seed) {
        if (visited[seed]) continue;
        const ClusterRect square = BMKClusterAlgorithm::getRectWithPt(pts[seed], span);
        std::vector<std::size_t> hits;
        for (std::size_t j = 0; j < n; ++j) {
            if (inTree[j] && BMKClusterQuadtree::rectContainsPt(square, pts[j])) hits.push_back(j);
        }
        const std::size_t k = out.size();
        // The cluster sits at its seed's coordinate. A seed outside the square whose square holds
        // no in-square point leaves a shape with no members.
        out.push_back({coors[seed], {}});
        if (hits.size() == 1) {
            out[k].members.push_back(seed);
            visited[seed] = true;
            dist[seed] = 0;
            continue;
        }
        for (std::size_t h : hits) {
            const double d = BMKClusterAlgorithm::getDistanceSquared(pts[seed], pts[h]);
            // An owned point stays with its old cluster only if its earlier distance is strictly
            // smaller. On a tie it moves to the newer cluster and is erased from the old one.
            if (dist[h] && *dist[h] < d) continue;
            if (owner[h]) std::erase(out[*owner[h]].members, h);
            dist[h] = d;
            owner[h] = k;
            out[k].members.push_back(h);
        }
        // Every hit is marked visited, even one kept by a nearer earlier cluster, so it never
        // seeds a square of its own.
        for (std::size_t h : hits)
            visited[h] = true;
    }
    for (auto& s : out)
        std::sort(s.members.begin(), s.members.end());
    return out;
}

inline std::vector<Shape> sortedMembers(std::vector<Shape> s) {
    for (auto& c : s)
        std::sort(c.members.begin(), c.members.end());
    return s;
}

}  // namespace cluster_test
