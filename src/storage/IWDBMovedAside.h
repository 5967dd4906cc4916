#pragma once
#include <filesystem>

// What opening the database found at its path and moved aside, untouched, under a dated name.
struct IWDBMovedAside {
    enum class Kind {
        // The file and its logs: it did not open, failed SQLite's quick check or held no table.
        // A fresh copy took its place.
        Damaged,
        // The file and its logs: a whole database, but not the app's (another application id,
        // or not the app's tables and columns). A fresh copy took its place.
        Foreign,
        // Only logs beside the app's file that were not its own, which SQLite would have
        // replayed over it. The file and what it holds were kept.
        Log,
    };
    Kind kind;
    std::filesystem::path path;  // the file's new name, or the first log's

    bool operator==(const IWDBMovedAside&) const = default;
};
