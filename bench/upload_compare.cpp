// A 64 MiB clip uploaded through IWQiniuManager (token request, 4 MiB blocks with their
// resumable record, the join) side by side with the least the same bytes can cost: one raw
// libcurl multipart POST of the file to the same upload host, streamed from disk, with a token
// obtained beforehand. Both run against the same peer on loopback in this process, interleaved,
// and the medians are compared. Peak resident memory during each upload is measured above the
// resident size just before it (the peak is reset through /proc/self/clear_refs first), to show
// that the upload streams from disk rather than holding the file.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Smoke.h"
#include "Stopwatch.h"
#include "account/IWUC.h"
#include "account/IWUCConfig.h"
#include "config/IWConfig.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "kit/objectstore/UploadManager.h"
#include "kit/runtime/RunLoop.h"
#include "objectstore/IWQiniuManager.h"
#include "peer/Peer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int kRounds = 9;  // smoke: one round of a 1 MiB file
size_t kFileSize = size_t{64} << 20;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Starts a fresh peak: the high-water mark drops to the present resident size.
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

struct Run {
    double ms = -1;
    double peakAboveMiB = -1;
};

template <class Upload>
Run measure(Upload upload) {
    const long before = statusKiB("VmRSS");
    const bool peakReset = resetPeak();
    const auto start = Clock::now();
    if (!upload()) return {};
    Run run;
    run.ms = msSince(start);
    if (peakReset) run.peakAboveMiB = static_cast<double>(statusKiB("VmHWM") - before) / 1024.0;
    return run;
}

bool appUpload(const fs::path& file, const std::string& key) {
    bool ok = false, done = false;
    IWQiniuManager::sharedInstance().uploadFile(
        file, IWQiniuManager::kPrivateBucket, key, nullptr,
        [&](const kit::UploadResponseInfo&, const std::string&, const nlohmann::json&) {
            ok = done = true;
        },
        [&](const std::string&, const kit::Error& error) {
            std::cerr << "upload_compare: " << error << "\n";
            done = true;
        });
    kit::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(120));
    kit::RunLoop::main().runUntil([] { return kit::UploadManager::activeCount() == 0; },
                                  std::chrono::seconds(10));
    return ok;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

bool rawUpload(const std::string& host, const fs::path& file, const std::string& key,
               const std::string& token) {
    CURL* curl = curl_easy_init();
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, "token");
    curl_mime_data(part, token.c_str(), CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(mime);
    curl_mime_name(part, "key");
    curl_mime_data(part, key.c_str(), CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(mime);
    curl_mime_name(part, "file");
    curl_mime_filedata(part, file.c_str());
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, host.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK || status != 200) {
        std::cerr << "upload_compare: raw upload failed (" << status << ") " << body << "\n";
        return false;
    }
    return true;
}

void makeFile(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    uint32_t x = 2463534242u;
    for (size_t written = 0; written < kFileSize; written += chunk.size()) {
        for (auto& c : chunk) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (jvbench::takeSmokeFlag(argc, argv)) {
        kRounds = 1;
        kFileSize = size_t{1} << 20;
    }
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--smoke]\n", argv[0]);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const fs::path root =
        fs::temp_directory_path() / ("jv-bench-upload-" + std::to_string(::getpid()));
    fs::create_directories(root);
    kit::Paths::setHome(root / "home");
    const fs::path file = root / "clip.mp4";
    makeFile(file);

    jvpeer::Peer peer;
    peer.seed({{"clients",
                {{{"client_id", IWConfig::oauthClientId()},
                  {"client_secret", IWConfig::oauthClientSecret()}}}},
               {"users",
                {{{"uid", "u-bench"},
                  {"id", 1},
                  {"username", "bench"},
                  {"password", "bench-password"},
                  {"status", 1}}}}});
    peer.start();
    auto& settings = kit::Settings::shared();
    settings.set("api.root", peer.baseUrl());
    settings.set("media.primaryHost", peer.objectStore().primaryHost());
    settings.set("media.secondaryHost", peer.objectStore().secondaryHost());
    settings.set("objectstore.uploadHost", peer.baseUrl() + "upload/");
    kit::resetProcessState();
    IWUC::sharedInstance().setConfig(IWUCConfig::fromSettings());
    bool signedIn = false, done = false;
    IWUC::sharedInstance().authorizeByUsername("bench", "bench-password",
                                               [&](bool ok, std::optional<kit::Error>) {
                                                   signedIn = ok;
                                                   done = true;
                                               });
    kit::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(20));
    if (!signedIn) {
        std::cerr << "upload_compare: could not sign in to the peer\n";
        return 1;
    }

    const std::string host = IWConfig::uploadHost();
    std::vector<double> app, raw;
    double appPeak = 0, rawPeak = 0;
    for (int i = -1; i < kRounds; ++i) {  // round -1 warms both roads and is not counted
        const std::string appKey = "jorv_show/bench/app" + std::to_string(i) + ".mp4";
        const std::string rawKey = "jorv_show/bench/raw" + std::to_string(i) + ".mp4";
        const std::string token = peer.objectStore().uploadToken(1, rawKey, peer.clock().now());
        Run a = measure([&] { return appUpload(file, appKey); });
        Run r = measure([&] { return rawUpload(host, file, rawKey, token); });
        if (a.ms < 0 || r.ms < 0) {
            std::cerr << "upload_compare: round " << i << " did not complete\n";
            return 1;
        }
        if (i < 0) continue;
        app.push_back(a.ms);
        raw.push_back(r.ms);
        appPeak = std::max(appPeak, a.peakAboveMiB);
        rawPeak = std::max(rawPeak, r.peakAboveMiB);
    }
    peer.stop();
    kit::RunLoop::main().reset();
    std::error_code ec;
    fs::remove_all(root, ec);

    const double a = median(app), r = median(raw);
    std::printf(
        "Uploading a 64 MiB file through IWQiniuManager vs one raw libcurl multipart POST\n"
        "(same peer on loopback, median of %d, ms)\n",
        kRounds);
    std::printf("%-36s %10.1f  ratio %5.2fx (goal: within 1.25x)\n",
                "IWQiniuManager (4 MiB blocks)", a, r > 0 ? a / r : 0);
    std::printf("%-36s %10.1f\n", "raw multipart POST", r);
    std::printf(
        "peak resident memory above the start of the upload: app %.1f MiB (goal: under 16), "
        "raw %.1f MiB\n",
        appPeak, rawPeak);
    curl_global_cleanup();
    return 0;
}
