#pragma once
#include <filesystem>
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
    static void setBundle(const std::filesystem::path& bundle);
};

}  // namespace kit
