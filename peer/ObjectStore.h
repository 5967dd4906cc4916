#pragma once
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace jvpeer {

// The cloud object store as the API host sees it: which objects exist in which bucket, the
// upload tokens it hands out and the signed addresses of the private bucket's media host.
//
// Upload token: "<access_key>:<signature>:<policy>" where policy is the URL-safe base64 of
// {"scope": "<bucket name>:<key>", "deadline": <seconds since 1970>} and signature the URL-safe
// base64 of HMAC-SHA256(secret_key, policy). A signed address is the address followed by
// "?e=<deadline>" (or "&e=" when it has a query) and "&token=<access_key>:<signature>", the
// signature taken over everything before "&token=".
//
// Buckets go by number on the API (1 private, 2 public) and by name in tokens.
class ObjectStore {
public:
    ObjectStore();

    // Seed keys (see Peer.h): "objects", "object_store", "media_hosts".
    void seed(const nlohmann::json& state);

    void addObject(int bucket, const std::string& key);
    bool hasObject(int bucket, const std::string& key) const;

    std::optional<std::string> bucketName(int bucket) const;
    std::string uploadToken(int bucket, const std::string& key, double now) const;
    struct Grant {
        int bucket;
        std::string key;
        double deadline;
    };
    // The bucket and key a token lets one upload, or nullopt when it is forged or expired.
    std::optional<Grant> verifyUploadToken(const std::string& token, double now) const;

    // Base addresses ending in "/". Empty until seeded or given by the peer at start.
    void setMediaHosts(const std::string& primary, const std::string& secondary);
    std::string primaryHost() const;
    std::string secondaryHost() const;

    // nullopt for an address that is not an object on the secondary media host.
    std::optional<std::string> signPrivateUrl(const std::string& url, double now) const;
    bool verifyPrivateUrl(const std::string& signedUrl, double now) const;

private:
    std::string signature(const std::string& message) const;

    mutable std::mutex mutex_;
    std::string accessKey_ = "jorvista-peer";
    std::string secretKey_;  // a fresh random one unless seeded
    double tokenLifetime_ = 3600;
    double urlLifetime_ = 3600;
    std::map<int, std::string> buckets_ = {{1, "jorvista-private"}, {2, "jorvista-public"}};
    std::string primaryHost_, secondaryHost_;
    std::set<std::pair<int, std::string>> objects_;
};

}  // namespace jvpeer
