// Streaming a 64 MiB movie through the video view and its caching loader until it sits whole in
// the video cache, side by side with the least the same bytes can cost: one libcurl download of
// the same address from the same peer into a file. Both run in this process, interleaved, on the
// real clock; the medians are compared, and the peak resident memory each side adds (the
// high-water mark is reset before each run) shows that the loader streams to disk.
#include <curl/curl.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ResidentMemory.h"
#include "Smoke.h"
#include "Stopwatch.h"
#include "kit/base/Paths.h"
#include "kit/media/MovieWriter.h"
#include "kit/runtime/RunLoop.h"
#include "peer/Peer.h"
#include "player/IWPlayer.h"
#include "storage/IWResourceCache.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

uint64_t kMovieBytes = 64ull << 20;  // smoke: 1 MiB, one run
int kRuns = 3;

// A real clip (index first) followed by a free box that brings the file to 64 MiB: a valid
// movie whose size is what the transfer is about.
kit::Result<void> writeMovie(const fs::path& file) {
    fs::path clip = file.parent_path() / "clip.mp4";
    kit::MovieWriter::Options options;
    options.width = 320;
    options.height = 240;
    options.framesPerSecond = 10;
    auto written = kit::writeMovie(clip, options, 100, [](int n) {
        return kit::solidFrame(320, 240, static_cast<uint8_t>(n), 90, 160);
    });
    if (!written) return written;
    std::ifstream in(clip, std::ios::binary);
    std::string head((std::istreambuf_iterator<char>(in)), {});
    uint64_t pad = kMovieBytes - head.size();
    std::ofstream out(file, std::ios::binary);
    out << head;
    char box[8] = {char(pad >> 24), char(pad >> 16), char(pad >> 8), char(pad), 'f', 'r', 'e', 'e'};
    out.write(box, 8);
    std::vector<char> chunk(1 << 20, '\x2a');
    for (uint64_t left = pad - 8; left > 0;) {
        auto n = std::min<uint64_t>(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    return {};
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

double rawDownload(const std::string& url, const fs::path& target) {
    auto start = Clock::now();
    std::FILE* file = std::fopen(target.c_str(), "wb");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    std::fclose(file);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double streamThroughPlayer(const kit::Url& url) {
    auto start = Clock::now();
    auto player = IWPlayer::create({0, 0, 320, 240});
    player->play(url);
    player->resume();
    bool cached = kit::RunLoop::main().runUntil([&] { return IWResourceCache::checkCacheURL(url); },
                                                std::chrono::seconds(120));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!cached) std::cerr << "the movie did not reach the cache\n";
    player->dispose();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (jvbench::takeSmokeFlag(argc, argv)) {
        kMovieBytes = 1ull << 20;
        kRuns = 1;
    }
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--smoke]\n", argv[0]);
        return 2;
    }
    auto home = fs::temp_directory_path() / ("jorvista-bench-player-" + std::to_string(getpid()));
    fs::create_directories(home);
    kit::Paths::setHome(home);
    fs::path movie = home / "movie.mp4";
    if (auto made = writeMovie(movie); !made) {
        std::cerr << "cannot write the movie: " << made.error() << "\n";
        return 1;
    }

    jvpeer::Peer peer;
    // Held in memory before anything is measured, so the peer's side costs the same in both.
    std::ifstream in(movie, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    peer.media().addData(jvpeer::MediaLibrary::Host::Primary, "video/big.mp4", std::move(bytes));
    peer.start();
    auto url = *kit::Url::parse(peer.baseUrl() + "media/public/video/big.mp4");
    // One warm-up of each so the file sits in the page cache for both.
    rawDownload(url.absoluteString(), home / "raw.mp4");

    std::vector<double> raw, loader;
    long rawPeak = 0, loaderPeak = 0;
    for (int i = 0; i < kRuns; ++i) {
        fs::remove(home / "raw.mp4");
        jvbench::resetPeak();
        long before = jvbench::statusKiB("VmRSS");
        raw.push_back(rawDownload(url.absoluteString(), home / "raw.mp4"));
        rawPeak = std::max(rawPeak, jvbench::statusKiB("VmHWM") - before);

        IWResourceCache::clearCache();
        jvbench::resetPeak();
        before = jvbench::statusKiB("VmRSS");
        loader.push_back(streamThroughPlayer(url));
        loaderPeak = std::max(loaderPeak, jvbench::statusKiB("VmHWM") - before);
    }
    bool identical = fs::file_size(IWResourceCache::getCacheFile(url)) == fs::file_size(movie);
    peer.stop();

    double r = median(raw), l = median(loader);
    std::printf("64 MiB movie, %d runs each, medians\n", kRuns);
    std::printf("raw libcurl download to a file   %.3f s   peak +%ld KiB\n", r, rawPeak);
    std::printf("player + caching loader to cache %.3f s   peak +%ld KiB\n", l, loaderPeak);
    std::printf("time ratio loader/raw: %.2f (goal <= 1.5)\n", l / r);
    std::printf("memory above the raw download: %.1f MiB (goal < 32)\n",
                (loaderPeak - rawPeak) / 1024.0);
    std::printf("cached file complete: %s\n", identical ? "yes" : "NO");
    fs::remove_all(home);
    return identical ? 0 : 1;
}
