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
//   bench_cluster_compare --smoke [DIR]  writes two sets of 1,000 points (into DIR, for the
//                                        other side, else a temporary folder) and runs both
//                                        modes on them once, without warming; fails when a
//                                        set gives no clusters
#include <unistd.h>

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

namespace {

using Clock = std::chrono::steady_clock;
bool smoke = false;  // one run of each, no warming

struct PointSet {
    std::string name;
    std::vector<LocationCoordinate2D> points;
};

const int kZooms[] = {3, 12, 18};

std::vector<LocationCoordinate2D> uniformWorld(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lat(-85, 85);
    std::uniform_real_distribution<double> lon(-180, 180);
    std::vector<LocationCoordinate2D> out(n);
    for (auto& p : out)
        p = {lat(rng), lon(rng)};
    return out;
}

// Stops of travels gather around a few cities; a spread of about 20 km each.
std::vector<LocationCoordinate2D> aroundCities(std::size_t n, std::uint64_t seed) {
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
    std::vector<PointSet> sets;
    std::uint64_t seed = 20261212;
    for (std::size_t n : {1000u, 10000u, 100000u, 1000000u}) {
        sets.push_back({"uniform", uniformWorld(n, seed++)});
        sets.push_back({"cities", aroundCities(n, seed++)});
    }
    sets.push_back({"coincident", std::vector<LocationCoordinate2D>(10000, {31.2304, 121.4737})});

    std::ofstream manifest(dir + "/sets.tsv");
    for (const auto& set : sets) {
        const std::string name = set.name + "_" + std::to_string(set.points.size());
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
        const PointSet sets[] = {{"uniform", uniformWorld(1000, 20261212)},
                                 {"cities", aroundCities(1000, 20261213)}};
        for (const auto& set : sets) {
            const std::string name = set.name + "_" + std::to_string(set.points.size());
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
    if (argc >= 2 && argc <= 3 && std::string(argv[1]) == "--smoke") {
        try {
            return smokeRun(argc == 3 ? argv[2] : "");
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    if (argc != 3 &&
        !(argc == 4 && (std::string(argv[1]) == "run" || std::string(argv[1]) == "sweep"))) {
        std::cerr << "usage: " << argv[0] << " generate DIR | run DIR [FILE] | sweep DIR FILE\n";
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
