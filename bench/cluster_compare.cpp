// Times the marker clustering on seeded point sets, for a side-by-side comparison with a
// JavaScript clusterer that reads the very same points (scripts/bench runs both).
//
//   bench_cluster_compare generate DIR   writes the point sets and DIR/sets.tsv
//   bench_cluster_compare run DIR [FILE] prints one line per set (or only FILE's) and zoom:
//                                        set, points, zoom, median ms, add ms, cluster ms,
//                                        clusters, tree depth
//   bench_cluster_compare sweep DIR FILE the way a map uses it: every point added once, then
//                                        the clusters of every zoom from 3 to 20; prints set,
//                                        points, median ms, add ms, clusters summed over zooms
//   bench_cluster_compare check          every seeded set at every zoom against the digests of
//                                        the results recorded in ClusterKnownDigests.h
//   bench_cluster_compare digests        prints those digests as the clustering gives them now
//   bench_cluster_compare --smoke [DIR]  tiny sets through every zoom, exits 1 on a wrong result;
//                                        then two sets of 1,000 points timed once (written into
//                                        DIR, for the other side, when given)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "places/BMKClusterAlgorithm.h"
#include "places/BMKClusterItem.h"
#include "places/BMKClusterManager.h"
#include "tests/app/places/ClusterKnownDigests.h"
#include "tests/app/places/ClusterSeededSets.h"

