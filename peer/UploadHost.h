#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "peer/MediaLibrary.h"
#include "peer/ObjectStore.h"

namespace httplib {
struct Request;
class ContentReader;
}  // namespace httplib

namespace jvpeer {

// The object store's upload host, served on the peer's root under "upload/":
//   POST upload/               multipart/form-data with "token", "key" and "file": one object
//   POST upload/blocks?offset=N  the raw bytes of one block (at most 4 MiB) -> {"context",
//   "offset",
//                              "size"}; the block waits, bound to the token's bucket and key
//   POST upload/files          {"key", "fsize", "contexts": [...]}: joins the blocks, in order
//                              from offset 0 without gaps, into the object
// Blocks and joins carry "Authorization: UploadToken <token>". A stored object answers 200
// {"key", "hash" (SHA-1 hex of its bytes), "fsize"} and from then on exists in the object store
// (ObjectStore::hasObject) and on its media host: bucket 2 on the primary one, any other bucket
// on the secondary one through signed addresses. Refusals answer {"error": text}: 401 for a
// missing, forged or expired token, 403 for a key outside the token's scope, 404 for a block
// the host does not know, 400 for anything malformed, 413 for a block over the limit.
//
// Bodies are streamed to files in a folder of the host's own (removed with it), so large
// objects never sit in memory.
class UploadHost {
public:
    // A new file name in the host's scratch folder, which goes with the host.
    std::filesystem::path freshFile(const std::string& kind);
    static constexpr const char* kPath = "upload/";
    static constexpr uint64_t kBlockLimit = uint64_t{4} << 20;

    UploadHost(ObjectStore& objects, MediaLibrary& media);
    ~UploadHost();
    UploadHost(const UploadHost&) = delete;
    UploadHost& operator=(const UploadHost&) = delete;

    static bool isUploadPath(const std::string& path);

    // How a body is read: paced to bytesPerSecond (0: as fast as it comes) with wait() doing
    // the pausing, and given up after dropAfter bytes (the caller then hangs up).
    struct Pace {
        double bytesPerSecond = 0;
        std::optional<uint64_t> dropAfter;
        std::function<void(double seconds)> wait;
    };
    struct Reply {
        int status = 200;
        nlohmann::json body;
        bool dropped = false;  // the body was given up on purpose: hang up, answer nothing
        std::map<std::string, std::string> logged;  // what the request log shows of it
    };

    // path without its leading "/".
    Reply receive(const std::string& path, const httplib::Request& request,
                  const httplib::ContentReader& reader, double now, const Pace& pace);

    // Blocks received and not yet joined.
    size_t pendingBlockCount() const;

private:
    struct Block {
        int bucket;
        std::string key;
        uint64_t offset;
        uint64_t size;
        std::filesystem::path file;
    };

    Reply form(const httplib::Request& request, const httplib::ContentReader& reader, double now,
               const Pace& pace);
    Reply block(const httplib::Request& request, const httplib::ContentReader& reader, double now,
                const Pace& pace);
    Reply join(const httplib::Request& request, const httplib::ContentReader& reader, double now,
               const Pace& pace);
    // Makes the object file visible under (bucket, key) and answers as the store does.
    Reply store(int bucket, const std::string& key, const std::filesystem::path& file,
                const std::string& hash, uint64_t size);
    std::optional<ObjectStore::Grant> grantOf(const httplib::Request& request, double now) const;

    ObjectStore& objects_;
    MediaLibrary& media_;
    mutable std::mutex mutex_;
    std::filesystem::path folder_;
    std::map<std::string, Block> blocks_;
};

}  // namespace jvpeer
