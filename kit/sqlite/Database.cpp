#include "kit/sqlite/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/sqlite/Connection.h"

namespace kit {

namespace {

// SQLite would create a missing file with the process's default mode; the database holds
// account data, so it is created owner-only first and SQLite opens the empty file.
bool createOwnerOnly(const std::filesystem::path& path, std::string& why) {
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return true;
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

Database::Database(std::filesystem::path path)
    : path_(std::move(path)), connection_(std::make_shared<sqlite_detail::Connection>()) {}

Database::~Database() {
    close();
}

bool Database::open() {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (c.db) return true;
    std::string why;
    if (!createOwnerOnly(path_, why)) {
        c.setError(SQLITE_CANTOPEN, "cannot create " + path_.string() + ": " + why);
        return false;
    }
    return openFile();
}

bool Database::openExisting() {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (c.db) return true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) {
        c.setError(SQLITE_CANTOPEN, "no database file at " + path_.string());
        return false;
    }
    return openFile();
}

bool Database::openFile() {
    auto& c = *connection_;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
        c.setError(
            rc, std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ": " + path_.string());
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    c.db = db;
    c.lastError.reset();
    return true;
}

bool Database::setKeepsWriteAheadLog(bool keep) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (!c.db) {
        c.setError(SQLITE_MISUSE, "database is not open");
        return false;
    }
    int flag = keep ? 1 : 0;
    const int rc = sqlite3_file_control(c.db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    if (rc != SQLITE_OK) {
        c.setError(rc, sqlite3_errstr(rc));
        return false;
    }
    return true;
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

bool Database::executeUpdate(const std::string& sql, const SqlArgs& args) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    bool fromCache = false;
    sqlite3_stmt* stmt = c.acquire(sql, args, fromCache);
    if (!stmt) return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    bool ok = rc == SQLITE_DONE;
    if (!ok) {
        c.setSqliteError();
    } else {
        c.lastError.reset();
    }
    c.release(stmt, fromCache);
    return ok;
}

ResultSet Database::executeQuery(const std::string& sql, const SqlArgs& args) {
    auto& c = *connection_;
    std::unique_lock lock(c.mutex);
    bool fromCache = false;
    sqlite3_stmt* stmt = c.acquire(sql, args, fromCache);
    if (!stmt) return ResultSet(*c.lastError);
    c.lastError.reset();
    return ResultSet(connection_, std::move(lock), stmt, fromCache);
}

bool Database::executeStatements(const std::string& sql) {
    auto& c = *connection_;
    std::lock_guard guard(c.mutex);
    if (!c.db) {
        c.setSqliteError();
        return false;
    }
    char* message = nullptr;
    int rc = sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        c.setError(rc, message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    c.lastError.reset();
    return true;
}

int64_t Database::lastInsertRowId() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->db ? sqlite3_last_insert_rowid(connection_->db) : 0;
}

int64_t Database::changes() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->db ? sqlite3_changes64(connection_->db) : 0;
}

bool Database::beginTransaction() {
    return executeUpdate("BEGIN IMMEDIATE", SqlArgs{});
}

bool Database::commit() {
    return executeUpdate("COMMIT", SqlArgs{});
}

bool Database::rollback() {
    return executeUpdate("ROLLBACK", SqlArgs{});
}

bool Database::inTransaction() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->db && sqlite3_get_autocommit(connection_->db) == 0;
}

std::unique_lock<std::recursive_mutex> Database::lock() const {
    return std::unique_lock(connection_->mutex);
}

std::optional<Error> Database::lastError() const {
    std::lock_guard guard(connection_->mutex);
    return connection_->lastError;
}

}  // namespace kit
