#include "places/BMKClusterAlgorithm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kit/base/LargeArray.h"

namespace {

// A cluster takes members only while it is being formed, so each cluster's members are one
// run of the membership log; a member taken by a later cluster is struck out of its run, which
// keeps the order of the others without searching or shifting anything. A seed that joins its
// own cluster alone logs nothing.
struct PendingCluster {
    std::uint32_t seed;
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t seedAlone;  // 1: the seed is the cluster's one member
};

constexpr std::uint32_t kStruckOut = std::numeric_limits<std::uint32_t>::max();

// A run of entries of the flat tree that a search found, [begin, end).
struct Run {
    std::uint32_t begin;
    std::uint32_t end;
};

}  // namespace

// The tree flattened in search order: a node's own items in insertion order, then each child's
// subtree in child order. A search's result is then exactly the entries it finds in ascending
// order, and a whole subtree is one run of entries.
//
// Every point gets a dense number in the order of its first entry, so the working state of
// nearby points lies side by side; the points the tree does not hold are numbered last.
struct BMKClusterAlgorithm::SearchIndex {
    // The bounds of the points of a whole subtree (empty: +inf .. -inf). A search skips a
    // subtree that its square misses and takes it whole when the square covers them.
    struct Bounds {
        double minX, minY, maxX, maxY;
    };
    struct Node {
        std::uint32_t ownBegin, ownEnd, end;  // entries: own items, then the subtree's
        std::uint32_t firstChild;             // four side by side; 0 for none
        // The children's bounds, kept in the parent so that a search reads only the nodes
        // it enters.
        std::array<Bounds, 4> children;
    };

    static constexpr std::uint32_t kCovered = 0x80000000u;
    kit::LargeVector<Node> nodes;
    Bounds rootBounds{};
    // Per entry, in search order.
    kit::LargeVector<double> xs;
    kit::LargeVector<double> ys;
    kit::LargeVector<std::uint32_t> numbers;
    // Per node, its own entries again, ordered by x, so that a search reads only the strip
    // of them under its square. Made by the first search that looks into a node's own items:
    // points at one spot, taken whole, never need them.
    kit::LargeVector<double> sortedXs;
    kit::LargeVector<std::uint32_t> sortedEntries;
    bool sorted = false;
    // By serial: the dense number.
    kit::LargeVector<std::uint32_t> numberOf;
    // The points the tree holds have the numbers below this one.
    std::uint32_t treeCount = 0;

    // The entries again, in the order of a curve that visits the cells of every level of the
    // unit square's grid of 2^k by 2^k one after the other (x and y cut at 2^-20 and their bits
    // interleaved), so that the entries of any cell of any level lie side by side. A small
    // square then needs only the few cells it overlaps, found through a table per level,
    // instead of a walk down the tree.
    struct Placed {
        std::uint64_t code;
        double x, y;
        std::uint32_t entry;
        std::uint32_t number;
    };
    // Made once the tree has served enough searches to show that they are many: a set
    // clustered once, or one whose seeds take everything at once, never pays for it.
    kit::LargeVector<Placed> placed;
    bool placedMade = false;
    std::size_t treeSearches = 0;
    int level = -1;  // the level of the clustering running

    // What a clustering reads and writes of one point, by dense number, in 16 bytes so that a
    // hit costs one cache line: its working state (reset for each clustering) and its serial.
    static constexpr std::uint32_t kNoOwner = std::numeric_limits<std::uint32_t>::max();
    struct Point {
        double dist;  // squared distance to the seed of the cluster holding it
        // Its place in the membership log while a cluster holds it, else kNoOwner.
        std::uint32_t logAt;
        std::uint32_t serial;
    };
    kit::LargeVector<Point> points;
    // By serial: whether a clustering has visited the point. Seeds are taken in serial order,
    // so the test of each one reads this small table in order instead of its scattered record.
    kit::LargeVector<std::uint8_t> visited;
    // By serial: a distance (the larger of the x and y gaps) within which no other point of
    // the tree lies, learned from the searches of earlier clusterings and rounded down;
    // kNeverClear for a point the tree holds more than once or not at all. A seed whose square
    // fits inside it can only find itself, so it needs no search, and its test reads this
    // table in order.
    static constexpr float kNeverClear = -1;
    kit::LargeVector<float> clearance;
    // The working lists of a clustering, kept for the next one.
    kit::LargeVector<std::uint32_t> log;  // serials
    kit::LargeVector<PendingCluster> pending;
    std::vector<Run> runs;
    std::vector<std::uint32_t> stack;
    std::vector<Placed> found;

