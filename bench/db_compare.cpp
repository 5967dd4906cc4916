// Recorded clips through IWDBService (row model -> dictionary -> built statement -> cached
// prepared statement, and back through the mapper) against hand-written prepared SQLite
// statements doing the same rows, in the same run. Both sides run with the journal mode, the
// synchronous setting and the log's size limit the service itself sets when it opens the
// database, read back from its connection, so the comparison is of the layers and not of the
// durability. Prints the service's time per clip as a multiple of the raw time; the goal is at most
// 2x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "Smoke.h"
#include "kit/base/Paths.h"
#include "storage/IWDBService.h"

namespace {

namespace fs = std::filesystem;

const char* synchronousName(int64_t level) {
    static const char* const names[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    return level >= 0 && level < 4 ? names[level] : "?";
}

// What the service's connection runs with, read once before any benchmark changes it.
struct Durability {
    std::string journalMode;
    std::string synchronous;
    std::string journalSizeLimit;
};

const Durability& serviceDurability();

// Argument 0: the service's own settings. Argument 1: the same journal, with no waiting for the
// disk, which leaves the layers' own cost in view.
std::vector<std::string> durabilityPragmas(const benchmark::State& state) {
    const Durability& d = serviceDurability();
    return {"PRAGMA journal_mode = " + d.journalMode,
            "PRAGMA synchronous = " + (state.range(0) == 0 ? d.synchronous : std::string("OFF")),
            "PRAGMA journal_size_limit = " + d.journalSizeLimit};
}

// The random suffix keeps homes from separate runs and repetitions apart, so the copy_file into a
// raw home never finds a file already there.
fs::path makeHome(const std::string& tag) {
    std::random_device rd;
    fs::path home = fs::temp_directory_path() / ("jv-bench-" + tag + "-" + std::to_string(rd()));
    fs::create_directories(home);
    return home;
}

// The name and create_time come from the same second, so clip 1 is "1781503201.mp4" created at
// 1781503201; the raw side builds the same values from its own counter.
IWDBJvVideos clipFor(int64_t n) {
    IWDBJvVideos v;
    v.video_name = std::to_string(1781503200 + n) + ".mp4";
    v.create_time = kit::Date::fromTimeIntervalSince1970(1781503200.0 + static_cast<double>(n));
    v.lat = 30.2741;
    v.lng = 120.1551;
    return v;
}

// The service keeps its database open for the process, so its home outlives every run.
const fs::path& serviceHome() {
    // The static is built on the first call only, pointing Paths at the new home, so every path
    // that reaches the service calls serviceHome() before sharedInstance().
    static const fs::path home = [] {
        fs::path h = makeHome("service");
        kit::Paths::setHome(h);
        return h;
    }();
    return home;
}

const Durability& serviceDurability() {
    // Cached on first use, so the synchronous OFF set under argument 1 is never read back as the
    // service's own, and main can still label its results after the home is removed.
    static const Durability durability = [] {
        serviceHome();
        auto& db = IWDBService::sharedInstance().db()->database();
        Durability d;
        auto mode = db.executeQuery("PRAGMA journal_mode");
        if (mode.next()) d.journalMode = mode.stringForColumnIndex(0).value_or("");
        mode.close();
        auto sync = db.executeQuery("PRAGMA synchronous");
        if (sync.next()) d.synchronous = synchronousName(sync.int64ForColumnIndex(0));
        sync.close();
        auto limit = db.executeQuery("PRAGMA journal_size_limit");
        // journal_size_limit comes back as bytes, where -1 means no limit.
        if (limit.next()) d.journalSizeLimit = std::to_string(limit.int64ForColumnIndex(0));
        return d;
    }();
    return durability;
}

void BM_Service_InsertAndGetVideo(benchmark::State& state) {
    serviceHome();
    auto& service = IWDBService::sharedInstance();
    for (const auto& pragma : durabilityPragmas(state)) {
        if (!service.db()->database().executeStatements(pragma)) {
            state.SkipWithError("pragma refused");
            return;
        }
    }
    // Static, so names keep counting across arguments and repetitions on the one shared database.
    static int64_t n = 0;
    for (auto _ : state) {
        const int64_t id = service.insertVideo(clipFor(n++));
        auto row = service.getVideo(id);
        if (!row || !row->video_name) state.SkipWithError("row not read back");
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same rows with statements prepared once, values bound and columns read by hand.
struct RawClip {
    // One field per column read by position in the select below, nullable columns as optionals.
    int64_t videoId = 0;
    std::string videoName;
    std::string createTime;
    std::optional<double> lat, lng;
    std::optional<int64_t> qnBucket;
    std::optional<std::string> qnKey;
};

// Formats seconds as UTC text, for example 0 as "1970-01-01 00:00:00".
std::string dateText(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void BM_Raw_InsertAndGetVideo(benchmark::State& state) {
    // Each run works on its own copy of the bundled database, so rows from earlier runs are never
    // in the table.
    const fs::path home = makeHome("raw");
    const fs::path file = home / "jorvista.sqlite";
    fs::copy_file(kit::Paths::bundle() / "jorvista.sqlite", file);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open");
        return;
    }
    // The same three statements as the service run, so both sides pay the same cost of writing to
    // disk.
    for (const auto& pragma : durabilityPragmas(state)) {
        if (sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("pragma refused");
            sqlite3_close_v2(db);
            return;
        }
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    // Both statements are prepared once, outside the timed loop, so each iteration times only
    // binding, stepping and reading.
    sqlite3_prepare_v3(db,
                       "INSERT INTO jv_videos (create_time, lat, lng, video_name) "
                       "VALUES (?, ?, ?, ?)",
                       -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
    sqlite3_prepare_v3(db, "SELECT * FROM jv_videos WHERE video_id = ? LIMIT 1", -1,
                       SQLITE_PREPARE_PERSISTENT, &select, nullptr);
    // sqlite3_column_bytes is called after sqlite3_column_text, so the length is that of the text
    // form.
    auto text = [](sqlite3_stmt* s, int i) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                           static_cast<size_t>(sqlite3_column_bytes(s, i)));
    };
    int64_t n = 0;
    for (auto _ : state) {
        const int64_t seconds = 1781503200 + n;
        const std::string name = std::to_string(seconds) + ".mp4";
        const std::string created = dateText(seconds);
        ++n;
        // SQLITE_TRANSIENT makes SQLite copy the text, since created and name go out of scope at
        // the end of the iteration.
        sqlite3_bind_text(insert, 1, created.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, 30.2741);
        sqlite3_bind_double(insert, 3, 120.1551);
        sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
        // The reset lets the insert run again next iteration; the connection's last rowid is kept
        // across it.
        sqlite3_reset(insert);
        const int64_t id = sqlite3_last_insert_rowid(db);

        // Binding parameter 1 again replaces last iteration's id, so no clearing is needed.
        sqlite3_bind_int64(select, 1, id);
        RawClip row;
        // Columns are read by position, so this relies on SELECT * returning video_id, video_name,
        // create_time, lat, lng and then the two qn columns in that order.
        if (sqlite3_step(select) == SQLITE_ROW) {
            row.videoId = sqlite3_column_int64(select, 0);
            row.videoName = text(select, 1);
            row.createTime = text(select, 2);
            if (sqlite3_column_type(select, 3) != SQLITE_NULL)
                row.lat = sqlite3_column_double(select, 3);
            if (sqlite3_column_type(select, 4) != SQLITE_NULL)
                row.lng = sqlite3_column_double(select, 4);
            if (sqlite3_column_type(select, 5) != SQLITE_NULL)
                row.qnBucket = sqlite3_column_int64(select, 5);
            if (sqlite3_column_type(select, 6) != SQLITE_NULL) row.qnKey = text(select, 6);
        } else {
            state.SkipWithError("row not read back");
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations());
    // Both statements are finalized before the close.
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    fs::remove_all(home);
}

// Medians of several repetitions: the disk and a busy machine make single runs noisy.
BENCHMARK(BM_Service_InsertAndGetVideo)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
// Same arguments and repetitions as the service benchmark, so main finds a matching "/0" and "/1"
// result for each side.
BENCHMARK(BM_Raw_InsertAndGetVideo)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The smoke flag is taken out before Initialize, so it is not reported as an unrecognized
    // argument.
    const bool smoke = jvbench::takeSmokeFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (smoke) {
        // Smoke mode runs each benchmark once per argument; the names given must match the
        // functions picked by the pointer comparison.
        benchmark::ClearRegisteredBenchmarks();
        for (auto* bm : {&BM_Service_InsertAndGetVideo, &BM_Raw_InsertAndGetVideo}) {
            const char* name = bm == &BM_Service_InsertAndGetVideo ? "BM_Service_InsertAndGetVideo"
                                                                   : "BM_Raw_InsertAndGetVideo";
            benchmark::RegisterBenchmark(name, bm)->Arg(0)->Arg(1)->Iterations(1);
        }
        const int result = jvbench::runSmokeBenchmarks();
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing.
        fs::remove_all(serviceHome(), ec);
        return result;
    }
    MedianTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(serviceHome(), ec);

    // The cached values are returned here without touching the database, which is still safe to
    // call after its home was removed.
    const Durability& d = serviceDurability();
    for (const char* arg : {"0", "1"}) {
        const std::string label =
            "journal " + d.journalMode + ", synchronous " +
            (arg[0] == '0' ? d.synchronous + " (the service's own)" : std::string("OFF")) +
            ", log limit " + d.journalSizeLimit + " bytes";
        auto service = reporter.times.find(std::string("BM_Service_InsertAndGetVideo/") + arg);
        auto raw = reporter.times.find(std::string("BM_Raw_InsertAndGetVideo/") + arg);
        // A raw time of zero or below is skipped, so the division never runs on it.
        if (service == reporter.times.end() || raw == reporter.times.end() || raw->second <= 0) {
            std::printf("%s: ratio not measured (run both benchmarks)\n", label.c_str());
            continue;
        }
        // For example, a service time of 180 us against a raw time of 100 us prints a ratio of
        // 1.80x, within the goal.
        std::printf(
            "insertVideo+getVideo, %s: service %.1f us, raw %.1f us per clip; ratio %.2fx "
            "(goal <= 2x)\n",
            label.c_str(), service->second, raw->second, service->second / raw->second);
    }
    return 0;
}
