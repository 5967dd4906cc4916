#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "kit/base/Singleton.h"
#include "kit/base/Url.h"
#include "kit/image/Image.h"
#include "kit/objectstore/UploadResponseInfo.h"

// The app's one entry to the cloud object store: upload tokens from the API host, the unique
// part of object keys, uploads under keys of the caller's choosing, and download addresses.
//
// Buckets: 1 is private (recorded clips, read back from the secondary media host through a
// server-signed address), 2 is public (avatars, read from the primary media host). The bucket
// number goes to the server as the token request's "type".
//
// Uploads return at once; their callbacks run on the main loop, and an absent callback is
// skipped. Each single upload asks for a token of its own, then goes up through the kit's upload
// client with its resumable records in the folder beside Caches named "CachesQiniu"
// (recordFolder()). Only one multi-file upload runs at a time (IWQiniuUpHelper holds it).
//
// Called on the main thread. Completions run on the main loop. The download-address calls for
// private objects block the calling thread until the server answers, bounded by the HTTP
// layer's request time limit.
class IWQiniuManager {
public:
    static constexpr int64_t kPrivateBucket = 1;
    static constexpr int64_t kPublicBucket = 2;

    using TokenCompletion =
        std::function<void(std::optional<std::string> token, std::optional<kit::Error> error)>;

    // Single uploads. progress: the upload client's fraction for the file, growing to 1.
    // complete: the store accepted the object; response is its answer ({"key", "hash", "fsize"}).
    // failure: the token request failed, the record folder could not be opened, or the upload
    // did not end ok (a refusal without an error text gets code = its HTTP status, or 500).
    using ProgressHandler = std::function<void(const std::string& key, double percent)>;
    using CompleteHandler = std::function<void(const kit::UploadResponseInfo& info,
                                               const std::string& key, const nlohmann::json& resp)>;
    using FailureHandler = std::function<void(const std::string& key, const kit::Error& error)>;

    // Multi-file uploads. progress: the 1-based position of the file now uploading, its own
    // fraction and the whole sequence's, (number - 1 + file fraction) / count. complete: once,
    // after the last file, with key -> the store's answer for that file plus the upload client's
    // response information under kResponseInfoKey. failure: once, for the first file that fails;
    // no later file starts and complete is not called.
    using MultiProgressHandler = std::function<void(const std::string& key, int64_t number,
                                                    double percent, double totalPercent)>;
    using MultiCompleteHandler = std::function<void(const nlohmann::json& results)>;

    static constexpr const char* kResponseInfoKey = "response_info";

    static IWQiniuManager& sharedInstance();
    IWQiniuManager(const IWQiniuManager&) = delete;
    IWQiniuManager& operator=(const IWQiniuManager&) = delete;

    // Base.

    // Asks the API host for a token that lets one upload key into bucket. A success answer
    // without a usable token (missing or empty "uptoken") is a failure as well.
    void getUpToken(int64_t bucket, const std::string& key, TokenCompletion block);

    // The unique part of an object key: the MD5 of the signed-in user's uid followed by the
    // access token (32 lowercase hexadecimal digits), the time in units of 10 microseconds since
    // 1970, and a random signed 32-bit decimal. Signed out, both texts are empty. Reading the
    // account may block while the user is fetched or the token renewed.
    std::string getUID();

    // Upload.

    void uploadFile(const std::filesystem::path& file, int64_t bucket, const std::string& key,
                    ProgressHandler progress, CompleteHandler complete, FailureHandler failure);
    void uploadData(std::vector<uint8_t> data, int64_t bucket, const std::string& key,
                    ProgressHandler progress, CompleteHandler complete, FailureHandler failure);
    // The image as JPEG at quality 1.0, through uploadData().
    void uploadImage(const kit::Image& image, int64_t bucket, const std::string& key,
                     ProgressHandler progress, CompleteHandler complete, FailureHandler failure);

    // Sequences, one file after another in the order of the map's keys. An empty map completes
    // with an empty result, without any upload.
    void uploadFiles(const std::map<std::string, std::filesystem::path>& files, int64_t bucket,
                     MultiProgressHandler progress, MultiCompleteHandler complete,
                     FailureHandler failure);
    void uploadDatas(std::map<std::string, std::vector<uint8_t>> datas, int64_t bucket,
                     MultiProgressHandler progress, MultiCompleteHandler complete,
                     FailureHandler failure);
    void uploadImages(const std::map<std::string, std::shared_ptr<const kit::Image>>& images,
                      int64_t bucket, MultiProgressHandler progress, MultiCompleteHandler complete,
                      FailureHandler failure);

    // Where the upload client keeps its records: the Caches folder's path with "Qiniu" appended
    // to its last component, so the folder lies beside Caches.
    static std::filesystem::path recordFolder();

    // Down.

    // Bucket 2: the primary media host's address of the key, without a server call. Any other
    // bucket: the secondary media host's address of the key signed by the server (blocking);
    // nullopt when no signed address came back.
    std::optional<kit::Url> getDownUrl(int64_t bucket, const std::string& key);

    // A video's address: the local file when the video cache already holds the key's secondary
    // host address, else getDownUrl() with the private bucket. An empty or absent key gives
    // nullopt and asks no server.
    std::optional<kit::Url> getVideoUrl(const std::optional<std::string>& key);

private:
    friend class kit::Singleton<IWQiniuManager>;
    IWQiniuManager() = default;
};
