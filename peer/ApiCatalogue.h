#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "peer/Wire.h"

namespace jvpeer {

class ObjectStore;
class ShowStore;
class UserCentre;

// The application API's endpoints: the token check every path makes, then the answer from the
// show store or the object store. Paths that act for a person refuse a client-credentials token
// (401 "请先登录"); a "uid" sent with a token must be the token's own (403).
class ApiCatalogue {
public:
    using Endpoint = std::function<nlohmann::json(const wire::Fields&, double now)>;

    ApiCatalogue(const UserCentre& users, ShowStore& shows, ObjectStore& objects);

    // Path (without the leading "/") to endpoint, for the peer's router.
    std::map<std::string, Endpoint> endpoints();

    nlohmann::json uploadToken(const wire::Fields& f, const std::string& uid, double now) const;
    nlohmann::json privateDownUrl(const wire::Fields& f, double now) const;
    // Publications: "videos_json" must list clips whose objects are in the private bucket.
    nlohmann::json publish(const wire::Fields& f, const std::string& uid, double now, bool travels);
    // Called with each clip's key once a publication has been taken.
    void setPublishedClipHook(std::function<void(const std::string& video)> hook) {
        publishedClip_ = std::move(hook);
    }

private:
    const UserCentre& users_;
    ShowStore& shows_;
    ObjectStore& objects_;
    std::function<void(const std::string& video)> publishedClip_;
};

}  // namespace jvpeer
