#pragma once
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace jvpeer {

// The application store's lookup service: GET "lookup?id=<store id>" answers
// {"resultCount": n, "results": [{"trackId": ..., "version": ..., "trackViewUrl": ...}]}, with
// no result for an unknown identifier. An app entry may lack its version or its address, as a
// broken store entry would. Seed key (see Peer.h):
//   "store_apps": [{"id": "1083712467", "version": "1.2.0", "trackViewUrl": "https://..."}]
class AppStore {
public:
    void seed(const nlohmann::json& state);  // throws std::invalid_argument on a bad entry
    void setApp(const std::string& id, std::optional<std::string> version,
                std::optional<std::string> trackViewUrl);
    void removeApp(const std::string& id);
    nlohmann::json lookup(const std::map<std::string, std::string>& query) const;

private:
    struct App {
        std::optional<std::string> version;
        std::optional<std::string> trackViewUrl;
    };
    mutable std::mutex mutex_;
    std::map<std::string, App> apps_;
};

}  // namespace jvpeer
