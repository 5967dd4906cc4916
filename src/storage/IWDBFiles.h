#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Result.h"

// The working copy's files as the launch moves and makes them. No move replaces what lies at the
// name it goes to: a name that is taken gets another, so nothing that was there is ever lost,
// whatever else runs on the same home at the same moment.
class IWDBFiles {
public:
    // Renames from to `to` unless something lies at `to` (false, errno EEXIST). The kernel refuses
    // to replace where it can (a rename that does not replace); on a file system without that,
    // from is linked at `to` and then unlinked, and where links are refused too, `to` is taken by
    // an empty file of this move's own first, which alone the rename then replaces.
    static bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

    // Renames the file (the link itself, when it is a symbolic link) with the logs beside that
    // name to "<file>.<tag>-<local time>", each log keeping its suffix after the new name; with
    // "-2", "-3"... after it when a name is taken. The file's new name; nullopt with errno set
    // when it could not be moved (ENOENT: it was no longer there).
    static std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file,
                                                          const std::string& tag);

    // Renames each "<file><suffix>" that is there to "<file><suffix>.foreign-<local time>" in the
    // same way. The first new name; nullopt with errno set when one could not be moved.
    static std::optional<std::filesystem::path> moveLogsAside(
        const std::filesystem::path& file, const std::vector<std::string>& suffixes);

    // A copy of the bundle's database made beside `file` under a name of this process's own:
    // owner read/write only, carrying the app's mark and a number of its own, in write-ahead-log
    // mode and synced, so that once renamed to `file` no log of its making lies beside it. The
    // copy's name, or why it could not be made.
    static kit::Result<std::filesystem::path> prepareFreshCopy(const std::filesystem::path& bundled,
                                                               const std::filesystem::path& file,
                                                               int32_t applicationId);

    // Renames a prepared copy to `file` and syncs the folder. Where something got to `file`
    // meanwhile (another launch's copy), that is left as it is and the prepared copy removed.
    static kit::Result<void> publish(const std::filesystem::path& prepared,
                                     const std::filesystem::path& file);

    // Removes the copies that launches of processes no longer running were preparing beside file
    // when they ended, with their logs.
    static void removeLeftPreparations(const std::filesystem::path& file);

    // Whether anything lies at the name, a symbolic link that leads nowhere included.
    static bool anythingAt(const std::filesystem::path& path);

    // Removes the file and the logs SQLite may have left beside it.
    static void removeWithLogs(const std::filesystem::path& file);
};