    void resetPoints() {
        for (Point& p : points) {
            p.dist = std::numeric_limits<double>::infinity();
            p.logAt = kNoOwner;
        }
        visited.assign(points.size(), 0);
    }

    // Readies the index for a clustering at `z`.
    void startLevel(int z) {
        level = z;
        if (placedMade) tabulate(z);
    }

    // Levels up to 20 are enough: the clustering's finest square is 200/256 of a cell there.
    static constexpr int kCodeBits = 20;
    // For one level: where each occupied cell's entries lie in `placed`.
    struct CellTable {
        // A cell's code + 1 (0 for an empty slot) and its entries, in one place per slot so
        // that a look-up reads one cache line.
        struct Slot {
            std::uint64_t key;
            std::uint32_t begin, end;
        };
        int level = -1;
        double scale = 0;  // cells per unit: 2^level
        kit::LargeVector<Slot> slots;
        std::uint64_t mask = 0;
    };
    CellTable cells;

    static std::uint64_t spread(std::uint32_t v) {
        std::uint64_t x = v;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
        x = (x | (x << 2)) & 0x3333333333333333ull;
        x = (x | (x << 1)) & 0x5555555555555555ull;
        return x;
    }
    static std::uint64_t cellCode(std::uint32_t column, std::uint32_t row) {
        return spread(column) | (spread(row) << 1);
    }
    // A cell's first slot to probe. The four cells of each two-by-two block of the curve share
    // a hash and take four slots side by side, so the cells of one search, which are usually
    // neighbours, are mostly read from one cache line.
    std::uint64_t firstSlot(std::uint64_t cell) const {
        return (((cell >> 2) * 0x9E3779B97F4A7C15ull) << 2 | (cell & 3)) & cells.mask;
    }