namespace {

using Clock = std::chrono::steady_clock;
bool smoke = false;  // one run of each, no warming

const int kZooms[] = {3, 12, 18};

using cluster_sets::SeededSet;

std::string fileFor(const std::string& dir, const std::string& name) {
    return dir + "/" + name + ".f64";
}

// Latitude and longitude pairs as little-endian doubles, the layout a Float64Array reads.
void writePoints(const std::string& path, const std::vector<LocationCoordinate2D>& points) {
    std::vector<double> flat;
    flat.reserve(points.size() * 2);
    for (const auto& p : points) {
        flat.push_back(p.latitude);
        flat.push_back(p.longitude);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(flat.data()),
              static_cast<std::streamsize>(flat.size() * sizeof(double)));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<LocationCoordinate2D> readPoints(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    const auto bytes = static_cast<std::size_t>(in.tellg());
    std::vector<double> flat(bytes / sizeof(double));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(flat.data()), static_cast<std::streamsize>(bytes));
    std::vector<LocationCoordinate2D> points(flat.size() / 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {flat[2 * i], flat[2 * i + 1]};
    return points;
}

int generate(const std::string& dir) {
    std::ofstream manifest(dir + "/sets.tsv");
    for (const auto& set : cluster_sets::seededSets()) {
        const std::string name = set.label();
        writePoints(fileFor(dir, name), set.points);
        manifest << set.name << '\t' << set.points.size() << '\t' << name << ".f64\n";
    }
    return manifest ? 0 : 1;
}

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Run {
    double totalMs;
    double addMs;
    double clusterMs;
    std::size_t clusters;
};

Run runOnce(const std::vector<std::shared_ptr<BMKClusterItem>>& items, int zoom) {
    auto manager = std::make_unique<BMKClusterManager>();
    const auto start = Clock::now();
    for (const auto& item : items)
        manager->addClusterItem(item);
    const auto added = Clock::now();
    const auto clusters = manager->getClusters(zoom);
    const auto done = Clock::now();
    return {millis(done - start), millis(added - start), millis(done - added),
            clusters ? clusters->size() : 0};
}

std::size_t treeDepth(const std::vector<std::shared_ptr<BMKClusterItem>>& items) {
    BMKClusterAlgorithm algorithm;
    for (const auto& item : items)
        algorithm.addItem(item);
    return algorithm.quadtree().treeDepth();
}

// Every point once, then each zoom a map can show, as the clustered map view asks for them.
struct Sweep {
    double totalMs;
    double addMs;
    std::size_t clusters;
};

Sweep sweepOnce(const std::vector<std::shared_ptr<BMKClusterItem>>& items) {
    auto manager = std::make_unique<BMKClusterManager>();
    const auto start = Clock::now();
    for (const auto& item : items)
        manager->addClusterItem(item);
    const auto added = Clock::now();
    std::size_t clusters = 0;
    for (int zoom = 3; zoom <= 20; ++zoom) {
        const auto found = manager->getClusters(zoom);
        clusters += found ? found->size() : 0;
    }
    return {millis(Clock::now() - start), millis(added - start), clusters};
}

int sweep(const std::string& dir, const std::string& file) {
    std::ifstream manifest(dir + "/sets.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, count, setFile;
        fields >> name >> count >> setFile;
        if (setFile != file) continue;
        const auto points = readPoints(dir + "/" + setFile);
        std::vector<std::shared_ptr<BMKClusterItem>> items;
        items.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            items.push_back(std::make_shared<BMKClusterItem>(points[i], i));
        if (!smoke) sweepOnce(items);  // warms the allocator and caches, as the other side its JIT
        std::vector<Sweep> runs;
        const auto started = Clock::now();
        while (runs.size() < (smoke ? 1u : 3u) ||
               (runs.size() < 9 && Clock::now() - started < std::chrono::seconds(2))) {
            runs.push_back(sweepOnce(items));
        }
        std::sort(runs.begin(), runs.end(),
                  [](const Sweep& a, const Sweep& b) { return a.totalMs < b.totalMs; });
        const Sweep& median = runs[runs.size() / 2];
        if (smoke && median.clusters == 0) throw std::runtime_error(name + ": no clusters");
        std::printf("%s\t%s\t%.3f\t%.3f\t%zu\n", name.c_str(), count.c_str(), median.totalMs,
                    median.addMs, median.clusters);
        std::fflush(stdout);
    }
    return 0;
}

int run(const std::string& dir, const std::string& only) {
    std::ifstream manifest(dir + "/sets.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, count, file;
        fields >> name >> count >> file;
        if (!only.empty() && file != only) continue;
        const auto points = readPoints(dir + "/" + file);
        std::vector<std::shared_ptr<BMKClusterItem>> items;
        items.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            items.push_back(std::make_shared<BMKClusterItem>(points[i], i));
        }
        const std::size_t depth = treeDepth(items);
        for (int zoom : kZooms) {
            // Warms caches and the allocator, as the other side warms its compiler.
            for (auto warm = Clock::now();
                 !smoke && Clock::now() - warm < std::chrono::milliseconds(200);) {
                runOnce(items, zoom);
            }
            std::vector<Run> runs;
            const auto started = Clock::now();
            while (runs.size() < (smoke ? 1u : 3u) ||
                   (runs.size() < 15 && Clock::now() - started < std::chrono::seconds(1))) {
                runs.push_back(runOnce(items, zoom));
            }
            std::sort(runs.begin(), runs.end(),
                      [](const Run& a, const Run& b) { return a.totalMs < b.totalMs; });
            const Run& median = runs[runs.size() / 2];
            if (smoke && median.clusters == 0) throw std::runtime_error(name + ": no clusters");
            std::printf("%s\t%s\t%d\t%.3f\t%.3f\t%.3f\t%zu\t%zu\n", name.c_str(), count.c_str(),
                        zoom, median.totalMs, median.addMs, median.clusterMs, median.clusters,
                        depth);
            std::fflush(stdout);
        }
    }
    return 0;
}

std::vector<std::shared_ptr<BMKClusterItem>> itemsOf(
    const std::vector<LocationCoordinate2D>& points) {
    std::vector<std::shared_ptr<BMKClusterItem>> items;
    items.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        items.push_back(std::make_shared<BMKClusterItem>(points[i], i));
    return items;
}

// The digest of every zoom's result for every seeded set, as a map makes them: one manager,
// every point added once, zooms 3 to 20 in turn. `print` writes them as the table of
// ClusterKnownDigests.h; otherwise each is compared with that table.
int digests(bool print) {
    int wrong = 0, checked = 0;
    for (const auto& set : cluster_sets::seededSets()) {
        BMKClusterManager manager;
        for (const auto& item : itemsOf(set.points))
            manager.addClusterItem(item);
        for (int zoom = 3; zoom <= 20; ++zoom) {
            const auto clusters = manager.getClusters(zoom);
            if (!clusters) return 1;
            const std::uint64_t digest = cluster_sets::digestOf(*clusters);
            if (print) {
                std::printf("    {\"%s\", %d, 0x%016llxull},\n", set.label().c_str(), zoom,
                            static_cast<unsigned long long>(digest));
                continue;
            }
            const auto* known = cluster_sets::knownDigest(set.label(), zoom);
            if (!known) continue;
            ++checked;
            if (known->digest != digest) {
                std::fprintf(stderr, "%s at zoom %d: clusters differ from the recorded ones\n",
                             set.label().c_str(), zoom);
                ++wrong;
            }
        }
    }
    if (!print) std::printf("%d results of the seeded sets checked, %d differ\n", checked, wrong);
    return wrong == 0 && (print || checked > 0) ? 0 : 1;
}

// Tiny sets through both ways of asking: every point of the unit square in exactly one
// cluster at every zoom, each cluster at one of its points' coordinates.
int smokeResults() {
    int failures = 0;
    for (const auto& set : cluster_sets::smokeSets(300)) {
        const auto items = itemsOf(set.points);
        const Sweep swept = sweepOnce(items);
        std::size_t clustersSeen = 0;
        for (int zoom = 3; zoom <= 20; ++zoom) {
            const Run one = runOnce(items, zoom);
            BMKClusterManager manager;
            for (const auto& item : items)
                manager.addClusterItem(item);
            const auto clusters = manager.getClusters(zoom);
            if (!clusters || clusters->size() != one.clusters) {
                std::fprintf(stderr, "%s zoom %d: no clusters or a different count\n",
                             set.name.c_str(), zoom);
                ++failures;
                continue;
            }
            clustersSeen += clusters->size();
            std::vector<int> memberships(items.size());
            for (const auto& cluster : *clusters) {
                bool atAMember = false;
                for (const auto& member : cluster->clusterItems()) {
                    ++memberships[member->index()];
                    atAMember = atAMember || member->coor() == cluster->coordinate();
                }
                if (!atAMember && cluster->size() > 0) ++failures;
            }
            for (int m : memberships)
                if (m != 1) ++failures;
        }
        if (swept.clusters != clustersSeen) ++failures;
    }
    std::printf("cluster_compare smoke: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int smokeRun(std::string dir) {
    smoke = true;
    const bool temporary = dir.empty();
    if (temporary) {
        dir = (std::filesystem::temp_directory_path() /
               ("jv-bench-cluster-" + std::to_string(::getpid())))
                  .string();
    }
    std::filesystem::create_directories(dir);
    {
        std::ofstream manifest(dir + "/sets.tsv");
        const SeededSet sets[] = {{"uniform", cluster_sets::uniformWorld(1000, 20261212)},
                                  {"cities", cluster_sets::aroundCities(1000, 20261213)}};
        for (const auto& set : sets) {
            const std::string name = set.label();
            writePoints(fileFor(dir, name), set.points);
            manifest << set.name << '\t' << set.points.size() << '\t' << name << ".f64\n";
        }
    }
    int result = run(dir, "");
    for (const char* file : {"uniform_1000.f64", "cities_1000.f64"})
        if (result == 0) result = sweep(dir, file);
    if (temporary) std::filesystem::remove_all(dir);
    return result;
}

int main(int argc, char** argv) {
    // A smoke run checks the results on tiny sets, then times them once the way scripts/bench
    // does, writing the sets into DIR when one is given so the other side can read them.
    if (argc >= 2 && argc <= 3 && std::string(argv[1]) == "--smoke") {
        try {
            const int checked = smokeResults();
            return checked != 0 ? checked : smokeRun(argc == 3 ? argv[2] : "");
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    if (argc == 2 && std::string(argv[1]) == "digests") return digests(true);
    if (argc == 2 && std::string(argv[1]) == "check") return digests(false);
    if (argc != 3 &&
        !(argc == 4 && (std::string(argv[1]) == "run" || std::string(argv[1]) == "sweep"))) {
        std::cerr
            << "usage: " << argv[0]
            << " generate DIR | run DIR [FILE] | sweep DIR FILE | check | digests | --smoke\n";
        return 2;
    }
    const std::string mode = argv[1];
    try {
        if (mode == "generate") return generate(argv[2]);
        if (mode == "run") return run(argv[2], argc == 4 ? argv[3] : "");
        if (mode == "sweep" && argc == 4) return sweep(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cerr << "unknown mode " << mode << '\n';
    return 2;
}
