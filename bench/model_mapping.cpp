// How much the model mapper adds on top of parsing an answer: the recommended feed's answer with
// 10 and 2,000 rows, parsed alone and parsed then mapped into IWRespJorvShowRecommendList, from
// the same bytes in the same run. Prints (parse + map) / parse per size, with the device zone set
// and with it following the host; the goal is below 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "MedianTimes.h"
#include "Smoke.h"
#include "kit/base/Calendar.h"
#include "net/IWRespJorvShowRecommendList.h"
#include "ui/JsonDateInstaller.h"

namespace {

const char* const kIntros[] = {
    "黄山日出，云海翻腾，值得早起！", "西湖断桥残雪，人少景美", "鼓浪屿的黄昏，海风很舒服",
    "洱海骑行一整天，风景绝了",       "长城秋色，红叶正好",     "外滩夜景 #上海 #旅行",
};
const char* const kScenicNames[] = {"黄山风景区", "西湖",       "鼓浪屿",
                                    "大理古城",   "八达岭长城", "外滩"};

// An answer as the server writes it: compact JSON, ids past 2^53, Chinese texts, local dates.
std::string recommendAnswer(int rows) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < rows; ++i) {
        char created[32];
        std::snprintf(created, sizeof created, "2026-%02d-%02d %02d:%02d:%02d", 1 + i % 12,
                      1 + i % 28, i % 24, i * 7 % 60, i * 13 % 60);
        char cover[64];
        std::snprintf(cover, sizeof cover, "cover/2026/%02d/%08d_640x380.jpg", 1 + i % 12,
                      4711 * i);
        list.push_back({
            {"show_id", int64_t{9007199254740993} + i},
            {"show_intro", kIntros[i % 6]},
            {"scenic_id", 1000 + i % 6},
            {"scenic_name", kScenicNames[i % 6]},
            {"video_cover_640x380", cover},
            {"count_view", 12873 + i * 31},
            {"count_like", 356 + i % 97},
            {"count_comments", i % 41},
            {"create_time", created},
        });
    }
    return nlohmann::json{{"server_status", "200"}, {"list", list}}.dump();
}

const std::string& answerOf(int64_t rows) {
    static std::map<int64_t, std::string> answers;
    auto it = answers.find(rows);
    if (it == answers.end()) it = answers.emplace(rows, recommendAnswer(int(rows))).first;
    return it->second;
}

void BM_Parse(benchmark::State& state) {
    const std::string& bytes = answerOf(state.range(0));
    for (auto _ : state) {
        auto json = nlohmann::json::parse(bytes);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

constexpr const char* kPinnedZone = "Asia/Shanghai";

void parseAndMap(benchmark::State& state) {
    const std::string& bytes = answerOf(state.range(0));
    for (auto _ : state) {
        auto model = IWRespJorvShowRecommendList::fromDictionary(nlohmann::json::parse(bytes));
        if (!model || !model->list || int64_t(model->list->size()) != state.range(0) ||
            !model->list->back().create_time)
            state.SkipWithError("the answer did not map");
        benchmark::DoNotOptimize(model);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The device zone set, as tests and a device with a zone setting have it.
void BM_ParseAndMap(benchmark::State& state) {
    kit::setDeviceTimeZone(kPinnedZone);
    parseAndMap(state);
}

// No zone set: every date then asks the host for its zone, which the date path pays per row.
void BM_ParseAndMapHostZone(benchmark::State& state) {
    kit::setDeviceTimeZone("");
    parseAndMap(state);
    kit::setDeviceTimeZone(kPinnedZone);
}

// The machine is shared: each size's two benchmarks run back to back, and the medians of
// several repetitions keep one disturbed run from deciding.
void sizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_Parse)->Arg(10)->Apply(sizes);
BENCHMARK(BM_ParseAndMap)->Arg(10)->Apply(sizes);
BENCHMARK(BM_ParseAndMapHostZone)->Arg(10)->Apply(sizes);
BENCHMARK(BM_Parse)->Arg(2000)->Apply(sizes);
BENCHMARK(BM_ParseAndMap)->Arg(2000)->Apply(sizes);
BENCHMARK(BM_ParseAndMapHostZone)->Arg(2000)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    kit::setDeviceTimeZone(kPinnedZone);
    IWInstallJsonDateConversion();
    const bool smoke = jvbench::takeSmokeFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (smoke) {
        benchmark::ClearRegisteredBenchmarks();
        benchmark::RegisterBenchmark("BM_Parse", BM_Parse)->Arg(10)->Iterations(1);
        benchmark::RegisterBenchmark("BM_ParseAndMap", BM_ParseAndMap)->Arg(10)->Iterations(1);
        benchmark::RegisterBenchmark("BM_ParseAndMapHostZone", BM_ParseAndMapHostZone)
            ->Arg(10)
            ->Iterations(1);
        return jvbench::runSmokeBenchmarks();
    }
    MedianTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio = (parse + map) / parse, same bytes, same run (medians); goal < 2\n");
    const std::pair<const char*, const char*> variants[] = {
        {"BM_ParseAndMap", "device zone set"},
        {"BM_ParseAndMapHostZone", "no zone set, following the host"},
    };
    for (const auto& [benchmarkName, label] : variants) {
        for (const char* rows : {"10", "2000"}) {
            auto parse = reporter.times.find(std::string("BM_Parse/") + rows);
            auto both = reporter.times.find(std::string(benchmarkName) + "/" + rows);
            if (parse == reporter.times.end() || both == reporter.times.end()) continue;
            const double ratio = both->second / parse->second;
            std::printf("%5s rows, %s: %.2fx %s\n", rows, label, ratio,
                        ratio < 2 ? "(goal met)" : "(goal missed)");
        }
    }
    benchmark::Shutdown();
    return 0;
}
