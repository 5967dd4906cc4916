#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// Every benchmark takes --smoke: it runs once on tiny inputs, checks what it checks and answers
// non-zero when anything failed, so that the tests (scripts/bench --smoke) notice a benchmark
// that no longer runs. Figures from a smoke run mean nothing.
namespace jvbench {

// Removes "--smoke" from the arguments (so the rest parse as before); true when it was there.
inline bool takeSmokeFlag(int& argc, char** argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return found;
}

// For Google Benchmark programs: runs what is registered (in a smoke run, the caller has cleared
// the start-up registrations and registered tiny inputs with one iteration each) and answers 1
// when a benchmark reported an error or none ran.
inline int runSmokeBenchmarks() {
    struct Reporter : benchmark::ConsoleReporter {
        bool failed = false;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const auto& run : runs)
                if (run.error_occurred) failed = true;
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ran > 0 && !reporter.failed ? 0 : 1;
}

}  // namespace jvbench