    void place() {
        const std::size_t n = xs.size();
        auto codeOf = [&](std::uint32_t e) {
            // Every tree point lies in 0..1, so these are exact: the cell of level k is the
            // top k bits of each (x = 1 has a column of its own).
            const auto qx = static_cast<std::uint32_t>(xs[e] * 0x1p20);
            const auto qy = static_cast<std::uint32_t>(ys[e] * 0x1p20);
            return cellCode(qx, qy);
        };
        // Written once each, so not filled with zeros first.
        placed.clear();
        placed.reserve(n);
        constexpr int kEntryBits = 64 - 2 * (kCodeBits + 1);
        if (n < (std::size_t{1} << kEntryBits)) {
            // Code and entry in one number, which sorts far faster than the records.
            kit::LargeVector<std::uint64_t> keys;
            keys.reserve(n);
            for (std::uint32_t e = 0; e < n; ++e)
                keys.push_back(codeOf(e) << kEntryBits | e);
            if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
            for (std::size_t i = 0; i < n; ++i) {
                const auto e = static_cast<std::uint32_t>(keys[i] & ((1u << kEntryBits) - 1));
                placed.push_back({keys[i] >> kEntryBits, xs[e], ys[e], e, numbers[e]});
            }
            return;
        }
        for (std::uint32_t e = 0; e < n; ++e)
            placed.push_back({codeOf(e), xs[e], ys[e], e, numbers[e]});
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.code != b.code ? a.code < b.code : a.entry < b.entry;
        });
    }

    void tabulate(int level) {
        if (cells.level == level) return;
        const int shift = 2 * (kCodeBits - level);
        std::size_t count = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (i == 0 || placed[i].code >> shift != placed[i - 1].code >> shift) ++count;
        }
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        cells.level = level;
        cells.scale = std::ldexp(1.0, level);
        cells.mask = size - 1;
        cells.slots.assign(size, CellTable::Slot{0, 0, 0});
        for (std::size_t i = 0; i < placed.size();) {
            const std::uint64_t cell = placed[i].code >> shift;
            std::size_t j = i + 1;
            while (j < placed.size() && placed[j].code >> shift == cell)
                ++j;
            std::uint64_t slot = firstSlot(cell);
            while (cells.slots[slot].key != 0)
                slot = (slot + 1) & cells.mask;
            cells.slots[slot] = {cell + 1, static_cast<std::uint32_t>(i),
                                 static_cast<std::uint32_t>(j)};
            i = j;
        }
    }

    // The entries of `placed` lying in one cell of the tabulated level: [begin, end).
    std::pair<std::uint32_t, std::uint32_t> cell(std::uint32_t column, std::uint32_t row) const {
        const std::uint64_t key = cellCode(column, row) + 1;
        for (std::uint64_t slot = firstSlot(key - 1);; slot = (slot + 1) & cells.mask) {
            const CellTable::Slot& at = cells.slots[slot];
            if (at.key == key) return {at.begin, at.end};
            if (at.key == 0) return {0, 0};
        }
    }

    // Asks the memory for what the search of the square around `pt` with half side `half` will
    // read, when it goes through the cells: with `entries` false the cells' slots, with it true
    // (the slots having come meanwhile) the first entries of the cells. Seeds are taken in an
    // order unrelated to where they lie, so each search would otherwise wait for its cells in
    // turn; asked for a few seeds ahead, they arrive together.
    void prefetch(const ClusterPoint& pt, double half, bool entries) const {
        if (cells.level != level) return;
        const double scale = cells.scale;
        const double left = pt.x - half, right = pt.x + half, top = pt.y - half,
                     bottom = pt.y + half;
        if (!(left >= 0 && right <= 1 && top >= 0 && bottom <= 1)) return;
        const auto c0 = static_cast<std::uint32_t>(left * scale);
        const auto c1 = static_cast<std::uint32_t>(right * scale);
        const auto r0 = static_cast<std::uint32_t>(top * scale);
        const auto r1 = static_cast<std::uint32_t>(bottom * scale);
        if (c1 - c0 > 1 || r1 - r0 > 1) return;
        for (std::uint32_t row = r0; row <= r1; ++row) {
            for (std::uint32_t column = c0; column <= c1; ++column) {
                if (!entries) {
                    __builtin_prefetch(&cells.slots[firstSlot(cellCode(column, row))]);
                } else {
                    const auto range = cell(column, row);
                    if (range.first != range.second) __builtin_prefetch(&placed[range.first]);
                }
            }
        }
    }

    // As search(), through the cells of the tabulated level when the square is at most one
    // cell wide and its cells hold few entries, into `found` (in entry order); otherwise (or
    // for a square off the grid) by the tree into `runs`, which hands back large results as
    // whole runs. Both start empty.
    void searchSmall(const ClusterRect& r, std::vector<Run>& runs,
                     std::vector<std::uint32_t>& stack, std::vector<Placed>& found) {
        constexpr std::uint32_t kMostCandidates = 256;
        constexpr std::size_t kTreeSearchesFirst = 64;
        if (!placedMade) {
            // The cells pay for their making only over many searches.
            if (++treeSearches <= kTreeSearchesFirst) return search(r, runs, stack);
            place();
            placedMade = true;
            tabulate(level);
        }
        const double left = r.x, right = r.x + r.width, top = r.y, bottom = r.y + r.height;
        const double scale = cells.scale;
        const double lastCell = scale;  // x = 1 lies in a cell of its own
        if (!(left >= -1 && right <= 2 && top >= -1 && bottom <= 2 && left <= right &&
              top <= bottom))
            return search(r, runs, stack);
        auto cellOf = [&](double v) {
            return static_cast<std::uint32_t>(std::clamp(std::floor(v * scale), 0.0, lastCell));
        };
        const std::uint32_t c0 = cellOf(left), c1 = cellOf(right);
        const std::uint32_t r0 = cellOf(top), r1 = cellOf(bottom);
        if (c1 - c0 > 2 || r1 - r0 > 2) return search(r, runs, stack);
        std::pair<std::uint32_t, std::uint32_t> ranges[9];
        std::size_t rangeCount = 0;
        std::uint32_t candidates = 0;
        for (std::uint32_t row = r0; row <= r1; ++row) {
            for (std::uint32_t column = c0; column <= c1; ++column) {
                const auto range = cell(column, row);
                if (range.first == range.second) continue;
                ranges[rangeCount++] = range;
                candidates += range.second - range.first;
            }
        }
        if (candidates > kMostCandidates) return search(r, runs, stack);
        for (std::size_t k = 0; k < rangeCount; ++k) {
            for (std::uint32_t i = ranges[k].first; i < ranges[k].second; ++i) {
                const Placed& p = placed[i];
                if (left <= p.x && p.x <= right && top <= p.y && p.y <= bottom) found.push_back(p);
            }
        }
        std::sort(found.begin(), found.end(),
                  [](const Placed& a, const Placed& b) { return a.entry < b.entry; });
    }

    void build(std::size_t itemCount, const BMKClusterQuadtree& root) {
        constexpr std::uint32_t kUnnumbered = std::numeric_limits<std::uint32_t>::max();
        numberOf.assign(itemCount, kUnnumbered);
        // Until a point is seen twice it has one entry and may learn its clearance.
        clearance.assign(itemCount, kNeverClear);
        points.reserve(itemCount);
        xs.reserve(itemCount);
        ys.reserve(itemCount);
        numbers.reserve(itemCount);
        nodes.push_back({});
        rootBounds = add(0, root, kUnnumbered);
        treeCount = static_cast<std::uint32_t>(points.size());
        for (std::uint32_t serial = 0; serial < itemCount; ++serial) {
            if (numberOf[serial] != kUnnumbered) continue;
            numberOf[serial] = static_cast<std::uint32_t>(points.size());
            points.push_back({0, kNoOwner, serial});
        }
    }

    // Sorts each node's own entries by x, for searchOwn().
    void sortOwnEntries() {
        sorted = true;
        sortedXs.resize(xs.size());
        sortedEntries.resize(xs.size());
        std::vector<std::uint32_t> order;
        for (const Node& node : nodes) {
            order.resize(node.ownEnd - node.ownBegin);
            for (std::uint32_t k = 0; k < order.size(); ++k)
                order[k] = node.ownBegin + k;
            // Equal x in entry order. Points at one spot fill whole nodes in order already.
            auto byX = [&](std::uint32_t a, std::uint32_t b) {
                return xs[a] != xs[b] ? xs[a] < xs[b] : a < b;
            };
            if (!std::is_sorted(order.begin(), order.end(), byX))
                std::sort(order.begin(), order.end(), byX);
            for (std::uint32_t k = 0; k < order.size(); ++k) {
                sortedXs[node.ownBegin + k] = xs[order[k]];
                sortedEntries[node.ownBegin + k] = order[k];
            }
        }
    }

    // Flattens `tree` into nodes[at] and returns the bounds of its points.
    Bounds add(std::size_t at, const BMKClusterQuadtree& tree, std::uint32_t unnumbered) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
        const auto ownBegin = static_cast<std::uint32_t>(xs.size());
        for (const auto& item : tree.quadItems()) {
            const ClusterPoint pt = item->pt();
            std::uint32_t& number = numberOf[item->serial()];
            if (number == unnumbered) {
                number = static_cast<std::uint32_t>(points.size());
                points.push_back({0, kNoOwner, item->serial()});
                clearance[item->serial()] = 0;
            } else {
                clearance[item->serial()] = kNeverClear;
            }
            xs.push_back(pt.x);
            ys.push_back(pt.y);
            numbers.push_back(number);
            minX = std::min(minX, pt.x);
            minY = std::min(minY, pt.y);
            maxX = std::max(maxX, pt.x);
            maxY = std::max(maxY, pt.y);
        }
        const auto ownEnd = static_cast<std::uint32_t>(xs.size());
        std::uint32_t firstChild = 0;
        std::array<Bounds, 4> children{};
        if (tree.childCount() == 4) {
            firstChild = static_cast<std::uint32_t>(nodes.size());
            nodes.resize(nodes.size() + 4);
            for (std::size_t i = 0; i < 4; ++i) {
                const Bounds child = add(firstChild + i, tree.child(i), unnumbered);
                children[i] = child;
                minX = std::min(minX, child.minX);
                minY = std::min(minY, child.minY);
                maxX = std::max(maxX, child.maxX);
                maxY = std::max(maxY, child.maxY);
            }
        }
        nodes[at] = {ownBegin, ownEnd, static_cast<std::uint32_t>(xs.size()), firstChild, children};
        return {minX, minY, maxX, maxY};
    }

    // Appends to `runs` the entries whose points lie in `r`, edges included, in search order.
    void search(const ClusterRect& r, std::vector<Run>& runs, std::vector<std::uint32_t>& stack) {
        const double left = r.x, right = r.x + r.width, top = r.y, bottom = r.y + r.height;
        // Written so that a NaN edge finds nothing.
        auto misses = [&](const Bounds& b) {
            return !(left <= b.maxX && b.minX <= right && top <= b.maxY && b.minY <= bottom);
        };
        auto covers = [&](const Bounds& b) {
            return left <= b.minX && b.maxX <= right && top <= b.minY && b.maxY <= bottom;
        };
        if (misses(rootBounds)) return;
        if (covers(rootBounds)) return push(runs, nodes[0].ownBegin, nodes[0].end);
        // Nodes that the square overlaps without covering their points.
        stack.clear();
        stack.push_back(0);
        while (!stack.empty()) {
            const std::uint32_t entry = stack.back();
            stack.pop_back();
            const Node& node = nodes[entry & ~kCovered];
            if ((entry & kCovered) != 0) {
                push(runs, node.ownBegin, node.end);
                continue;
            }
            if (node.ownEnd > node.ownBegin) searchOwn(node, left, right, top, bottom, runs);
            if (node.firstChild == 0) continue;
            // Children go on the stack last first, so that they come off in order; a covered
            // one is marked, to be taken whole at its turn.
            for (std::uint32_t i = 4; i-- > 0;) {
                const Bounds& b = node.children[i];
                if (misses(b)) continue;
                const std::uint32_t child = node.firstChild + i;
                stack.push_back(covers(b) ? child | kCovered : child);
            }
        }
    }

    void searchOwn(const Node& node, double left, double right, double top, double bottom,
                   std::vector<Run>& runs) {
        if (!sorted) sortOwnEntries();
        const double* first = sortedXs.data() + node.ownBegin;
        const double* last = sortedXs.data() + node.ownEnd;
        const double* at = std::lower_bound(first, last, left);
        // The entries found, put back into search order; usually none or a few.
        std::uint32_t found[64];
        std::size_t count = 0;
        for (; at != last && *at <= right; ++at) {
            const std::uint32_t entry =
                sortedEntries[static_cast<std::size_t>(at - sortedXs.data())];
            if (top <= ys[entry] && ys[entry] <= bottom) {
                if (count == std::size(found)) {
                    // Many of them (a node past the depth limit holds any number): test the
                    // node's entries in order instead.
                    for (std::uint32_t e = node.ownBegin; e < node.ownEnd; ++e) {
                        if (left <= xs[e] && xs[e] <= right && top <= ys[e] && ys[e] <= bottom)
                            push(runs, e, e + 1);
                    }
                    return;
                }
                found[count++] = entry;
            }
        }
        std::sort(found, found + count);
        for (std::size_t k = 0; k < count; ++k)
            push(runs, found[k], found[k] + 1);
    }

    // What a search around `seed` with a square of half side `half` tells about its clearance:
    // no other point within `half`, or the nearest one found.
    void learnClearance(std::uint32_t seed, std::uint32_t serial, const ClusterPoint& pt,
                        double half, double slack) {
        float& known = clearance[serial];
        double nearest = half;
        // Stops as soon as nothing more can be learned (many points at one spot).
        auto near = [&](std::uint32_t number, double x, double y) {
            if (number != seed)
                nearest =
                    std::min(nearest, std::max(std::abs(x - pt.x), std::abs(y - pt.y)) - slack);
            return nearest > known;
        };
        for (const Run& run : runs) {
            for (std::uint32_t e = run.begin; e < run.end; ++e) {
                if (!near(numbers[e], xs[e], ys[e])) return;
            }
        }
        for (const Placed& p : found) {
            if (!near(p.number, p.x, p.y)) return;
        }
        float rounded = static_cast<float>(nearest);
        if (static_cast<double>(rounded) > nearest) rounded = std::nextafter(rounded, -1.0f);
        known = std::max(known, rounded);
    }

    // Calls take(number, x, y) for every entry the last search found, in entry order.
    template <class Take>
    void forEachFound(Take&& take) const {
        for (const Run& run : runs) {
            for (std::uint32_t e = run.begin; e < run.end; ++e)
                take(numbers[e], xs[e], ys[e]);
        }
        for (const Placed& p : found)
            take(p.number, p.x, p.y);
    }
    std::size_t foundCount() const {
        std::size_t n = found.size();
        for (const Run& run : runs)
            n += run.end - run.begin;
        return n;
    }

    static void push(std::vector<Run>& runs, std::uint32_t begin, std::uint32_t end) {
        if (begin == end) return;
        if (!runs.empty() && runs.back().end == begin) {
            runs.back().end = end;
        } else {
            runs.push_back({begin, end});
        }
    }
};

