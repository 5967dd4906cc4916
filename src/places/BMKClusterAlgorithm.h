#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kit/base/LargeArray.h"
#include "places/BMKCluster.h"
#include "places/BMKClusterItem.h"
#include "places/BMKClusterQuadtree.h"
#include "places/BMKQuadItem.h"
#include "places/ClusterPoint.h"
#include "places/ClusterRect.h"

// Groups points into clusters for one zoom level at a time. Each point not yet taken, in the
// order the points were added, seeds a cluster that gathers every point in a square around it;
// a point that several squares cover ends up with the nearest seed, the later one on a tie.
//
// addItem, clearItems and getClusters hold the root node's lock, so points may be added on one
// thread while another clusters.
class BMKClusterAlgorithm {
public:
    using Clusters = std::vector<std::shared_ptr<BMKCluster>>;

    static constexpr double kMinZoom = 3;
    static constexpr double kMaxZoom = 20;

    BMKClusterAlgorithm();
    ~BMKClusterAlgorithm();
    BMKClusterAlgorithm(const BMKClusterAlgorithm&) = delete;
    BMKClusterAlgorithm& operator=(const BMKClusterAlgorithm&) = delete;

    // Copies the item's coordinate and index now; a null item is ignored.
    void addItem(const std::shared_ptr<BMKClusterItem>& item);
    void clearItems();

    // The clusters in the order they were formed, computed afresh; no list when `zoom` lies
    // outside 3..20 or is NaN. Only the whole part of the zoom counts.
    std::optional<Clusters> getClusters(double zoom) const;

    // The square of side `span` centred on `pt`.
    static ClusterRect getRectWithPt(const ClusterPoint& pt, double span);
    static double getDistanceSquared(const ClusterPoint& a, const ClusterPoint& b);

    // Every item added, in order, including those outside the unit square that the tree did
    // not take: a view of the algorithm's items, each handed out as a handle sharing its
    // ownership. Read them only while no other thread adds or clears.
    class QuadItemList {
    public:
        class iterator {
        public:
            std::shared_ptr<BMKQuadItem> operator*() const { return (*list_)[at_]; }
            iterator& operator++() {
                ++at_;
                return *this;
            }
            friend bool operator==(const iterator&, const iterator&) = default;

        private:
            friend class QuadItemList;
            iterator(const QuadItemList* list, std::size_t at) : list_(list), at_(at) {}
            const QuadItemList* list_;
            std::size_t at_;
        };

        std::size_t size() const { return algorithm_->count_; }
        bool empty() const { return size() == 0; }
        std::shared_ptr<BMKQuadItem> operator[](std::size_t i) const;
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, size()}; }

    private:
        friend class BMKClusterAlgorithm;
        explicit QuadItemList(const BMKClusterAlgorithm& algorithm) : algorithm_(&algorithm) {}
        const BMKClusterAlgorithm* algorithm_;
    };
    QuadItemList quadItems() const { return QuadItemList(*this); }
    // The tree of the items added so far (see placeInTree()).
    const BMKClusterQuadtree& quadtree() const;

    // The object's own lock, for callers that make several calls one step (the manager).
    std::recursive_mutex& lock() const { return lock_; }

private:
    // A flat copy of the tree laid out for clustering, made when clusters are first asked for
    // and kept until the points change, so that a map asking for zoom after zoom pays for it once.
    struct SearchIndex;
    SearchIndex& searchIndex() const;
    // Points are handed to the tree in batches, when it is next read: each level of the tree
    // is then passed by runs of points in order rather than by one point at a time down its
    // whole path, which for many points misses the cache at every level. The tree comes out
    // exactly as if each had been added on its own. Call with the root's lock held.
    void placeInTree() const;
    mutable std::size_t inTree_ = 0;  // the items handed to the tree so far
    // Quad items and the copies of the callers' items are made in chunks, not one by one.
    struct QuadChunk;
    struct CopyChunk;
    struct ResultBlock;

    // The quad items, chunk by chunk in order, the last being filled; the item with serial s
    // is slot s % size of chunk s / size.
    std::vector<std::shared_ptr<QuadChunk>> quadChunks_;
    std::size_t count_ = 0;
    // Every chunk of copies in order, the last being filled: the copy of the item with serial
    // s is slot s % size of chunk s / size, so that a cluster's members are made from their
    // serials alone.
    std::vector<std::shared_ptr<CopyChunk>> copyChunks_;

    // By serial, the quad items' points again, in a flat list, so that a clustering reads the
    // seeds' points without going through the quad items.
    kit::LargeVector<ClusterPoint> points_;
    std::unique_ptr<BMKClusterQuadtree> quadtree_;
    mutable std::unique_ptr<SearchIndex> index_;  // guarded by the root's lock
    mutable std::recursive_mutex lock_;
};
