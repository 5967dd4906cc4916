#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "objectstore/IWQiniuManager.h"
#include "peer/Peer.h"
#include "tests/support/PeerTest.h"

namespace jvtest {

// Where the app sends what, as the peer's request log names it.
inline constexpr const char* kTokenPath = "api/utils/qiniu/get_upload_token";
inline constexpr const char* kSignPath = "api/utils/qiniu/get_private_down_url";
inline constexpr const char* kFormPath = "upload/";
inline constexpr const char* kBlocksPath = "upload/blocks";
inline constexpr const char* kFilesPath = "upload/files";

// The object-store client against a started peer: the app's OAuth client and one account
// (alice) are seeded, and the API root, both media hosts and the upload host all point at the
// peer on loopback. Nobody is signed in at first.
class ObjectStoreTest : public PeerTest {
public:
    // Everything the callbacks of one upload received, in order.
    struct Outcome {
        std::vector<std::pair<std::string, double>> progress;
        // Multi-file progress: (key, number, file fraction, overall fraction).
        std::vector<std::tuple<std::string, int64_t, double, double>> multiProgress;
        int completes = 0;
        int failures = 0;
        std::string key;
        kit::UploadResponseInfo info;
        nlohmann::json response;  // a single upload's answer, or a sequence's results
        std::optional<kit::Error> error;
        bool ended() const { return completes + failures > 0; }
    };
    using Recorder = std::shared_ptr<Outcome>;

    static IWQiniuManager& manager() { return IWQiniuManager::sharedInstance(); }

    static IWQiniuManager::ProgressHandler onProgress(const Recorder& r);
    static IWQiniuManager::CompleteHandler onComplete(const Recorder& r);
    static IWQiniuManager::FailureHandler onFailure(const Recorder& r);
    static IWQiniuManager::MultiProgressHandler onMultiProgress(const Recorder& r);
    static IWQiniuManager::MultiCompleteHandler onMultiComplete(const Recorder& r);

    // Turns the main loop until the upload ended, then until nothing more is in flight.
    void wait(const Recorder& r);

protected:
    void SetUp() override;

    void signInAlice();

    // GET of an absolute address (a media host's) with its body, or nullopt on any failure.
    std::optional<std::vector<uint8_t>> download(const std::string& address);
    static std::vector<uint8_t> readFile(const std::filesystem::path& file);
    // A file of size bytes whose content depends on seed, so two files never match by chance.
    std::filesystem::path makeFile(const std::string& name, size_t size, uint32_t seed);

    jvpeer::Peer peer;
};

}  // namespace jvtest
