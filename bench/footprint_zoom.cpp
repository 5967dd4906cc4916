// What the clustered map view adds to the clustering it shows. A travel of 10^4 stops around a
// few cities is given to the view, and the map is zoomed from level 3 to 20 and back, one level
// at a time. Each level's update of the view (from the zoom change until that level's pins are
// on the map: the clustering on its queue, the pins built from the clusters with their own
// stops, the annotations swapped and the pin views in sight made) is timed against the
// clustering's own getClusters for that level on the same points, in the same run. Going up,
// every level is new to the view; coming back, it shows the pins it kept. Goal: going up, the
// view adds at most 50% to getClusters.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Smoke.h"
#include "Stopwatch.h"
#include "kit/base/Settings.h"
#include "kit/runtime/RunLoop.h"
#include "places/BMKClusterManager.h"
#include "places/IWLookUpBMapView.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kStops = 10000;
constexpr int kRuns = 5;
constexpr size_t kSmokeStops = 300;

// Stops of one long travel: around five cities, some 20 km across each, with covers and clips.
IWLookUpBMapView::Stops travel(size_t count) {
    const double cities[][2] = {
        {30.25, 120.15}, {39.90, 116.40}, {24.45, 118.07}, {36.25, 117.10}, {30.66, 104.06}};
    std::mt19937_64 rng(20260615);
    std::uniform_int_distribution<size_t> pick(0, std::size(cities) - 1);
    std::normal_distribution<double> spread(0, 0.1);
    IWLookUpBMapView::Stops stops(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& c = cities[pick(rng)];
        stops[i].lat = c[0] + spread(rng);
        stops[i].lng = c[1] + spread(rng);
        stops[i].video = "jorv_show/2026/06/" + std::to_string(i) + ".mp4";
        stops[i].video_cover = "cover/" + std::to_string(i) + ".jpg";
        stops[i].travel_time = "2026-06-01 10:00:00";
        stops[i].scenic_name = "西湖";
        stops[i].travel_intro = "第一天到杭州，先去曲院风荷看荷花，满池清香。";
    }
    return stops;
}

// Every stop on exactly one pin of the level, and each pin's badge its number of stops.
bool pinsHoldEveryStop(const IWLookUpBMapView& view, int level, size_t stops) {
    std::vector<int> seen(stops);
    for (const auto& pin : view.clusterCache(level)) {
        if (pin->singleSize() != static_cast<int64_t>(pin->models().size())) return false;
        for (const auto& model : pin->models()) {
            const auto index = static_cast<size_t>(model.get() - view.dataSource().data());
            if (index >= stops) return false;
            ++seen[index];
        }
    }
    return std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; });
}

}  // namespace

int main(int argc, char** argv) {
    // --smoke: a short travel, one run, and every level's pins checked; exits 1 on a fault.
    const bool smoke = argc == 2 && std::string(argv[1]) == "--smoke";
    if (argc > 1 && !smoke) {
        std::fprintf(stderr, "usage: %s [--smoke]\n", argv[0]);
        return 2;
    }
    const size_t stopCount = smoke ? kSmokeStops : kStops;
    const int runs = smoke ? 1 : kRuns;
    // Pins load their covers through the image cache; no media host answers here, so every
    // load fails at once on loopback instead of reaching out.
    kit::Settings::shared().set("media.primaryHost", "http://127.0.0.1:9/");
    auto& loop = kit::RunLoop::main();
    const auto stops = travel(stopCount);

    // Level 4 is first shown on the way back: below level 4 the view keeps what it shows, and
    // coming up from there into level 4 changes nothing (the map's own rule).
    std::map<int, std::vector<double>> clusterMs, firstMs, keptMs;
    std::map<int, size_t> pins;
    for (int run = 0; run < runs; ++run) {
        // A new clustering each run, as the view has: both pay for their first clustering's
        // setting up once per run.
        BMKClusterManager reference;
        for (size_t i = 0; i < stops.size(); ++i)
            reference.addClusterItem(std::make_shared<BMKClusterItem>(
                LocationCoordinate2D{static_cast<float>(*stops[i].lat),
                                     static_cast<float>(*stops[i].lng)},
                i));
        auto view = IWLookUpBMapView::create({0, 0, 375, 603});
        auto map = view->mapView();
        map->setCenterCoordinate({30.25, 120.15});
        map->setZoomLevel(3.5f);
        view->setPinWithDataModel(stops);
        auto updateTo = [&](int level) {
            auto start = Clock::now();
            map->setZoomLevel(static_cast<float>(level) + 0.5f);
            if (!loop.runUntil([&] { return !view->isClustering(); }, std::chrono::minutes(1)))
                return -1.0;
            return msSince(start);
        };
        for (int level = 4; level <= 20; ++level) {
            auto start = Clock::now();
            auto clusters = reference.getClusters(level);
            clusterMs[level].push_back(msSince(start));
            double ms = updateTo(level);
            if (ms < 0) {
                std::fprintf(stderr, "level %d: the clustering never came back\n", level);
                return 1;
            }
            if (level == 4) continue;
            firstMs[level].push_back(ms);
            pins[level] = map->annotations().size();
            if (!clusters || pins[level] > clusters->size()) {
                std::fprintf(stderr, "level %d: the map shows more pins than clusters\n", level);
                return 1;
            }
            if (smoke && !pinsHoldEveryStop(*view, level, stopCount)) {
                std::fprintf(stderr, "level %d: a stop is on no pin or on two\n", level);
                return 1;
            }
        }
        for (int level = 19; level >= 4; --level) {
            double ms = updateTo(level);
            (level == 4 ? firstMs : keptMs)[level].push_back(ms);
            if (level == 4) pins[level] = map->annotations().size();
        }
    }

    if (smoke) {
        std::printf("footprint_zoom smoke: ok\n");
        return 0;
    }
    std::printf(
        "Clustered map view, a travel of %zu stops zoomed from level 3 to 20 and back: "
        "the view's update per level against getClusters (median of %d runs, ms)\n",
        stopCount, runs);
    std::printf("%5s %7s %12s %12s %7s %12s %7s\n", "level", "pins", "getClusters", "first visit",
                "ratio", "kept pins", "ratio");
    double sumCluster = 0, sumFirst = 0;
    for (int level = 4; level <= 20; ++level) {
        double c = median(clusterMs[level]), first = median(firstMs[level]);
        sumCluster += c;
        sumFirst += first;
        std::printf("%5d %7zu %12.3f %12.3f %7.2f", level, pins[level], c, first, first / c);
        if (keptMs.count(level)) {
            double kept = median(keptMs[level]);
            std::printf(" %12.3f %7.2f\n", kept, kept / c);
        } else {
            std::printf(" %12s %7s\n", "-", "-");
        }
    }
    std::printf(
        "every level's first visit: view %.1f ms against getClusters %.1f ms: %.2fx "
        "(goal: at most 1.5x)\n",
        sumFirst, sumCluster, sumFirst / sumCluster);
    return 0;
}
