/*
 * Keeps the object store's state under one mutex: keys, lifetimes, bucket names, media host bases
 * and the set of known objects. seed fills it from the seed JSON. uploadToken and
 * verifyUploadToken make and check upload tokens, and signPrivateUrl and verifyPrivateUrl make and
 * check signed secondary-host addresses, all through one HMAC-SHA256 with the secret key. Each
 * method past the constructor takes the lock itself, and signature runs only inside those locked
 * calls, which is why it does not lock.
 */
#include "peer/ObjectStore.h"

#include <cmath>
#include <stdexcept>

#include "peer/Wire.h"

namespace jvpeer {

using nlohmann::json;

// The secret key starts random, so tokens and signed addresses from one run fail in the next
// unless seed sets secret_key.
ObjectStore::ObjectStore() : secretKey_(wire::randomHex(32)) {}

namespace {

// Makes base + key join with one slash; an empty base stays empty, which still reads as not set.
std::string withSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

// Throws unless the field is present, a string and non-empty; "what" names the seed section in the
// message.
std::string requiredText(const json& entry, const char* key, const char* what) {
    if (!entry.contains(key) || !entry[key].is_string() || entry[key].get<std::string>().empty())
        throw std::invalid_argument(std::string("seed: ") + what + " needs a text \"" + key + "\"");
    return entry[key].get<std::string>();
}

}  // namespace

// Every section and field is optional and absent ones keep their values. An invalid one throws,
// and fields already read by then stay applied, since each is written as soon as it is read.
void ObjectStore::seed(const json& state) {
    std::lock_guard lock(mutex_);
    if (state.contains("object_store")) {
        const json& s = state["object_store"];
        if (!s.is_object()) throw std::invalid_argument("seed: \"object_store\" must be an object");
        if (s.contains("access_key"))
            accessKey_ = requiredText(s, "access_key", "the object store");
        if (s.contains("secret_key"))
            secretKey_ = requiredText(s, "secret_key", "the object store");
        // Both lifetimes must be positive seconds; the conditional picks the member to receive the
        // value by the key's name.
        for (const char* key : {"token_lifetime", "url_lifetime"}) {
            if (!s.contains(key)) continue;
            if (!s[key].is_number() || s[key].get<double>() <= 0)
                throw std::invalid_argument(std::string("seed: \"") + key +
                                            "\" must be a positive number");
            (std::string(key) == "token_lifetime" ? tokenLifetime_ : urlLifetime_) =
                s[key].get<double>();
        }
        if (s.contains("buckets")) {
            if (!s["buckets"].is_object())
                throw std::invalid_argument("seed: \"buckets\" maps bucket numbers to names");
            // Bucket numbers arrive as JSON object keys, so they are text that must parse as an
            // integer; an entry adds a bucket or overrides a default, e.g. {"3": "extra"} adds
            // bucket 3.
            for (const auto& [number, name] : s["buckets"].items()) {
                auto n = wire::integer(number);
                if (!n || !name.is_string() || name.get<std::string>().empty())
                    throw std::invalid_argument("seed: bucket \"" + number +
                                                "\" needs a number and a name");
                buckets_[static_cast<int>(*n)] = name.get<std::string>();
            }
        }
    }
    if (state.contains("media_hosts")) {
        const json& m = state["media_hosts"];
        if (!m.is_object()) throw std::invalid_argument("seed: \"media_hosts\" must be an object");
        if (m.contains("primary"))
            primaryHost_ = withSlash(requiredText(m, "primary", "media_hosts"));
        if (m.contains("secondary"))
            secondaryHost_ = withSlash(requiredText(m, "secondary", "media_hosts"));
    }
    // An object is either a plain key, which goes into bucket 1, or an object with an integer
    // bucket and a text key; duplicates collapse in the set.
    for (const auto& o : state.value("objects", json::array())) {
        if (o.is_string() && !o.get<std::string>().empty()) {
            objects_.insert({1, o.get<std::string>()});
            continue;
        }
        if (!o.is_object() || !o.contains("bucket") || !o["bucket"].is_number_integer())
            throw std::invalid_argument(
                "seed: an object is a key (private bucket) or {\"bucket\": n, \"key\": ...}");
        objects_.insert({o["bucket"].get<int>(), requiredText(o, "key", "an object")});
    }
}

void ObjectStore::addObject(int bucket, const std::string& key) {
    std::lock_guard lock(mutex_);
    objects_.insert({bucket, key});
}

bool ObjectStore::hasObject(int bucket, const std::string& key) const {
    std::lock_guard lock(mutex_);
    return objects_.count({bucket, key}) > 0;
}

std::optional<std::string> ObjectStore::bucketName(int bucket) const {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(bucket);
    if (it == buckets_.end()) return std::nullopt;
    return it->second;
}

std::string ObjectStore::signature(const std::string& message) const {
    return wire::base64Url(wire::hmacSha256(secretKey_, message));
}

std::string ObjectStore::uploadToken(int bucket, const std::string& key, double now) const {
    std::lock_guard lock(mutex_);
    auto name = buckets_.find(bucket);
    // An unknown bucket throws rather than yield a token whose scope names no bucket.
    if (name == buckets_.end()) throw std::invalid_argument("no bucket " + std::to_string(bucket));
    json policy = {{"scope", name->second + ":" + key},
                   {"deadline", static_cast<int64_t>(std::floor(now + tokenLifetime_))}};
    std::string encoded = wire::base64Url(policy.dump());
    // The signature covers the encoded policy text, so verification signs those same bytes again.
    return accessKey_ + ":" + signature(encoded) + ":" + encoded;
}

std::optional<ObjectStore::Grant> ObjectStore::verifyUploadToken(const std::string& token,
                                                                 double now) const {
    std::lock_guard lock(mutex_);
    // Splits at the first two colons: the access key, the signature, and everything after as the
    // policy.
    size_t first = token.find(':');
    size_t second = first == std::string::npos ? first : token.find(':', first + 1);
    if (second == std::string::npos || token.substr(0, first) != accessKey_) return std::nullopt;
    std::string sign = token.substr(first + 1, second - first - 1);
    std::string encoded = token.substr(second + 1);
    // The signature is checked before the policy is decoded, so a policy that fails it is never
    // parsed.
    if (!wire::equalInConstantTime(sign, signature(encoded))) return std::nullopt;
    auto decoded = wire::base64UrlDecode(encoded);
    if (!decoded) return std::nullopt;
    json policy = wire::parseJson(*decoded).value_or(json());
    if (!policy.is_object() || !policy.contains("scope") || !policy["scope"].is_string() ||
        !policy.contains("deadline") || !policy["deadline"].is_number_integer())
        return std::nullopt;
    double deadline = policy["deadline"].get<double>();
    // Valid only while now is before the deadline; at exactly the deadline the token is refused.
    if (now >= deadline) return std::nullopt;
    std::string scope = policy["scope"].get<std::string>();
    size_t colon = scope.find(':');
    if (colon == std::string::npos) return std::nullopt;
    // The bucket is found by name; a scope without a colon or with an unknown bucket name grants
    // nothing.
    for (const auto& [number, name] : buckets_) {
        if (name == scope.substr(0, colon)) return Grant{number, scope.substr(colon + 1), deadline};
    }
    return std::nullopt;
}

void ObjectStore::setMediaHosts(const std::string& primary, const std::string& secondary) {
    std::lock_guard lock(mutex_);
    primaryHost_ = withSlash(primary);
    secondaryHost_ = withSlash(secondary);
}

std::string ObjectStore::primaryHost() const {
    std::lock_guard lock(mutex_);
    return primaryHost_;
}

std::string ObjectStore::secondaryHost() const {
    std::lock_guard lock(mutex_);
    return secondaryHost_;
}

std::optional<std::string> ObjectStore::signPrivateUrl(const std::string& url, double now) const {
    std::lock_guard lock(mutex_);
    // The comparison is on the exact prefix, so "http://media2.example.com.evil/" or a
    // user-info trick never passes for the secondary host.
    if (secondaryHost_.empty() || url.size() <= secondaryHost_.size() ||
        url.compare(0, secondaryHost_.size(), secondaryHost_) != 0)
        return std::nullopt;
    // The part after the host must not hold "..", a fragment or a token, so an already signed
    // address is never signed again.
    std::string key = url.substr(secondaryHost_.size());
    if (key.find("..") != std::string::npos || key.find('#') != std::string::npos ||
        key.find("token=") != std::string::npos)
        return std::nullopt;
    // The deadline is added as "?e=" or "&e=" by whether a query exists: ".../v.mp4" at now 10
    // with lifetime 3600 becomes ".../v.mp4?e=3610", and that whole text is signed.
    auto deadline = static_cast<int64_t>(std::floor(now + urlLifetime_));
    std::string unsignedUrl =
        url + (url.find('?') == std::string::npos ? "?e=" : "&e=") + std::to_string(deadline);
    return unsignedUrl + "&token=" + accessKey_ + ":" + signature(unsignedUrl);
}

bool ObjectStore::verifyPrivateUrl(const std::string& signedUrl, double now) const {
    std::lock_guard lock(mutex_);
    // The last "&token=" splits the signed text from its token, matching how signPrivateUrl
    // appended it.
    size_t at = signedUrl.rfind("&token=");
    if (at == std::string::npos) return false;
    std::string unsignedUrl = signedUrl.substr(0, at);
    std::string expected = "&token=" + accessKey_ + ":" + signature(unsignedUrl);
    if (!wire::equalInConstantTime(signedUrl.substr(at), expected)) return false;
    // The deadline is read from the last "e=", the one signPrivateUrl appends last; it lies inside
    // the signed text, so changing it breaks the signature.
    size_t e = unsignedUrl.rfind("e=");
    auto deadline =
        e == std::string::npos ? std::nullopt : wire::integer(unsignedUrl.substr(e + 2));
    // A deadline that does not parse fails, and the address expires at the deadline itself.
    return deadline && now < static_cast<double>(*deadline);
}

}  // namespace jvpeer
