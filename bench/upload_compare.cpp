// A 64 MiB clip uploaded through IWQiniuManager (token request, 4 MiB blocks with their
// resumable record, the join) side by side with the least the same requests can cost: raw
// libcurl on one connection asking the API host for the token, then sending each 4 MiB block
// streamed from disk and the join to the same upload host. The upload host takes at most one
// block per request, so one POST of the whole file is not a way a client may upload. Both run
// against the same peer on loopback in this process, interleaved, and the medians are compared.
// `--smoke` uploads a file of two and a bit blocks once each way and fails if either fails. Peak
// resident memory during each upload is measured above the resident size just before it (the peak
// is reset through /proc/self/clear_refs first), to show that the upload streams from disk rather
// than holding the file.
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

#include "ResidentMemory.h"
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

constexpr int kRounds = 9;
constexpr size_t kFileSize = size_t{64} << 20;
// A smoke run: one round of a file of two whole blocks and a short one.
constexpr size_t kSmokeFileSize = (size_t{9} << 20) + 12345;

struct Run {
    double ms = -1;
    double peakAboveMiB = -1;
};

template <class Upload>
Run measure(Upload upload) {
    const long before = jvbench::statusKiB("VmRSS");
    const bool peakReset = jvbench::resetPeak();
    const auto start = Clock::now();
    if (!upload()) return {};
    Run run;
    run.ms = msSince(start);
    if (peakReset)
        run.peakAboveMiB = static_cast<double>(jvbench::statusKiB("VmHWM") - before) / 1024.0;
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

// The raw side: libcurl alone, on one handle (so one connection throughout), doing what the
// object-store client's side does under the upload host's limits. The host takes at most one
// 4 MiB block per request, so a large file goes as the same requests the client sends: the
// token from the API host, each block's raw bytes streamed from the file, then the join.
class RawUploader {
public:
    RawUploader() : curl_(curl_easy_init()) {}
    ~RawUploader() {
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    RawUploader(const RawUploader&) = delete;
    RawUploader& operator=(const RawUploader&) = delete;

    bool upload(const std::string& apiRoot, const std::string& host, const fs::path& file,
                const std::string& key, const std::string& accessToken, const std::string& uid) {
        const std::string token = uploadToken(apiRoot, key, accessToken, uid);
        if (token.empty()) return false;
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) return false;
        const uint64_t size = fs::file_size(file);
        nlohmann::json contexts = nlohmann::json::array();
        bool ok = true;
        for (uint64_t offset = 0; ok && offset < size; offset += kBlockSize) {
            const uint64_t length = std::min<uint64_t>(kBlockSize, size - offset);
            Reader reader{in, length};
            ok = fseeko(in, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                 post(host + "blocks?offset=" + std::to_string(offset), token,
                      "application/octet-stream", nullptr, &reader);
            if (ok) {
                auto answer = nlohmann::json::parse(body_, nullptr, false);
                ok = answer.is_object() && answer.contains("context");
                if (ok) contexts.push_back(answer["context"]);
            }
        }
        std::fclose(in);
        if (!ok) return false;
        const std::string join =
            nlohmann::json{{"key", key}, {"fsize", size}, {"contexts", contexts}}.dump();
        return post(host + "files", token, "application/json", &join, nullptr);
    }

private:
    static constexpr uint64_t kBlockSize = uint64_t{4} << 20;

    struct Reader {
        std::FILE* in;
        uint64_t remaining;
    };

    static size_t read(char* buffer, size_t size, size_t count, void* data) {
        auto* reader = static_cast<Reader*>(data);
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(size * count, reader->remaining));
        const size_t got = want == 0 ? 0 : std::fread(buffer, 1, want, reader->in);
        if (want > 0 && got == 0) return CURL_READFUNC_ABORT;
        reader->remaining -= got;
        return got;
    }

    // A form POST of the token request, as the app's HTTP service sends it.
    std::string uploadToken(const std::string& apiRoot, const std::string& key,
                            const std::string& accessToken, const std::string& uid) {
        auto escape = [&](const std::string& text) {
            char* e = curl_easy_escape(curl_, text.c_str(), static_cast<int>(text.size()));
            std::string out = e ? e : "";
            curl_free(e);
            return out;
        };
        const std::string form = "key=" + escape(key) +
                                 "&type=1&access_token=" + escape(accessToken) +
                                 "&uid=" + escape(uid);
        reset(apiRoot + "api/utils/qiniu/get_upload_token", nullptr);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
        if (!perform()) return "";
        auto answer = nlohmann::json::parse(body_, nullptr, false);
        if (!answer.is_object() || !answer.contains("uptoken") || !answer["uptoken"].is_string())
            return fail("no token in " + body_);
        return answer["uptoken"].get<std::string>();
    }

    bool post(const std::string& url, const std::string& token, const char* type,
              const std::string* text, Reader* reader) {
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        headers = curl_slist_append(headers, ("Authorization: UploadToken " + token).c_str());
        headers = curl_slist_append(headers, (std::string("Content-Type: ") + type).c_str());
        reset(url, headers);
        if (text) {
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, text->c_str());
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(text->size()));
        } else {
            curl_easy_setopt(curl_, CURLOPT_POST, 1L);
            curl_easy_setopt(curl_, CURLOPT_READFUNCTION, read);
            curl_easy_setopt(curl_, CURLOPT_READDATA, reader);
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(reader->remaining));
        }
        return perform();
    }

    void reset(const std::string& url, curl_slist* headers) {
        curl_easy_reset(curl_);  // keeps the connection
        curl_slist_free_all(headers_);
        headers_ = headers;
        body_.clear();
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        if (headers_) curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    }

    bool perform() {
        const CURLcode rc = curl_easy_perform(curl_);
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        if (rc != CURLE_OK || status != 200) {
            fail("raw upload failed (" + std::to_string(status) + ", " + curl_easy_strerror(rc) +
                 ") " + body_);
            return false;
        }
        return true;
    }

    std::string fail(const std::string& why) {
        std::cerr << "upload_compare: " << why << "\n";
        return "";
    }

    CURL* curl_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

