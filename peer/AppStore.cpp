/*
 * Keeps app entries in a mutex-guarded map, filled from seed state or set and removed one at a
 * time, and answers lookups by id in the store's result shape.
 */
#include "peer/AppStore.h"

#include <stdexcept>

namespace jvpeer {

using nlohmann::json;

namespace {

std::optional<std::string> text(const json& entry, const char* key) {
    // A missing or null field counts as absent. Any other non-text value throws, ending the seed
    // partway with the earlier entries already set.
    if (!entry.contains(key) || entry[key].is_null()) return std::nullopt;
    if (!entry[key].is_string())
        throw std::invalid_argument(std::string("store_apps: \"") + key + "\" must be text");
    return entry[key].get<std::string>();
}

}  // namespace

void AppStore::seed(const json& state) {
    // State that is not an object, or has no "store_apps" key, seeds nothing.
    if (!state.is_object() || !state.contains("store_apps")) return;
    const json& apps = state["store_apps"];
    if (!apps.is_array()) throw std::invalid_argument("store_apps must be a list");
    for (const auto& entry : apps) {
        if (!entry.is_object()) throw std::invalid_argument("store_apps: an entry is no object");
        auto id = text(entry, "id");
        if (!id || id->empty()) throw std::invalid_argument("store_apps: an entry has no \"id\"");
        setApp(*id, text(entry, "version"), text(entry, "trackViewUrl"));
    }
}

void AppStore::setApp(const std::string& id, std::optional<std::string> version,
                      std::optional<std::string> trackViewUrl) {
    std::lock_guard lock(mutex_);
    // A second entry with the same id replaces the first wholesale, so a later entry without a
    // version clears the earlier version.
    apps_[id] = {std::move(version), std::move(trackViewUrl)};
}

void AppStore::removeApp(const std::string& id) {
    std::lock_guard lock(mutex_);
    apps_.erase(id);
}

json AppStore::lookup(const std::map<std::string, std::string>& query) const {
    json results = json::array();
    auto id = query.find("id");
    // Without an id parameter, or for an unknown id, resultCount is 0 and results is empty.
    if (id != query.end()) {
        std::lock_guard lock(mutex_);
        if (auto app = apps_.find(id->second); app != apps_.end()) {
            // trackId is the id as text, just as it was stored.
            json result = {{"trackId", app->first}, {"kind", "software"}};
            if (app->second.version) result["version"] = *app->second.version;
            if (app->second.trackViewUrl) result["trackViewUrl"] = *app->second.trackViewUrl;
            results.push_back(std::move(result));
        }
    }
    return {{"resultCount", results.size()}, {"results", results}};
}

}  // namespace jvpeer