// A point's quad item lives in a chunk with those of the points added just before and after
// it, and its copy of the caller's item likewise in a chunk of copies; every handle to either
// keeps its chunk alive. The copies are a chunk of their own so that the quad items' handles to
// them do not keep their own chunk alive.
struct BMKClusterAlgorithm::QuadChunk {
    static constexpr std::size_t kShift = 8;
    static constexpr std::size_t kSize = std::size_t{1} << kShift;
    std::array<BMKQuadItem, kSize> items;
};

struct BMKClusterAlgorithm::CopyChunk {
    std::array<BMKClusterItem, QuadChunk::kSize> items;
};

// The clusters of one result and the room their member lists are lent. The lists end their
// members before the room goes.
struct BMKClusterAlgorithm::ResultBlock {
    using Member = BMKClusterItemList::value_type;

    ResultBlock(std::size_t clusterCount, std::size_t memberCount)
        : members(
              kit::LargeArrayAllocator<Member>().allocate(std::max<std::size_t>(memberCount, 1))),
          roomSize(std::max<std::size_t>(memberCount, 1)),
          clusters(clusterCount) {}
    ~ResultBlock() {
        clusters.clear();
        kit::LargeArrayAllocator<Member>().deallocate(members, roomSize);
    }
    ResultBlock(const ResultBlock&) = delete;
    ResultBlock& operator=(const ResultBlock&) = delete;

