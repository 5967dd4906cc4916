/*
 * Opens an SQLite file in one of three ways (created owner-only when missing, only when it already
 * exists, or read-only through a URI), then runs statements through the shared Connection, which
 * prepares, caches and binds them. Every public call takes the connection's recursive lock first;
 * executeQuery hands its lock to the ResultSet, so the connection stays held while rows are read.
 * A failure the Connection records during a call is turned into an Error by failed(), which clears
 * it so the next call starts clean. Log marking needs setMarksLogStart, which swaps SQLite's
 * automatic checkpoint for checkpointLargeLog.
 */
#include "kit/sqlite/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "kit/base/Try.h"
#include "kit/sqlite/Connection.h"

namespace kit {

namespace {

// SQLite would create a missing file with the process's default mode; the database holds
// account data, so it is created owner-only first and SQLite opens the empty file.
bool createOwnerOnly(const std::filesystem::path& path, std::string& why) {
    // O_EXCL makes the create fail with EEXIST when the file is already there, so an existing
    // file's mode is never touched and that case counts as success; the 0600 mode is still
    // narrowed by the process umask.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return true;
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

// The path as an SQLite URI, every byte that could be read as part of the URI's syntax escaped.
std::string fileUri(const std::filesystem::path& path) {
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file:";
    // Each byte outside the kept set becomes "%" and two uppercase hex digits: "/a b?" gives
    // "file:/a%20b%3F", so a '?' or '#' in the path cannot start a query or fragment.
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Stands in for SQLite's own checkpoint after each commit, which a log hook replaces: the same
// size, and a note that the log may now start anew.
constexpr int kAutoCheckpointFrames = 1000;

// SQLite calls this after each commit in write-ahead-log mode with the log's frame count;
// returning SQLITE_OK keeps the commit. With 999 frames nothing happens; at 1000 a passive
// checkpoint runs and the next write is marked. While the mark is being written the checkpoint
// waits for the following commit's call.
int checkpointLargeLog(void* connection, sqlite3* db, const char* name, int frames) {
    auto& c = *static_cast<sqlite_detail::Connection*>(connection);
    if (frames >= kAutoCheckpointFrames && !c.marking) {
        (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        c.logMayStart = true;
    }
    return SQLITE_OK;
}

// Opening a file that is not there would make an empty database where a caller expects its own.
Result<void> mustExist(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload never throws: a path that cannot be examined, or a directory, counts
    // as missing.
    if (!std::filesystem::is_regular_file(path, ec))
        return Error{sqlite_detail::kErrorDomain, SQLITE_CANTOPEN,
                     "no database file at " + path.string()};
    return {};
}

}  // namespace

Database::Database(std::filesystem::path path)
    : path_(std::move(path)), connection_(std::make_shared<sqlite_detail::Connection>()) {}

Database::~Database() {
    close();
}

Result<void> Database::failed() {
    auto& c = *connection_;
    // With nothing recorded the caller still gets an error, SQLITE_ERROR "unknown".
    Error error = c.failure.value_or(Error{sqlite_detail::kErrorDomain, SQLITE_ERROR, "unknown"});
    c.failure.reset();
    return error;
}

Result<void> Database::open() {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    // An already open connection is kept as it is, whatever mode it was opened in.
    if (c.db) return {};
    std::string why;
    if (!createOwnerOnly(path_, why))
        return Error{sqlite_detail::kErrorDomain, SQLITE_CANTOPEN,
                     "cannot create " + path_.string() + ": " + why};
    // No SQLITE_OPEN_CREATE: the file was just made or was already there, so SQLite only opens it.
    return openFile(path_.string(), SQLITE_OPEN_READWRITE);
}

Result<void> Database::openExisting() {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (c.db) return {};
    KIT_TRY(mustExist(path_));
    return openFile(path_.string(), SQLITE_OPEN_READWRITE);
}

Result<void> Database::openReadOnly(ReadView view) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (c.db) return {};
    KIT_TRY(mustExist(path_));
    // An immutable file is read as it lies on disk: no lock, no log, no journal.
    const std::string name =
        fileUri(path_) + (view == ReadView::FileAlone ? "?immutable=1" : "?mode=ro");
    if (auto opened = openFile(name, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI); !opened)
        return opened;
    // A read-only connection cannot checkpoint, but its close would try; said outright.
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return {};
}

Result<void> Database::openFile(const std::string& name, int flags) {
    auto& c = *connection_;
    sqlite3* db = nullptr;
    // FULLMUTEX makes SQLite serialize on the handle too; EXRESCODE makes the open itself report
    // extended codes. A failed open may still yield a handle that carries the message, and it must
    // be closed; closing a null handle does nothing.
    int rc = sqlite3_open_v2(name.c_str(), &db,
                             flags | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        Error error{sqlite_detail::kErrorDomain, rc,
                    std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) +
                        sqlite_detail::systemErrorSuffix(db) + ": " + path_.string()};
        sqlite3_close_v2(db);
        return error;
    }
    // A file locked by another connection is retried for up to 5000 ms before a statement fails
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    c.db = db;
    return {};
}

Result<void> Database::setKeepsWriteAheadLog(bool keep) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (!c.db) return Error{sqlite_detail::kErrorDomain, SQLITE_MISUSE, "database is not open"};
    int flag = keep ? 1 : 0;
    const int rc = sqlite3_file_control(c.db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    if (rc != SQLITE_OK) return Error{sqlite_detail::kErrorDomain, rc, sqlite3_errstr(rc)};
    return {};
}

Result<void> Database::setMarksLogStart(bool mark) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (!c.db) return Error{sqlite_detail::kErrorDomain, SQLITE_MISUSE, "database is not open"};
    c.marksLogStart = mark;
    // Reset so the first write after enabling is marked even if this connection has written
    // before.
    c.logMayStart = true;
    if (mark) {
        sqlite3_wal_hook(c.db, checkpointLargeLog, &c);
    } else {
        // Setting the automatic checkpoint again replaces the log hook installed above.
        sqlite3_wal_autocheckpoint(c.db, kAutoCheckpointFrames);
    }
    return {};
}

Result<void> Database::setFoldsLogOnClose(bool fold) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (!c.db) return Error{sqlite_detail::kErrorDomain, SQLITE_MISUSE, "database is not open"};
    // The option says "no checkpoint on close", so it takes the inverse of fold.
    const int rc = sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, fold ? 0 : 1, nullptr);
    if (rc != SQLITE_OK) return Error{sqlite_detail::kErrorDomain, rc, sqlite3_errstr(rc)};
    return {};
}

