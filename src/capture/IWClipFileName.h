#pragma once
#include <filesystem>
#include <optional>
#include <string>

// Clip files are named "%.0f.<extension>" of the epoch seconds now; when that name is taken,
// "%.0f-2.<extension>", "%.0f-3.<extension>" and on. The folder is created when missing.

// The first such name that nothing in the folder holds yet. The name is not held for the caller,
// so this serves only a file that one writer at a time makes (the recording under way).
std::filesystem::path IWFreeClipFileName(const std::filesystem::path& folder,
                                         const std::string& extension);

// The first such name, reserved by creating the file, empty, in one exclusive step: two exports
// that begin in the same second never get the same name, whichever of them writes first. nullopt
// when nothing can be created in the folder.
std::optional<std::filesystem::path> IWReserveClipFile(const std::filesystem::path& folder,
                                                       const std::string& extension);
