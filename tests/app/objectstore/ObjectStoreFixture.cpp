/*
 * Implements the ObjectStoreTest fixture. SetUp starts the peer with one seeded account and points
 * both the object store and the app at it. Each handler factory turns one callback into appends or
 * counters on a shared Outcome. wait turns the main loop until that Outcome has ended and no
 * upload is still active. Small helpers create seeded files, read files and fetch addresses.
 */
#include "ObjectStoreFixture.h"
#include "tests/support/PointAppAt.h"
#include "tests/support/SignIn.h"

#include <fstream>
#include <iterator>

#include "account/IWUC.h"
#include "config/IWConfig.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "kit/net/HttpBytes.h"
#include "kit/objectstore/UploadManager.h"
#include "ui/JsonDateInstaller.h"

namespace jvtest {

using nlohmann::json;

void ObjectStoreTest::SetUp() {
    PeerTest::SetUp();
    IWInstallJsonDateConversion();
    startPeer(peer, {{{"users",
                       {{{"uid", "u-alice"},
                         {"id", 1001},
                         {"username", "alice"},
                         {"password", "correct horse"},
                         {"status", 1},
                         {"gender", 2}}}}}});
    pointObjectStoreAt(peer);
    pointAppAt(peer);
}

void ObjectStoreTest::signInAlice() {
    signIn("alice", "correct horse");
}

std::optional<std::vector<uint8_t>> ObjectStoreTest::download(const std::string& address) {
    auto body = kit::fetchBytes(address, "*/*");
    // Any failed fetch gives nullopt; otherwise the bytes are copied into a uint8_t vector.
    if (!body) return std::nullopt;
    return std::vector<uint8_t>(body->begin(), body->end());
}

std::vector<uint8_t> ObjectStoreTest::readFile(const std::filesystem::path& file) {
    // Binary mode avoids newline translation. A file that cannot be opened yields an empty vector,
    // because the iterator starts at its end.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path ObjectStoreTest::makeFile(const std::string& name, size_t size,
                                                uint32_t seed) {
    auto path = home() / name;
    std::ofstream out(path, std::ios::binary);
    // The + 1 makes seed 0 start at 1, not at the all-zero state where the xorshift steps below
    // would stay zero forever.
    uint32_t x = seed * 2654435761u + 1;
    // One 64 KiB buffer is refilled for each pass. For a size of 4096 there is one pass of n =
    // 4096 bytes; for 10 MiB there are 160 full passes.
    std::vector<char> chunk(1 << 16);
    for (size_t written = 0; written < size;) {
        size_t n = std::min(chunk.size(), size - written);
        for (size_t i = 0; i < n; ++i) {
            // Three xorshift steps per byte; each byte keeps the low 8 bits of the state.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            chunk[i] = static_cast<char>(x);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        written += n;
    }
    return path;
}

// Each handler captures the shared_ptr by value, so the Outcome lives as long as the manager holds
// any of its handlers.
IWQiniuManager::ProgressHandler ObjectStoreTest::onProgress(const Recorder& r) {
    return
        [r](const std::string& key, double fraction) { r->progress.emplace_back(key, fraction); };
}

IWQiniuManager::CompleteHandler ObjectStoreTest::onComplete(const Recorder& r) {
    return [r](const kit::UploadResponseInfo& info, const std::string& key, const json& response) {
        // Every call is counted, so a second completion shows up as completes == 2. key, info and
        // response keep the last call's values.
        ++r->completes;
        r->key = key;
        r->info = info;
        r->response = response;
    };
}

IWQiniuManager::FailureHandler ObjectStoreTest::onFailure(const Recorder& r) {
    return [r](const std::string& key, const kit::Error& error) {
        ++r->failures;
        r->key = key;
        r->error = error;
    };
}

IWQiniuManager::MultiProgressHandler ObjectStoreTest::onMultiProgress(const Recorder& r) {
    return [r](const std::string& key, int64_t number, double file, double total) {
        r->multiProgress.emplace_back(key, number, file, total);
    };
}

IWQiniuManager::MultiCompleteHandler ObjectStoreTest::onMultiComplete(const Recorder& r) {
    // A sequence's results go into response and share the completes counter, so ended() works for
    // multi uploads too.
    return [r](const json& results) {
        ++r->completes;
        r->response = results;
    };
}

void ObjectStoreTest::wait(const Recorder& r) {
    // The handlers ending is not enough: the second wait lets the upload manager drain, and
    // runUntilIdle then runs any queued work before the test checks the peer.
    EXPECT_TRUE(runUntil([&] { return r->ended(); }, std::chrono::seconds(60)))
        << "the upload never ended";
    EXPECT_TRUE(runUntil([] { return kit::UploadManager::activeCount() == 0; }));
    runUntilIdle();
}

}  // namespace jvtest