void Database::close() {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    c.close();
}

bool Database::isOpen() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->db != nullptr;
}

bool Database::isReadOnly() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->db && sqlite3_db_readonly(connection_->db, "main") == 1;
}

Result<void> Database::executeUpdate(const std::string& sql, const SqlArgs& args) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    bool fromCache = false;
    sqlite3_stmt* stmt = c.acquire(sql, args, fromCache);
    if (!stmt) return failed();
    int rc;
    // Rows are stepped through and dropped; anything but SQLITE_DONE afterwards is the failure,
    // captured from the handle before release resets the statement.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) c.setSqliteError();
    c.release(stmt, fromCache);
    if (rc != SQLITE_DONE) return failed();
    return {};
}

ResultSet Database::executeQuery(const std::string& sql, const SqlArgs& args) {
    auto& c = *connection_;
    std::unique_lock lock(c.mutex);
    bool fromCache = false;
    sqlite3_stmt* stmt = c.acquire(sql, args, fromCache);
    // The failed call's lock is dropped when the local unique_lock goes out of scope.
    if (!stmt) return ResultSet(failed().error());
    // The lock moves into the result set: other threads wait until it is closed or destroyed.
    return ResultSet(connection_, std::move(lock), stmt, fromCache);
}

Result<void> Database::executeStatements(const std::string& sql) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (!c.db) {
        // With no handle this records SQLITE_MISUSE "database is not open".
        c.setSqliteError();
        return failed();
    }
    char* message = nullptr;
    // sqlite3_exec runs the statements in turn and stops at the first that fails; its message is
    // allocated by SQLite and freed with sqlite3_free, which accepts null.
    int rc = sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &message);
    // A script may have checkpointed the log; it writes unmarked (a checkpoint must not cost a
    // commit of its own).
    c.logMayStart = true;
    if (rc != SQLITE_OK) {
        c.setError(rc, message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return failed();
    }
    return {};
}

int64_t Database::lastInsertRowId() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->db ? sqlite3_last_insert_rowid(connection_->db) : 0;
}

int64_t Database::changes() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->db ? sqlite3_changes64(connection_->db) : 0;
}

Result<void> Database::beginTransaction() {
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows here, after
    // the busy timeout, rather than at the first write.
    return executeUpdate("BEGIN IMMEDIATE", SqlArgs{});
}

Result<void> Database::commit() {
    return executeUpdate("COMMIT", SqlArgs{});
}

Result<void> Database::rollback() {
    return executeUpdate("ROLLBACK", SqlArgs{});
}

bool Database::inTransaction() const {
    std::lock_guard guard(connection_->mutex);
    // Autocommit off means a transaction is open on the handle.
    return connection_->db && sqlite3_get_autocommit(connection_->db) == 0;
}

std::unique_lock<std::recursive_mutex> Database::lock() const {
    // The mutex is recursive, so the holder can still call every other method of this class.
    return std::unique_lock(connection_->mutex);
}

}  // namespace kit
