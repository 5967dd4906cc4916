#pragma once
#include <optional>
#include <string>

namespace kit {

// The main bundle's information dictionary ("Info.json" in the bundle, written by the build):
// identifier, short version ("CFBundleShortVersionString") and build number ("CFBundleVersion").
class BundleInfo {
public:
    static constexpr const char* kShortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* kVersionKey = "CFBundleVersion";

    // The text under the key; nullopt when the dictionary or the key is missing or the value is
    // not text. Read from the bundle on each call (it is a few bytes).
    static std::optional<std::string> objectForInfoDictionaryKey(const std::string& key);
    static std::string shortVersion();  // "" when missing
    static std::string buildNumber();   // "" when missing
};

}  // namespace kit
