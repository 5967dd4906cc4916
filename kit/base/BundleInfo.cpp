/*
 * Reads Info.json from the bundle afresh on each lookup, parses it as JSON and answers the text
 * under a key; the two version accessors are that lookup with a missing value turned into empty
 * text.
 */
#include "kit/base/BundleInfo.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/base/Paths.h"

namespace kit {

std::optional<std::string> BundleInfo::objectForInfoDictionaryKey(const std::string& key) {
    std::ifstream in(Paths::bundle() / "Info.json");
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed JSON yields a discarded value, which is_object rejects.
    auto info = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (!info.is_object()) return std::nullopt;
    auto it = info.find(key);
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string BundleInfo::shortVersion() {
    return objectForInfoDictionaryKey(kShortVersionKey).value_or("");
}

std::string BundleInfo::buildNumber() {
    return objectForInfoDictionaryKey(kVersionKey).value_or("");
}

}  // namespace kit
