// What the scenic waterfall costs as it scrolls and as it reloads. Scrolling: one step of the
// same size down a waterfall of 10^3 and of 10^5 elements (rectangles computed once at reload);
// the goal is that a step does not grow with the element count (ratio at most 2). Reload: one
// full reload of 10^5 elements against a plain loop computing the same rectangles (shortest
// column first, in single precision, as the waterfall does); the goal is at most 3x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "Smoke.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/TableViewCell.h"
#include "places/IWWaterStreamView.h"

namespace {

constexpr double kWidth = 375;
constexpr double kHeight = 563;
constexpr double kGutter = 8;

double heightOf(int64_t i) {
    return 150 + static_cast<double>((i * 37) % 90);
}

class Source : public IWWaterStreamViewDataSource {
public:
    int64_t count = 0;
    int64_t numberOfElementsInWaterStreamView(IWWaterStreamView&) override { return count; }
    std::optional<int64_t> numberOfWatersInWaterStreamView(IWWaterStreamView&) override {
        return 2;
    }
    std::optional<double> waterStreamViewHeightForRowAtIndex(IWWaterStreamView&, int64_t i,
                                                             double) override {
        return heightOf(i);
    }
    std::shared_ptr<kit::TableViewCell> waterStreamViewCellForCellAtIndex(IWWaterStreamView& view,
                                                                          int64_t) override {
        auto cell = view.dequeueReusableCellWithIdentifier("card");
        if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::Rect{}, "card");
        return cell;
    }
};

struct Waterfall {
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<IWWaterStreamView> view = IWWaterStreamView::make();
    explicit Waterfall(int64_t count) {
        source->count = count;
        view->setFrame({0, 0, kWidth, kHeight});
        view->setGutterWidth(kGutter);
        view->setDataSource(std::weak_ptr<IWWaterStreamViewDataSource>(source));
        view->reloadData();
    }
};

// Steps of 40 points down the first 20,000 points and back up, the same path at both sizes, so
// only the element count differs. (A jump that leaves no cell on screen scans every rectangle,
// by design; scrolling never does.)
void BM_ScrollStep(benchmark::State& state) {
    Waterfall w(state.range(0));
    auto scroll = w.view->scrollView();
    double y = 0, step = 40;
    for (auto _ : state) {
        if (y + step > 20000 || y + step < 0) step = -step;
        y += step;
        scroll->setContentOffset({0, y});
        benchmark::DoNotOptimize(w.view->visibleViewDictionary().size());
    }
}

void BM_Reload(benchmark::State& state) {
    Waterfall w(state.range(0));
    for (auto _ : state) {
        w.view->reloadData();
        benchmark::DoNotOptimize(w.view->elementRects().data());
    }
}

void BM_PlainRects(benchmark::State& state) {
    const int64_t count = state.range(0);
    const double width = (kWidth - 3 * kGutter) / 2;
    std::vector<kit::Rect> rects;
    for (auto _ : state) {
        rects.clear();
        rects.reserve(static_cast<size_t>(count));
        float heights[2] = {0, 0};
        for (int64_t i = 0; i < count; ++i) {
            const int c = heights[1] < heights[0] ? 1 : 0;
            const double h = heightOf(i);
            rects.push_back(
                {c * (width + kGutter) + kGutter, static_cast<double>(heights[c]), width, h});
            heights[c] += static_cast<float>(h);
        }
        benchmark::DoNotOptimize(rects.data());
    }
}

void shape(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_ScrollStep)->Arg(1000)->Apply(shape);
BENCHMARK(BM_ScrollStep)->Arg(100000)->Apply(shape);
BENCHMARK(BM_Reload)->Arg(100000)->Apply(shape);
BENCHMARK(BM_PlainRects)->Arg(100000)->Apply(shape);

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = jvbench::takeSmokeFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (smoke) {
        benchmark::ClearRegisteredBenchmarks();
        benchmark::RegisterBenchmark("BM_ScrollStep", BM_ScrollStep)->Arg(100)->Iterations(1);
        benchmark::RegisterBenchmark("BM_Reload", BM_Reload)->Arg(100)->Iterations(1);
        benchmark::RegisterBenchmark("BM_PlainRects", BM_PlainRects)->Arg(100)->Iterations(1);
        return jvbench::runSmokeBenchmarks();
    }
    MedianTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b, double goal, const char* what) {
        auto x = reporter.times.find(a), y = reporter.times.find(b);
        if (x == reporter.times.end() || y == reporter.times.end()) return;
        const double r = x->second / y->second;
        std::printf("%s: %.2fx %s\n", what, r, r <= goal ? "(goal met)" : "(goal missed)");
    };
    std::printf("\nsame run, medians\n");
    ratio("BM_ScrollStep/100000", "BM_ScrollStep/1000", 2,
          "scroll step, 10^5 elements / 10^3 elements (goal <= 2)");
    ratio("BM_Reload/100000", "BM_PlainRects/100000", 3,
          "reload of 10^5 elements / plain loop of the same rectangles (goal <= 3)");
    benchmark::Shutdown();
    return 0;
}