    Member* members;
    std::size_t roomSize;
    kit::LargeVector<BMKCluster> clusters;
};

BMKClusterAlgorithm::BMKClusterAlgorithm()
    : quadtree_(std::make_unique<BMKClusterQuadtree>(ClusterRect{0, 0, 1, 1})) {}

BMKClusterAlgorithm::~BMKClusterAlgorithm() = default;

void BMKClusterAlgorithm::addItem(const std::shared_ptr<BMKClusterItem>& item) {
    if (!item) return;
    const BMKClusterItem copy = *item;
    // Stops at one spot come in runs (a place filmed twice, stops without a place at 0, 0), and
    // the projection of a coordinate is always the same point: the last one is kept per thread.
    thread_local LocationCoordinate2D lastCoor{std::numeric_limits<double>::quiet_NaN(), 0};
    thread_local ClusterPoint lastPt;
    if (!(copy.coor().latitude == lastCoor.latitude &&
          copy.coor().longitude == lastCoor.longitude)) {
        lastCoor = copy.coor();
        lastPt = BMKQuadItem::convertCoordinateToPoint(lastCoor);
    }
    const ClusterPoint pt = lastPt;
    std::lock_guard<std::recursive_mutex> hold(quadtree_->lock());
    const std::size_t slot = count_ & (QuadChunk::kSize - 1);
    if (slot == 0) {
        quadChunks_.push_back(std::make_shared<QuadChunk>());
        copyChunks_.push_back(std::make_shared<CopyChunk>());
    }
    const auto& quadChunk = quadChunks_.back();
    const auto& copyChunk = copyChunks_.back();
    copyChunk->items[slot] = copy;
    BMKQuadItem& quadItem = quadChunk->items[slot];
    quadItem.adopt(std::shared_ptr<BMKClusterItem>(copyChunk, &copyChunk->items[slot]), pt);
    quadItem.serial_ = static_cast<std::uint32_t>(count_++);
    points_.push_back(pt);
    index_.reset();
}

