#pragma once
// The seeded point sets the clustering is timed on (bench/cluster_compare.cpp) and checked on
// (ClusterDigestTest.cpp), with a digest of a clustering's whole result. The digests below were
// taken from the clustering as it stood before its search was reworked for speed; any change
// to how points are grouped, to a cluster's coordinate or to the order of clusters or members
// shows as a different digest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "places/BMKCluster.h"
#include "places/LocationCoordinate2D.h"

namespace cluster_sets {

struct SeededSet {
    std::string name;  // "uniform", "cities" or "coincident"
    std::vector<LocationCoordinate2D> points;

    std::string label() const { return name + "_" + std::to_string(points.size()); }
};

inline std::vector<LocationCoordinate2D> uniformWorld(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lat(-85, 85);
    std::uniform_real_distribution<double> lon(-180, 180);
    std::vector<LocationCoordinate2D> out(n);
    for (auto& p : out)
        p = {lat(rng), lon(rng)};
    return out;
}

// Stops of travels gather around a few cities; a spread of about 20 km each.
inline std::vector<LocationCoordinate2D> aroundCities(std::size_t n, std::uint64_t seed) {
    const LocationCoordinate2D cities[] = {
        {39.9042, 116.4074}, {31.2304, 121.4737}, {30.5728, 104.0668},
        {48.8566, 2.3522},   {40.7128, -74.0060},
    };
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(cities) - 1);
    std::normal_distribution<double> spread(0, 0.2);
    std::vector<LocationCoordinate2D> out(n);
    for (auto& p : out) {
        const auto& c = cities[pick(rng)];
        p = {std::clamp(c.latitude + spread(rng), -85.0, 85.0), c.longitude + spread(rng)};
    }
    return out;
}

// Every set, smallest first, each size uniform then cities, the coincident points last. Sets
// larger than `largest` points are left out (the tests stop at 10^5).
inline std::vector<SeededSet> seededSets(std::size_t largest = 1000000) {
    std::vector<SeededSet> sets;
    std::uint64_t seed = 20261212;
    for (std::size_t n : {1000u, 10000u, 100000u, 1000000u}) {
        if (n <= largest) {
            sets.push_back({"uniform", uniformWorld(n, seed)});
            sets.push_back({"cities", aroundCities(n, seed + 1)});
        }
        seed += 2;
    }
    sets.push_back({"coincident", std::vector<LocationCoordinate2D>(10000, {31.2304, 121.4737})});
    return sets;
}

// Points as tiny as a smoke run wants: the first `n` of each kind.
inline std::vector<SeededSet> smokeSets(std::size_t n) {
    return {{"uniform", uniformWorld(n, 20261212)},
            {"cities", aroundCities(n, 20261213)},
            {"coincident", std::vector<LocationCoordinate2D>(n, {31.2304, 121.4737})}};
}

// FNV-1a over the result: the number of clusters, then per cluster its coordinate's bits, its
// size and its members' indexes in order.
class Digest {
public:
    void add(const void* bytes, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    void add(std::uint64_t value) { add(&value, sizeof value); }
    void add(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

template <class Clusters>
std::uint64_t digestOf(const Clusters& clusters) {
    Digest d;
    d.add(static_cast<std::uint64_t>(clusters.size()));
    for (const auto& cluster : clusters) {
        d.add(cluster->coordinate().latitude);
        d.add(cluster->coordinate().longitude);
        d.add(static_cast<std::uint64_t>(cluster->size()));
        for (const auto& item : cluster->clusterItems())
            d.add(static_cast<std::uint64_t>(item->index()));
    }
    return d.value();
}

struct KnownDigest {
    const char* set;  // SeededSet::label()
    int zoom;
    std::uint64_t digest;
};

}  // namespace cluster_sets
