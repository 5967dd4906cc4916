#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "places/BMKQuadItem.h"
#include "places/ClusterPoint.h"
#include "places/ClusterRect.h"

// A node of the point quadtree over the unit square. A node keeps up to 40 items of its own;
// the 41st makes it split into four children, which take that item and every later one, while
// the first 40 stay where they are. A point on an edge shared by children is stored in each of
// them. Nodes split and never merge.
//
// Many points at one spot would split forever, so a node at depth 40, or narrower than 2^-40,
// keeps every further item itself. Below that limit the tree is exactly the unbounded one.
//
// Not synchronised by itself: whoever shares a tree between threads holds lock() of its root.
class alignas(64) BMKClusterQuadtree {
public:
    static constexpr std::size_t kNodeCapacity = 40;
    static constexpr std::size_t kMaxDepth = 40;
    static constexpr double kMinSide = 0x1p-40;

    using QuadItems = std::vector<std::shared_ptr<BMKQuadItem>>;

    BMKClusterQuadtree();  // a zero area
    explicit BMKClusterQuadtree(const ClusterRect& rect);
    BMKClusterQuadtree(const BMKClusterQuadtree&) = delete;
    BMKClusterQuadtree& operator=(const BMKClusterQuadtree&) = delete;

    const ClusterRect& rect() const { return rect_; }
    void setRect(const ClusterRect& rect);

    // The node's own items in insertion order, not those of its children.
    const QuadItems& quadItems() const { return quadItems_; }

    // None until the node splits, then four: (x, y), (x + w/2, y), (x, y + h/2),
    // (x + w/2, y + h/2). For inspection; only the node changes them.
    std::size_t childCount() const { return children_ ? 4 : 0; }
    const BMKClusterQuadtree& child(std::size_t i) const { return children_[i]; }

    // Ignores a null item and one whose point lies outside rect(). The handle is kept by the
    // node that takes the item (copied for each further node on a shared edge).
    void addItem(std::shared_ptr<BMKQuadItem> item);
    // Adds many items at once, leaving the tree exactly as addItem() would one after the other
    // in the order given; each is named by `at`, and handle(at) makes its handle once the node
    // that keeps it is known. Items go down the tree level by level in runs read in order,
    // instead of each one alone down its whole path.
    struct Pending {
        ClusterPoint pt;
        std::uint32_t at;
    };
    void addItems(std::vector<Pending> items,
                  const std::function<std::shared_ptr<BMKQuadItem>(std::uint32_t)>& handle);
    // Makes the four children; a node that already has them keeps them and their items.
    void subdivide();
    // Drops the children and the node's own items; keeps rect().
    void clearItems();

    // The items whose points lie in `r`, edges included: first this node's own, in order,
    // then each child's result in child order. An item stored in several children occurs
    // once per child.
    QuadItems searchInRect(const ClusterRect& r) const;

    // Calls visit(Entry) for each item searchInRect(r) would return, in the same order, without
    // building a list.
    struct Entry {
        ClusterPoint pt;
        std::uint32_t serial;  // BMKQuadItem::serial() of the item
    };
    template <class Visit>
    void visitInRect(const ClusterRect& r, Visit&& visit) const;

    // Closed rectangle tests: edges and corners belong to a rectangle.
    static bool rectContainsPt(const ClusterRect& rect, const ClusterPoint& pt);
    static bool isRect(const ClusterRect& a, const ClusterRect& intersectsWith);
    static bool rectContainsRect(const ClusterRect& outer, const ClusterRect& inner);

    std::recursive_mutex& lock() const { return lock_; }

