#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/objectstore/UploadOption.h"
#include "kit/objectstore/UploadRecorder.h"
#include "kit/objectstore/UploadResponseInfo.h"

namespace kit {

// The object store's upload client. Each put runs on the upload threads; progress and the
// completion run on the main loop. The token is the store's and goes out only in the request.
//
// On the wire, against the upload host (a base address ending in "/"):
// - an object of at most blockSize bytes (and every data upload): one multipart/form-data POST
//   to the host itself with the parts "token", "key" and "file", streamed from disk;
// - a larger file: blocks of blockSize bytes, each a POST of the raw bytes to "blocks?offset=N"
//   answered {"context": text}, then a POST to "files" of {"key", "fsize", "contexts": [...]} that
//   joins them. Both carry "Authorization: UploadToken <token>". With a recorder, the contexts of
//   the whole blocks sent so far are recorded after each block together with the file's size
//   and modification time; a later put of the same key and unchanged file skips those blocks.
//   The record goes once the object is whole, or when the store no longer knows a block.
// A success answer is the store's JSON object ({"key", "hash", "fsize"} at least), and counts
// only when it names the key that was sent and, where it gives "fsize", the size sent; any
// other 200 answer fails with the store's "error" text when it has one.
//
// Plain http is allowed to loopback only and TLS is always verified (kit/net/HttpCall.h); the
// connection and stall limits are the HTTP layer's settings.
class UploadManager {
public:
    static constexpr uint64_t kDefaultBlockSize = uint64_t{4} << 20;

    struct Config {
        std::string uploadHost;
        uint64_t blockSize = kDefaultBlockSize;
    };

    using Completion = std::function<void(const UploadResponseInfo& info, const std::string& key,
                                          const nlohmann::json& response)>;

    explicit UploadManager(Config config, std::shared_ptr<UploadRecorder> recorder = nullptr);

    // The response is the store's answer object, or an empty object when it sent none.
    void putFile(const std::filesystem::path& file, const std::string& key,
                 const std::string& token, Completion done, UploadOption option = {}) const;
    void putData(std::vector<uint8_t> data, const std::string& key, const std::string& token,
                 Completion done, UploadOption option = {}) const;

    // Uploads started and not yet delivered (for tests and benchmarks).
    static size_t activeCount();

private:
    Config config_;
    std::shared_ptr<UploadRecorder> recorder_;
};

}  // namespace kit
