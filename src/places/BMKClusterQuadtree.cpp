#include "places/BMKClusterQuadtree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

struct BMKClusterQuadtree::Batch {
    const std::function<std::shared_ptr<BMKQuadItem>(std::uint32_t)>& handle;
    // By level below the node the batch began at: the items of the node being filled there
    // that go on down, child by child, kept while its children are filled in turn.
    std::vector<std::array<std::vector<Pending>, 4>> levels;
};

void BMKClusterQuadtree::addItems(
    std::vector<Pending> items,
    const std::function<std::shared_ptr<BMKQuadItem>(std::uint32_t)>& handle) {
    lastTakers_.clear();
    std::erase_if(items, [&](const Pending& p) { return !rectContainsPt(rect_, p.pt); });
    if (items.empty()) return;
    constexpr double inf = std::numeric_limits<double>::infinity();
    Bounds bounds{inf, inf, -inf, -inf};
    for (const Pending& p : items) {
        bounds.minX = std::min(bounds.minX, p.pt.x);
        bounds.minY = std::min(bounds.minY, p.pt.y);
        bounds.maxX = std::max(bounds.maxX, p.pt.x);
        bounds.maxY = std::max(bounds.maxY, p.pt.y);
    }
    Batch batch{handle, {}};
    batch.levels.reserve(kMaxDepth + 2);
    insertAll(batch, 0, items.data(), items.data() + items.size(), bounds);
}

void BMKClusterQuadtree::insertAll(Batch& batch, std::size_t level, Pending* begin, Pending* end,
                                   const Bounds& bounds) {
    for (; begin != end && takesItemItself(); ++begin)
        append(batch.handle(begin->at));
    if (begin == end) return;
    subdivide();
    // The same tests as insert() makes of one point. A run whose bounds keep clear of the
    // edges the children share goes down one child whole, without a look at its points:
    // points at one spot pass every level so.
    const bool westOnly = bounds.maxX < splitX_;
    const bool eastOnly = splitX_ < bounds.minX && bounds.maxX <= eastEdge_;
    const bool northOnly = bounds.maxY < splitY_;
    const bool southOnly = splitY_ < bounds.minY && bounds.maxY <= southEdge_;
    if ((westOnly || eastOnly) && (northOnly || southOnly)) {
        const std::size_t child = (eastOnly ? 1 : 0) + (southOnly ? 2 : 0);
        return children_[child].insertAll(batch, level + 1, begin, end, bounds);
    }
    if (batch.levels.size() <= level) batch.levels.resize(level + 1);
    auto& groups = batch.levels[level];
    constexpr double inf = std::numeric_limits<double>::infinity();
    Bounds groupBounds[4];
    for (std::size_t i = 0; i < 4; ++i) {
        groups[i].clear();
        groupBounds[i] = {inf, inf, -inf, -inf};
    }
    auto put = [&](std::size_t i, const Pending& p) {
        groups[i].push_back(p);
        Bounds& b = groupBounds[i];
        b.minX = std::min(b.minX, p.pt.x);
        b.minY = std::min(b.minY, p.pt.y);
        b.maxX = std::max(b.maxX, p.pt.x);
        b.maxY = std::max(b.maxY, p.pt.y);
    };
    for (const Pending* p = begin; p != end; ++p) {
        const double x = p->pt.x, y = p->pt.y;
        const bool west = x <= splitX_;
        const bool east = splitX_ <= x && x <= eastEdge_;
        const bool north = y <= splitY_;
        const bool south = splitY_ <= y && y <= southEdge_;
        if (west && north) put(0, *p);
        if (east && north) put(1, *p);
        if (west && south) put(2, *p);
        if (east && south) put(3, *p);
    }
    // Deeper levels use batch.levels further on, so these groups stay as they are.
    Pending* firsts[4];
    std::size_t sizes[4];
    for (std::size_t i = 0; i < 4; ++i) {
        firsts[i] = groups[i].data();
        sizes[i] = groups[i].size();
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (sizes[i] > 0)
            children_[i].insertAll(batch, level + 1, firsts[i], firsts[i] + sizes[i],
                                   groupBounds[i]);
    }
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