void BMKClusterAlgorithm::clearItems() {
    std::lock_guard<std::recursive_mutex> hold(quadtree_->lock());
    count_ = 0;
    inTree_ = 0;
    points_.clear();
    quadtree_->clearItems();
    index_.reset();
    quadChunks_.clear();
    copyChunks_.clear();
}

void BMKClusterAlgorithm::placeInTree() const {
    if (inTree_ == count_) return;
    std::vector<BMKClusterQuadtree::Pending> items;
    items.reserve(count_ - inTree_);
    for (std::size_t serial = inTree_; serial < count_; ++serial)
        items.push_back({points_[serial], static_cast<std::uint32_t>(serial)});
    inTree_ = count_;
    quadtree_->addItems(std::move(items), [this](std::uint32_t serial) {
        const auto& chunk = quadChunks_[serial >> QuadChunk::kShift];
        return std::shared_ptr<BMKQuadItem>(chunk, &chunk->items[serial & (QuadChunk::kSize - 1)]);
    });
}

const BMKClusterQuadtree& BMKClusterAlgorithm::quadtree() const {
    std::lock_guard<std::recursive_mutex> hold(quadtree_->lock());
    placeInTree();
    return *quadtree_;
}

BMKClusterAlgorithm::SearchIndex& BMKClusterAlgorithm::searchIndex() const {
    if (!index_) {
        auto index = std::make_unique<SearchIndex>();
        index->build(count_, *quadtree_);
        index_ = std::move(index);
    }
    return *index_;
}