    // This node's level below the root it was split from (a root is at 0).
    std::size_t depth() const { return depth_; }
    // The level of the deepest node below (or at) this one.
    std::size_t treeDepth() const;

private:
    bool mayDivide() const;
    // Whether insert() would append an item reaching this node to its own items.
    bool takesItemItself() const {
        return quadItems_.size() < kNodeCapacity || (!children_ && !mayDivide());
    }
    void append(std::shared_ptr<BMKQuadItem> item);
    void changed() { ++*shape_; }
    // Appends to `takers` the nodes that take an item at pt, splitting any on the way that
    // must. pt lies in rect_: the caller has checked.
    void insert(const ClusterPoint& pt, std::vector<BMKClusterQuadtree*>& takers);
    template <class Visit>
    void visitOwnInRect(const ClusterRect& r, Visit& visit) const;
    struct Batch;
    struct Bounds {
        double minX, minY, maxX, maxY;
    };
    // Adds [begin, end), whose points lie in rect_ and within `bounds`, in order.
    void insertAll(Batch& batch, std::size_t level, Pending* begin, Pending* end,
                   const Bounds& bounds);

    // A point going down the tree reads one cache line of each node it passes: the children,
    // the own items' count and the edges that tell which child holds the point. The rest of
    // the node is read only where the point stops.
    std::unique_ptr<BMKClusterQuadtree[]> children_;  // four in one block, or none
    QuadItems quadItems_;
    // The edges the children's areas are made of, as subdivide() computes them: the west
    // children end and the east ones begin at splitX_, the east ones end at eastEdge_; the
    // same down the y axis. A point inside this node lies in child 0 exactly when it is at
    // most splitX_ and at most splitY_, and so on.
    double splitX_ = 0, eastEdge_ = 0, splitY_ = 0, southEdge_ = 0;
    ClusterRect rect_;
    std::size_t depth_ = 0;
    mutable std::recursive_mutex lock_;
    // Counts the changes to the shape of the tree this node belongs to (areas, splits,
    // clearing), shared by the node that began the tree and everything split from it.
    std::uint64_t ownShape_ = 0;
    std::uint64_t* shape_ = &ownShape_;
    // The nodes that took the item last added here, its point and the shape of the tree then.
    // Points at one spot come in runs (the same stop filmed twice, many stops with no place,
    // which all sit at 0, 0): a point equal to the last one reaches the same nodes again as long
    // as the tree has kept its shape and each of them still takes items itself, so it goes
    // straight there instead of down the whole path.
    std::vector<BMKClusterQuadtree*> lastTakers_;
    ClusterPoint lastPt_;
    std::uint64_t lastShape_ = 0;
};

inline bool BMKClusterQuadtree::rectContainsPt(const ClusterRect& rect, const ClusterPoint& pt) {
    return rect.x <= pt.x && pt.x <= rect.x + rect.width && rect.y <= pt.y &&
           pt.y <= rect.y + rect.height;
}

inline bool BMKClusterQuadtree::isRect(const ClusterRect& a, const ClusterRect& b) {
    // std::max and std::min hand back their first argument when a comparison fails, so a
    // rectangle `a` with a NaN in it touches nothing (it could contain no point anyway).
    const double left = std::max(a.x, b.x);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double top = std::max(a.y, b.y);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    return left <= right && top <= bottom;
}

inline bool BMKClusterQuadtree::rectContainsRect(const ClusterRect& outer,
                                                 const ClusterRect& inner) {
    return outer.x <= inner.x && inner.x + inner.width <= outer.x + outer.width &&
           outer.y <= inner.y && inner.y + inner.height <= outer.y + outer.height;
}

template <class Visit>
void BMKClusterQuadtree::visitOwnInRect(const ClusterRect& r, Visit& visit) const {
    const bool all = rectContainsRect(r, rect_);
    for (std::size_t i = 0; i < quadItems_.size(); ++i) {
        const BMKQuadItem& item = *quadItems_[i];
        if (all || rectContainsPt(r, item.pt())) visit(i, Entry{item.pt(), item.serial()});
    }
}

template <class Visit>
void BMKClusterQuadtree::visitInRect(const ClusterRect& r, Visit&& visit) const {
    if (!isRect(r, rect_)) return;
    auto own = [&](std::size_t, const Entry& e) { visit(e); };
    visitOwnInRect(r, own);
    if (!children_) return;
    for (std::size_t i = 0; i < 4; ++i) {
        if (isRect(r, children_[i].rect_)) children_[i].visitInRect(r, visit);
    }
}
