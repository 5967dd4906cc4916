#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace kit {

// The app's sandbox: a home folder holding Documents, Library/Caches and tmp, and the read-only
// bundle the build assembles (shipped database, named images, lists). Tests lay a fresh home.
class Paths {
public:
    static std::filesystem::path home();
    static std::filesystem::path documents();  // home/Documents
    static std::filesystem::path caches();     // home/Library/Caches
    static std::filesystem::path tmp();        // home/tmp
    static std::filesystem::path bundle();
    static std::string bundleIdentifier();  // "cn.jorvista.jorvista"

    // Points the app at another home (created with its folders when missing).
    static void setHome(const std::filesystem::path& home);

    // Why the home cannot hold the app's files (its folders cannot be made, or a file cannot be
    // written in Documents, Library/Caches or tmp): a sentence naming the folder; nullopt when
    // it can. Writes and removes one small probe file in each.
    static std::optional<std::string> unwritableReason();
    static void setBundle(const std::filesystem::path& bundle);
};

}  // namespace kit
