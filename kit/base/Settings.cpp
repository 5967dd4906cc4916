/*
 * Resolves configuration values by key from three sources in fixed order: overrides set in code,
 * then the environment (an injected map or the process's own), then settings.json in the app home,
 * read on the first lookup that reaches it and cached until clear(). Lookups and changes all take
 * mutex_, so they may come from any thread.
 */
#include "kit/base/Settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "kit/base/Json.h"
#include "kit/base/Paths.h"

namespace kit {

Settings& Settings::shared() {
    static Settings s;
    return s;
}

// Letters and digits are upper-cased and anything else becomes '_': "api.time-out" gives
// JORVISTA_API_TIME_OUT.
std::string Settings::environmentName(const std::string& key) {
    std::string name = "JORVISTA_";
    for (char c : key) {
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    }
    return name;
}

std::optional<std::string> Settings::find(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    const std::string name = environmentName(key);
    if (environment_) {
        if (auto it = environment_->find(name); it != environment_->end()) return it->second;
    } else if (const char* env = std::getenv(name.c_str())) {
        return std::string(env);
    }
    // A missing or unparsable file still leaves an empty cache, so the file is not read again
    // until clear().
    if (!file_) {
        file_.emplace();
        std::ifstream in(Paths::home() / "settings.json");
        if (in) {
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            auto j = parseJson(text).value_or(nlohmann::json());
            if (j.is_object()) {
                for (auto& [k, v] : j.items()) {
                    // Numbers and booleans keep their JSON text, so 30 becomes "30" and true
                    // becomes "true"; null, arrays and objects are skipped.
                    if (v.is_string())
                        (*file_)[k] = v.get<std::string>();
                    else if (v.is_number() || v.is_boolean())
                        (*file_)[k] = v.dump();
                }
            }
        }
    }
    if (auto it = file_->find(key); it != file_->end()) return it->second;
    return std::nullopt;
}

std::string Settings::get(const std::string& key, const std::string& fallback) const {
    auto v = find(key);
    return v ? *v : fallback;
}

double Settings::getNumber(const std::string& key, double fallback) const {
    auto v = find(key);
    if (!v) return fallback;
    char* end = nullptr;
    double d = std::strtod(v->c_str(), &end);
    // The whole text must parse: "12.5" gives 12.5, while "12s" or "" give the fallback.
    return (end && end != v->c_str() && *end == '\0') ? d : fallback;
}

void Settings::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    overrides_[key] = value;
}

void Settings::setEnvironment(std::optional<std::map<std::string, std::string>> variables) {
    std::lock_guard lock(mutex_);
    environment_ = std::move(variables);
}

void Settings::clear() {
    std::lock_guard lock(mutex_);
    overrides_.clear();
    file_.reset();
}

}  // namespace kit