std::shared_ptr<BMKQuadItem> BMKClusterAlgorithm::QuadItemList::operator[](std::size_t i) const {
    const auto& chunk = algorithm_->quadChunks_[i >> QuadChunk::kShift];
    return {chunk, &chunk->items[i & (QuadChunk::kSize - 1)]};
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
    placeInTree();
    SearchIndex& index = searchIndex();
    // Rounding in the square's edges moves them by far less than this.
    constexpr double kSlack = 1e-12;
    const double half = span / 2;
    const std::size_t count = count_;
    index.resetPoints();
    auto& log = index.log;
    auto& pending = index.pending;
    log.clear();
    pending.clear();
    // Members struck out of the log, and clusters of a seed alone: the result's member count
    // follows from them.
    std::size_t struck = 0, alone = 0;
    // Cells of side 2^-z are at least as wide as the square (span is 200/256 of that), so a
    // square overlaps at most two of them each way.
    index.startLevel(z);

    // How far ahead the cells of later seeds are asked for (see prefetch()). A set whose cells
    // and entries fit in the processor's nearer caches gains nothing by it.
    constexpr std::uint32_t kAhead = 64;
    constexpr std::size_t kPrefetchFrom = std::size_t{1} << 15;
    const bool ahead = count >= kPrefetchFrom;
    auto searches = [&](std::uint32_t serial) {
        return serial < count && !index.visited[serial] &&
               !(index.clearance[serial] > half + kSlack);
    };
    for (std::uint32_t serial = 0; serial < count; ++serial) {
        if (ahead && searches(serial + kAhead))
            index.prefetch(points_[serial + kAhead], half, false);
        if (ahead && searches(serial + kAhead / 2))
            index.prefetch(points_[serial + kAhead / 2], half, true);
        if (index.visited[serial]) continue;
        const ClusterPoint seedPt = points_[serial];
        const auto begin = static_cast<std::uint32_t>(log.size());
        // Only a point the tree holds once has a clearance of 0 or more.
        const float clearance = index.clearance[serial];
        if (clearance > half + kSlack) {
            // No other point of the tree lies in the square, and no square of a seed the tree
            // holds reaches the seed: only a seed outside the tree may find it later, and that
            // one reads its distance of 0 from its being visited with no owner (below). So its
            // record is not even touched.
            index.visited[serial] = 1;
            pending.push_back({serial, begin, begin, 1});
            ++alone;
            continue;
        }
        const std::uint32_t seed = index.numberOf[serial];
        index.runs.clear();
        index.found.clear();
        index.searchSmall(getRectWithPt(seedPt, span), index.runs, index.stack, index.found);
        // The hits' records lie anywhere: asked for all at once, before the test of each one
        // can stall on its own.
        if (ahead) {
            index.forEachFound([&](std::uint32_t number, double, double) {
                __builtin_prefetch(&index.points[number]);
            });
        }
        if (clearance >= 0) index.learnClearance(seed, serial, seedPt, half - kSlack, kSlack);

        if (index.foundCount() == 1) {
            // The seed joins its own cluster, even when the one point found is another
            // (a seed outside the square): that point stays free to seed later.
            index.visited[serial] = 1;
            index.points[seed].dist = 0;
            pending.push_back({serial, begin, begin, 1});
            ++alone;
            continue;
        }
        const bool offTree = seed >= index.treeCount;
        index.forEachFound([&](std::uint32_t number, double x, double y) {
            SearchIndex::Point& h = index.points[number];
            if (offTree && h.logAt == SearchIndex::kNoOwner && index.visited[h.serial])
                h.dist = 0;  // a seed that joined its own cluster alone
            const double d = getDistanceSquared(seedPt, {x, y});
            if (h.dist < d) return;
            if (h.logAt != SearchIndex::kNoOwner) {
                log[h.logAt] = kStruckOut;
                ++struck;
            }
            h.dist = d;
            h.logAt = static_cast<std::uint32_t>(log.size());
            log.push_back(h.serial);
        });
        index.forEachFound([&](std::uint32_t number, double, double) {
            index.visited[index.points[number].serial] = 1;
        });
        pending.push_back({serial, begin, static_cast<std::uint32_t>(log.size()), 0});
    }

    // One block holds every cluster of the result and the room for all their members; each
    // handle keeps the block alive.
    const std::size_t memberCount = log.size() - struck + alone;
    const auto block = std::make_shared<ResultBlock>(pending.size(), memberCount);
    Clusters clusters;
    clusters.reserve(pending.size());
    BMKClusterItemList::value_type* room = block->members;
    auto copyOf = [&](std::uint32_t serial) {
        const auto& chunk = copyChunks_[serial >> QuadChunk::kShift];
        return std::pair{&chunk, &chunk->items[serial & (QuadChunk::kSize - 1)]};
    };
    for (std::size_t c = 0; c < pending.size(); ++c) {
        const PendingCluster& p = pending[c];
        BMKCluster& cluster = block->clusters[c];
        cluster.setCoordinate(copyOf(p.seed).second->coor());
        // The members are built in the room first and then lent to the list as they stand.
        BMKClusterItemList::value_type* first = room;
        if (p.seedAlone) {
            const auto [chunk, copy] = copyOf(p.seed);
            new (room++) BMKClusterItemList::value_type(*chunk, copy);
        }
        for (std::uint32_t k = p.begin; k < p.end; ++k) {
            if (log[k] == kStruckOut) continue;
            const auto [chunk, copy] = copyOf(log[k]);
            new (room++) BMKClusterItemList::value_type(*chunk, copy);
        }
        cluster.clusterItems().lendFilled(first, static_cast<std::size_t>(room - first));
        clusters.emplace_back(block, &cluster);
    }
    return clusters;
}