void makeFile(const fs::path& path, size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    uint32_t x = 2463534242u;
    for (size_t written = 0; written < size; written += chunk.size()) {
        for (auto& c : chunk) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        out.write(chunk.data(),
                  static_cast<std::streamsize>(std::min(chunk.size(), size - written)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = argc == 2 && std::string(argv[1]) == "--smoke";
    if (argc > 1 && !smoke) {
        std::cerr << "usage: " << argv[0] << " [--smoke]\n";
        return 2;
    }
    const int rounds = smoke ? 1 : kRounds;
    const size_t fileSize = smoke ? kSmokeFileSize : kFileSize;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const fs::path root =
        fs::temp_directory_path() / ("jv-bench-upload-" + std::to_string(::getpid()));
    fs::create_directories(root);
    kit::Paths::setHome(root / "home");
    const fs::path file = root / "clip.mp4";
    makeFile(file, fileSize);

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
    const auto accessToken = IWUC::sharedInstance().accessToken();
    if (!accessToken || !accessToken->accessToken || !accessToken->uid) {
        std::cerr << "upload_compare: signed in without an access token\n";
        return 1;
    }
    RawUploader rawUploader;
    std::vector<double> app, raw;
    double appPeak = 0, rawPeak = 0;
    for (int i = smoke ? 0 : -1; i < rounds; ++i) {  // round -1 warms both roads, not counted
        const std::string appKey = "jorv_show/bench/app" + std::to_string(i) + ".mp4";
        const std::string rawKey = "jorv_show/bench/raw" + std::to_string(i) + ".mp4";
        Run a = measure([&] { return appUpload(file, appKey); });
        Run r = measure([&] {
            return rawUploader.upload(peer.baseUrl(), host, file, rawKey, *accessToken->accessToken,
                                      *accessToken->uid);
        });
        if (a.ms < 0 || r.ms < 0 || !peer.objectStore().hasObject(1, appKey) ||
            !peer.objectStore().hasObject(1, rawKey)) {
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
    if (smoke) {
        std::printf("upload_compare smoke: ok (app %.1f ms, raw %.1f ms)\n", a, r);
        curl_global_cleanup();
        return 0;
    }
    std::printf(
        "Uploading a 64 MiB file through IWQiniuManager vs raw libcurl sending the same requests\n"
        "(token, 4 MiB blocks, join; same peer on loopback, median of %d, ms)\n",
        kRounds);
    std::printf("%-36s %10.1f  ratio %5.2fx (goal: within 1.25x)\n",
                "IWQiniuManager (4 MiB blocks)", a, r > 0 ? a / r : 0);
    std::printf("%-36s %10.1f  (range %.1f-%.1f)\n", "raw libcurl, one connection", r,
                *std::min_element(raw.begin(), raw.end()),
                *std::max_element(raw.begin(), raw.end()));
    std::printf(
        "peak resident memory above the start of the upload: app %.1f MiB (goal: under 16), "
        "raw %.1f MiB\n",
        appPeak, rawPeak);
    curl_global_cleanup();
    return 0;
}
