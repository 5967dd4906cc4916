#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Url.h"

// The app's one entry to the cloud object store: upload tokens from the API host, the unique
// part of object keys, uploads under keys of the caller's choosing, and download addresses.
//
// Buckets: 1 is private (recorded clips, read back from the secondary media host through a
// server-signed address), 2 is public (avatars, read from the primary media host). The bucket
// number goes to the server as the token request's "type".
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
    IWQiniuManager() = default;
};
