#pragma once
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/sqlite/SqlValue.h"

namespace kit::sqlite_detail {

// The state a Database and its live ResultSets share: the one SQLite handle, the lock that keeps
// two threads from using it at once, and prepared statements kept for reuse by their text.
// Internal to kit/sqlite.
struct Connection {
    std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    // Why the call in progress failed; read under the lock by that same call.
    std::optional<Error> failure;

    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    std::map<std::string, Cached, std::less<>> cache;

    // Set by Database::setMarksLogStart: each write-ahead log this connection starts begins
    // with the file's first page.
    bool marksLogStart = false;
    // Whether the next write may start a new log: nothing has been written since the connection
    // opened or since something that may have emptied the log ran.
    bool logMayStart = true;
    // While the mark is written: a checkpoint its commit would set off waits for the write that
    // follows, so that the log it lets start anew begins with that write's own mark, and so that
    // the checkpoint syncs the file as the session's commits do.
    bool marking = false;

    ~Connection();

    void close();
    void setError(int code, const std::string& description);
    void setSqliteError();  // from the handle's last message

    // A statement for sql with args bound, or nullptr with failure set. The caller hands it back
    // through release() when done. fromCache tells release() whether to keep it.
    sqlite3_stmt* acquire(const std::string& sql, const SqlArgs& args, bool& fromCache);
    void release(sqlite3_stmt* stmt, bool fromCache);

    // Called with each statement about to run: marks the start of a log before a write that may
    // start one (see Database::setMarksLogStart).
    void beforeStep(sqlite3_stmt* stmt);
    void markLogStart();
};

inline constexpr const char* kErrorDomain = "kit.sqlite";

// " (the system's error)" where SQLite kept one for its last failure on this handle, else "":
// its own texts for I/O and open failures do not say which.
std::string systemErrorSuffix(sqlite3* db);

}  // namespace kit::sqlite_detail
