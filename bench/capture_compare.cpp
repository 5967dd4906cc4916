// Ten seconds of 640x480 recording through the capture stand-in (session, movie-file output on
// its worker thread, the synthetic camera and microphone, then the export to an MP4 with the
// index first) against encoding the same frames and tone straight into the final MP4 with the
// same encoder settings, in the same run. Prints the stand-in's time as a multiple of the direct
// encoding; the goal is at most 1.3x, so the stand-in stays honest about its own cost.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include "Smoke.h"
#include "kit/base/Paths.h"
#include "kit/media/CaptureMovieFileOutput.h"
#include "kit/media/CaptureSession.h"
#include "kit/media/CaptureTestPicture.h"
#include "kit/media/ExportSession.h"
#include "kit/media/MovieWriter.h"
#include "kit/runtime/Clock.h"
#include "kit/runtime/RunLoop.h"

namespace {

namespace fs = std::filesystem;
// Both benchmarks read this when they run, so main must change it before running them;
// BM_DirectFFmpeg also derives its frame and sample counts from it.
double kSeconds = 10;  // half a second in a smoke run

// The folder is made once, on the first call, under a suffix from std::random_device; main points
// the app's home at it and removes it, with everything in it, before returning.
fs::path workFolder() {
    static const fs::path folder = [] {
        std::random_device rd;
        fs::path f = fs::temp_directory_path() / ("jv-bench-capture-" + std::to_string(rd()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// Waits for one completion from another thread.
struct Signal {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    // Setting done under the lock means a waiter cannot miss it between testing the flag and
    // sleeping. The predicate in wait also covers a set() that comes before wait(). done is never
    // reset, so each completion needs its own Signal.
    void set() {
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return done; });
    }
};

// Its only job is to release the benchmark thread once the output reports the movie finished; the
// error argument is not looked at.
struct Finished : kit::CaptureFileOutputRecordingDelegate {
    Signal signal;
    void didFinishRecording(const std::shared_ptr<kit::CaptureMovieFileOutput>&, const fs::path&,
                            const std::vector<std::shared_ptr<kit::CaptureConnection>>&,
                            const std::optional<kit::Error>&) override {
        signal.set();
    }
};

// A manual clock is installed so the recording's seconds pass by advancing the main run loop
// rather than by waiting. Session setup stays outside the loop, so only recording, stopping and
// exporting are timed.
void BM_CaptureAndExport(benchmark::State& state) {
    auto clock = std::make_shared<kit::ManualClock>();
    kit::setClock(clock);
    auto session = std::make_shared<kit::CaptureSession>();
    session->setSessionPreset(kit::CaptureSessionPreset::k640x480);
    // A video and an audio input are both needed; if either default device yields no input, the
    // run is skipped before the session starts.
    for (auto type : {kit::CaptureMediaType::video, kit::CaptureMediaType::audio}) {
        auto input = kit::CaptureDeviceInput::create(kit::CaptureDevice::defaultDevice(type));
        if (!input) {
            state.SkipWithError("no capture device");
            return;
        }
        session->addInput(*input);
    }
    auto output = std::make_shared<kit::CaptureMovieFileOutput>();
    session->addOutput(output);
    session->startRunning();
    int n = 0;
    for (auto _ : state) {
        // n gives each iteration its own pair of names. The mp4 line increments n after using the
        // same value, so iteration 0 writes take0.mov and take0.mp4.
        const fs::path mov = workFolder() / ("take" + std::to_string(n) + ".mov");
        const fs::path mp4 = workFolder() / ("take" + std::to_string(n++) + ".mp4");
        auto finished = std::make_shared<Finished>();
        output->startRecording(mov, finished);
        // Advancing the run loop drives the synthetic devices for kSeconds of clock time. The wait
        // after stopRecording blocks until the worker thread reports the file finished, so the
        // export never opens a half-written movie.
        kit::RunLoop::main().advance(kit::Duration(kSeconds));
        output->stopRecording();
        finished->signal.wait();
        auto exporter = kit::ExportSession::create(mov, kit::ExportSession::kPresetHighestQuality);
        exporter->setOutputURL(mp4);
        exporter->setOutputFileType(kit::ExportFileType::mpeg4);
        exporter->setShouldOptimizeForNetworkUse(true);
        Signal exported;
        // The callback holds exported by reference, so exported must outlive it; the wait right
        // after keeps this frame alive until the callback fires.
        exporter->exportAsynchronously([&] { exported.set(); });
        exported.wait();
        if (exporter->status() != kit::ExportStatus::completed)
            state.SkipWithError("export failed");
        // File removal is paused out of the timing, here and in the direct benchmark, so disk
        // cleanup counts for neither side.
        state.PauseTiming();
        fs::remove(mov);
        fs::remove(mp4);
        state.ResumeTiming();
    }
    // Resetting the run loop and clearing the clock keeps the manual clock from reaching the other
    // benchmark.
    session->stopRunning();
    kit::RunLoop::main().reset();
    kit::setClock(nullptr);
}

void BM_DirectFFmpeg(benchmark::State& state) {
    kit::MovieWriter::Options options;
    options.width = 640;
    options.height = 480;
    options.framesPerSecond = kit::CaptureMovieFileOutput::kFramesPerSecond;
    options.rotationDegrees = 90;
    options.bitRate = 2000000;
    options.container = "mp4";
    options.indexFirst = true;
    options.audioSampleRate = kit::CaptureMovieFileOutput::kAudioSampleRate;
    const int frames = static_cast<int>(kSeconds * options.framesPerSecond);
    const auto samples = static_cast<long long>(kSeconds * options.audioSampleRate);
    std::vector<float> tone;
    int n = 0;
    for (auto _ : state) {
        const fs::path mp4 = workFolder() / ("direct" + std::to_string(n++) + ".mp4");
        auto created = kit::MovieWriter::create(mp4, options);
        if (!created) {
            state.SkipWithError("cannot write");
            break;
        }
        kit::MovieWriter& writer = **created;
        // As the capture output feeds it: a tenth of a second of pictures and sound at a time,
        // stopping at the first failure as the output does.
        const int step = options.framesPerSecond / 10;
        long long soundAt = 0;
        bool fed = true;
        for (int f = 0; fed && f < frames; f += step) {
            for (int i = f; fed && i < f + step; ++i)
                fed = writer
                          .appendFrame(kit::captureTestPicture(
                              options.width, options.height, kit::CaptureDevicePosition::back, i,
                              static_cast<double>(i) / options.framesPerSecond))
                          .ok();
            // The sound target is proportional to the frames fed so far. For example, with 480000
            // samples, 300 frames and a step of 3, the first chunk reaches 480000*3/300 = 4800.
            // Multiplying before dividing keeps the rounding in one place.
            const long long upTo = samples * (f + step) / frames;
            kit::captureTestTone(options.audioSampleRate, soundAt,
                                 static_cast<size_t>(upTo - soundAt), tone);
            // Sound is appended only while every frame of the chunk went in. A false fed ends both
            // loops.
            fed = fed && writer.appendAudio(tone.data(), tone.size()).ok();
            soundAt = upTo;
        }
        // A failure in feeding or finishing skips the rest of the iterations through break.
        if (!fed || !writer.finish()) {
            state.SkipWithError("cannot write");
            break;
        }
        state.PauseTiming();
        fs::remove(mp4);
        state.ResumeTiming();
    }
}

// Three repetitions of two iterations, with only aggregates reported, give RatioReporter one
// median per benchmark.
BENCHMARK(BM_CaptureAndExport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DirectFFmpeg)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// It keeps each benchmark's median after the console has printed it, keyed by function name alone.
// The value is in the benchmark's unit, milliseconds here.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            perIteration[run.run_name.function_name] = run.GetAdjustedRealTime();  // ms
        }
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

// takeSmokeFlag must strip --smoke before Initialize, or the unrecognized-argument check would end
// the run.
int main(int argc, char** argv) {
    kit::Paths::setHome(workFolder());
    const bool smoke = jvbench::takeSmokeFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The registrations with repetitions are replaced by single iterations of half a second, and
    // no ratio is printed.
    if (smoke) {
        kSeconds = 0.5;
        benchmark::ClearRegisteredBenchmarks();
        benchmark::RegisterBenchmark("BM_CaptureAndExport", BM_CaptureAndExport)->Iterations(1);
        benchmark::RegisterBenchmark("BM_DirectFFmpeg", BM_DirectFFmpeg)->Iterations(1);
        const int result = jvbench::runSmokeBenchmarks();
        std::error_code ec;
        fs::remove_all(workFolder(), ec);
        return result;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(workFolder(), ec);
    // A missing median, as when a benchmark was filtered out, or a zero direct time prints a note
    // and still returns 0.
    auto capture = reporter.perIteration.find("BM_CaptureAndExport");
    auto direct = reporter.perIteration.find("BM_DirectFFmpeg");
    if (capture == reporter.perIteration.end() || direct == reporter.perIteration.end() ||
        direct->second <= 0) {
        std::printf("ratio not measured (run both benchmarks)\n");
        return 0;
    }
    // For example, 1300 ms against 1000 ms prints 1.30x, the edge of the goal. Missing the goal
    // does not change the exit status.
    std::printf(
        "10 s of 640x480 with sound: capture stand-in + export %.0f ms, direct FFmpeg %.0f ms; "
        "ratio %.2fx (goal <= 1.3x)\n",
        capture->second, direct->second, capture->second / direct->second);
    return 0;
}
