/*
 * Builds clip file names in a folder from the current epoch second, adding -2, -3 and on until a
 * name is free. IWFreeClipFileName only looks for a name that nothing holds yet. IWReserveClipFile
 * claims its name by creating the file exclusively, so two callers in the same second end up with
 * different files.
 */
#include "capture/IWClipFileName.h"

#include <cerrno>
#include <cstdio>

#include "kit/runtime/Clock.h"

namespace fs = std::filesystem;

namespace {

std::string stemNow() {
    char stem[64];
    // %.0f rounds the seconds to a whole number with no fraction: 12.6 gives the stem "13".
    std::snprintf(stem, sizeof stem, "%.0f", kit::clock().now().timeIntervalSince1970());
    return stem;
}

fs::path candidate(const fs::path& folder, const std::string& stem, const std::string& extension,
                   int n) {
    // An n below 2 gives the bare stem, so the first candidate has no suffix; n = 3 with stem 12
    // and extension mov gives 12-3.mov.
    if (n < 2) return folder / (stem + "." + extension);
    return folder / (stem + "-" + std::to_string(n) + "." + extension);
}

}  // namespace

fs::path IWFreeClipFileName(const fs::path& folder, const std::string& extension) {
    const std::string stem = stemNow();
    std::error_code ec;
    // Errors go into ec instead of being thrown, and a folder that already exists is not an error.
    fs::create_directories(folder, ec);
    fs::path name = candidate(folder, stem, extension, 1);
    // symlink_status does not follow links, so a dangling link also counts as taken; the loop
    // stops at the first name reported as not_found.
    for (int n = 2; fs::symlink_status(name, ec).type() != fs::file_type::not_found; ++n)
        name = candidate(folder, stem, extension, n);
    return name;
}

std::optional<fs::path> IWReserveClipFile(const fs::path& folder, const std::string& extension) {
    const std::string stem = stemNow();
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (int n = 1;; ++n) {
        fs::path name = candidate(folder, stem, extension, n);
        // "x": made here or not at all, so no other writer can be handed the same name.
        errno = 0;
        if (std::FILE* file = std::fopen(name.c_str(), "wx")) {
            std::fclose(file);
            return name;
        }
        // Only a clash moves on to the next number. Any other failure, such as a folder that
        // cannot be written, ends the search with nullopt instead of trying further names.
        if (errno != EEXIST) return std::nullopt;
    }
}
