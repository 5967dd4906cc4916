#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/sqlite/ResultSet.h"
#include "kit/sqlite/SqlValue.h"

namespace kit {

namespace sqlite_detail {
struct Connection;
}

// One connection to an SQLite file. Every value reaches SQL as a bound argument, never as text
// pasted into the statement. Calls from several threads are safe: they take turns on one lock
// (a live ResultSet or Transaction holds it too). Prepared statements are kept and reused by
// their text. Each call answers its own failure: an Error in the Result, or a result set with no
// rows and error() set.
class Database {
public:
    explicit Database(std::filesystem::path path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Opens (creating the file, owner read/write only, when missing).
    Result<void> open();
    // Opens only a file that is already there; never creates one.
    Result<void> openExisting();

    // How a read-only opening reads the file.
    enum class ReadView {
        WithLog,    // as SQLite reads it, with the write-ahead log beside it replayed into what
                    // is read (never into the file)
        FileAlone,  // the file's own pages only, whatever log lies beside it; takes no locks, so
                    // only for a file no other connection is writing
    };
    // Opens a file that is already there for reading only: nothing written to the file or to its
    // log, and closing folds no log into the file. A file in write-ahead-log mode read WithLog
    // gets an empty log and its index made beside it when it has none, as SQLite does. A hot
    // rollback journal beside the file makes every read fail (SQLite would play it back).
    Result<void> openReadOnly(ReadView view);
    void close();
    bool isOpen() const;
    // Whether SQLite holds the open file for reading only. A read-write opening of a file the
    // process may not write (its permissions, a read-only file system) falls back to reading
    // without a word, and only the first write fails.
    bool isReadOnly() const;

    // One statement with its arguments bound in order to the '?' placeholders. Rows a
    // statement would yield are stepped through and dropped.
    Result<void> executeUpdate(const std::string& sql, const SqlArgs& args);
    template <class... A>
    requires(!(std::is_same_v<std::remove_cvref_t<A>, SqlArgs> ||
               ...)) Result<void> executeUpdate(const std::string& sql, A&&... args) {
        return executeUpdate(sql, SqlArgs{toSqlValue(std::forward<A>(args))...});
    }

    ResultSet executeQuery(const std::string& sql, const SqlArgs& args);
    template <class... A>
    requires(!(std::is_same_v<std::remove_cvref_t<A>, SqlArgs> || ...)) ResultSet
        executeQuery(const std::string& sql, A&&... args) {
        return executeQuery(sql, SqlArgs{toSqlValue(std::forward<A>(args))...});
    }

    // In write-ahead-log mode SQLite deletes the log and its index when the connection closes,
    // and the next open makes them anew, syncing the folder at its first commit. Kept, they
    // stay beside the file (the log checkpointed into it all the same), and a later open and
    // its first commit skip that work. Applies to the open connection; fails when not open.
    Result<void> setKeepsWriteAheadLog(bool keep);

    // Makes every write-ahead log this connection starts begin with a commit of the file's
    // first page alone, unchanged, so that writeAheadLogOrigin() can tell the file's own log
    // from one that another database left beside it. The mark (the file's user version
    // rewritten with the value it has) runs before the first statement that writes after
    // opening and after anything that may have let the log start anew: a pragma, a script, a
    // checkpoint set off by the log's size (this connection sets those off itself, at SQLite's
    // own size). Scripts, and writes inside a transaction that no statement of this connection
    // began, are not preceded by it. Applies to the open connection; fails when not open.
    Result<void> setMarksLogStart(bool mark);

    // Whether closing the connection folds the write-ahead log into the file, as SQLite does by
    // default. Off while a file that may not be what it seems is read: nothing then reaches it.
    // Applies to the open connection; fails when not open.
    Result<void> setFoldsLogOnClose(bool fold);

    // Several statements without arguments, for schemas and scripts written in code.
    Result<void> executeStatements(const std::string& sql);

    int64_t lastInsertRowId() const;
    int64_t changes() const;  // rows changed by the last statement

    Result<void> beginTransaction();
    Result<void> commit();
    Result<void> rollback();
    bool inTransaction() const;

    // Holding this keeps every other thread off the connection, for a run of statements that
    // must not be interleaved (Transaction takes it for its whole life).
    std::unique_lock<std::recursive_mutex> lock() const;

private:
    Result<void> openFile(const std::string& name, int flags);
    Result<void> failed();  // the connection's failure of the call in progress

    std::filesystem::path path_;
    std::shared_ptr<sqlite_detail::Connection> connection_;
};

}  // namespace kit
