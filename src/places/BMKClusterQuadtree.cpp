#include "places/BMKClusterQuadtree.h"

#include <algorithm>
#include <array>
#include <cmath>

BMKClusterQuadtree::BMKClusterQuadtree() : BMKClusterQuadtree(ClusterRect{}) {}

BMKClusterQuadtree::BMKClusterQuadtree(const ClusterRect& rect) {
    setRect(rect);
}

void BMKClusterQuadtree::setRect(const ClusterRect& rect) {
    changed();
    rect_ = rect;
}

bool BMKClusterQuadtree::mayDivide() const {
    return depth_ < kMaxDepth && rect_.width >= kMinSide && rect_.height >= kMinSide;
}

void BMKClusterQuadtree::addItem(std::shared_ptr<BMKQuadItem> item) {
    if (!item) return;
    const ClusterPoint pt = item->pt();
    if (!(!lastTakers_.empty() && lastShape_ == *shape_ && pt.x == lastPt_.x && pt.y == lastPt_.y &&
          std::all_of(lastTakers_.begin(), lastTakers_.end(),
                      [](const BMKClusterQuadtree* node) { return node->takesItemItself(); }))) {
        lastTakers_.clear();
        if (!rectContainsPt(rect_, pt)) return;
        insert(pt, lastTakers_);
        lastPt_ = pt;
        lastShape_ = *shape_;
        // A point that rounding puts between the children's areas goes nowhere, as it would
        // have gone down no child.
        if (lastTakers_.empty()) return;
    }
    // Nearly always one node: it gets the handle itself.
    for (std::size_t i = 0; i + 1 < lastTakers_.size(); ++i)
        lastTakers_[i]->append(item);
    lastTakers_.back()->append(std::move(item));
}

void BMKClusterQuadtree::insert(const ClusterPoint& pt, std::vector<BMKClusterQuadtree*>& takers) {
    // Down the one child that holds pt, in a loop; a point on an edge the children share goes
    // down each of them in turn.
    BMKClusterQuadtree* node = this;
    while (!node->takesItemItself()) {
        node->subdivide();
        // The node holds pt, so its west and north edges, which the children share, do too.
        const bool west = pt.x <= node->splitX_;
        const bool east = node->splitX_ <= pt.x && pt.x <= node->eastEdge_;
        const bool north = pt.y <= node->splitY_;
        const bool south = node->splitY_ <= pt.y && pt.y <= node->southEdge_;
        const bool in[4] = {west && north, east && north, west && south, east && south};
        if (in[0] + in[1] + in[2] + in[3] != 1) {
            for (std::size_t i = 0; i < 4; ++i) {
                if (in[i]) node->children_[i].insert(pt, takers);
            }
            return;
        }
        node = &node->children_[in[0] ? 0 : in[1] ? 1 : in[2] ? 2 : 3];
    }
    takers.push_back(node);
}

void BMKClusterQuadtree::append(std::shared_ptr<BMKQuadItem> item) {
    // Room for a full node at the first item; most children of a split never get one.
    if (quadItems_.capacity() == 0) quadItems_.reserve(kNodeCapacity);
    quadItems_.push_back(std::move(item));
}

void BMKClusterQuadtree::subdivide() {
    if (children_) return;
    changed();
    const double w = rect_.width / 2;
    const double h = rect_.height / 2;
    const std::array<ClusterRect, 4> rects = {{
        {rect_.x, rect_.y, w, h},
        {rect_.x + w, rect_.y, w, h},
        {rect_.x, rect_.y + h, w, h},
        {rect_.x + w, rect_.y + h, w, h},
    }};
    splitX_ = rects[1].x;
    eastEdge_ = rects[1].x + rects[1].width;
    splitY_ = rects[2].y;
    southEdge_ = rects[2].y + rects[2].height;
    children_ = std::make_unique<BMKClusterQuadtree[]>(4);
    for (std::size_t i = 0; i < 4; ++i) {
        children_[i].setRect(rects[i]);
        children_[i].depth_ = depth_ + 1;
        children_[i].shape_ = shape_;
    }
}

void BMKClusterQuadtree::clearItems() {
    changed();
    lastTakers_.clear();
    children_.reset();
    quadItems_.clear();
}

BMKClusterQuadtree::QuadItems BMKClusterQuadtree::searchInRect(const ClusterRect& r) const {
    QuadItems found;
    if (!isRect(r, rect_)) return found;
    auto own = [&](std::size_t slot, const Entry&) { found.push_back(quadItems_[slot]); };
    visitOwnInRect(r, own);
    for (std::size_t i = 0; i < childCount(); ++i) {
        QuadItems more = children_[i].searchInRect(r);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

std::size_t BMKClusterQuadtree::treeDepth() const {
    std::size_t deepest = depth_;
    for (std::size_t i = 0; i < childCount(); ++i) {
        deepest = std::max(deepest, children_[i].treeDepth());
    }
    return deepest;
}
