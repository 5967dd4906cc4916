/*
 * Walks a query's rows one at a time on a statement the Connection acquired, holding the shared
 * Connection and its lock from construction until close, so no other thread uses the handle
 * meanwhile. next() steps; at the end of the rows or on a failure it closes, handing the statement
 * back through release and unlocking. Column getters answer only while positioned on a row,
 * otherwise giving null, 0 or nothing. A move carries the statement, lock and state across and
 * leaves the source empty.
 */
#include "kit/sqlite/ResultSet.h"

#include <sqlite3.h>

#include <utility>

#include "kit/sqlite/Connection.h"

namespace kit {

ResultSet::ResultSet(std::shared_ptr<sqlite_detail::Connection> connection,
                     std::unique_lock<std::recursive_mutex> lock, sqlite3_stmt* stmt,
                     bool fromCache)
    : connection_(std::move(connection)),
      lock_(std::move(lock)),
      stmt_(stmt),
      fromCache_(fromCache) {}

// Members start empty, so the close inside the assignment has nothing to release.
ResultSet::ResultSet(ResultSet&& other) noexcept {
    *this = std::move(other);
}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept {
    if (this != &other) {
        // Closing first hands back this object's own statement and lock before taking the other's.
        close();
        connection_ = std::move(other.connection_);
        lock_ = std::move(other.lock_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        fromCache_ = other.fromCache_;
        onRow_ = std::exchange(other.onRow_, false);
        error_ = std::move(other.error_);
    }
    return *this;
}

ResultSet::~ResultSet() {
    close();
}

void ResultSet::close() {
    onRow_ = false;
    if (stmt_) {
        connection_->release(stmt_, fromCache_);
        stmt_ = nullptr;
    }
    // A result set built from an error, or moved from, owns no lock.
    if (lock_.owns_lock()) lock_.unlock();
    connection_.reset();
}

bool ResultSet::next() {
    if (!stmt_) return false;
    // The lock is recursive, so the same thread may have closed the Database under this result
    // set; iteration then ends with SQLITE_MISUSE.
    if (!connection_->db) {
        error_ = Error{sqlite_detail::kErrorDomain, SQLITE_MISUSE, "database is not open"};
        close();
        return false;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        onRow_ = true;
        return true;
    }
    if (rc != SQLITE_DONE) {
        connection_->setSqliteError();
        error_ = connection_->failure;
    }
    close();
    return false;
}

bool ResultSet::valid(int index) const {
    // Getters need a current row: before the first next() and after the last, every index is
    // invalid.
    return onRow_ && stmt_ && index >= 0 && index < sqlite3_column_count(stmt_);
}

int ResultSet::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string ResultSet::columnName(int index) const {
    if (!stmt_ || index < 0 || index >= sqlite3_column_count(stmt_)) return {};
    const char* name = sqlite3_column_name(stmt_, index);
    return name ? name : "";
}

std::optional<int> ResultSet::columnIndex(const std::string& name) const {
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i) == name) return i;
    }
    return std::nullopt;
}

bool ResultSet::isNullColumnIndex(int index) const {
    // An invalid index counts as NULL.
    return !valid(index) || sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

SqlValue ResultSet::valueForColumnIndex(int index) const {
    if (!valid(index)) return nullptr;
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(stmt_, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, index);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
            // The length comes from column_bytes, asked after column_text, so text with embedded
            // NUL bytes is kept whole.
            return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
            // A zero-length blob gives an empty Blob.
            return Blob(bytes, bytes + sqlite3_column_bytes(stmt_, index));
        }
        default:
            return nullptr;
    }
}

int64_t ResultSet::int64ForColumnIndex(int index) const {
    return valid(index) ? sqlite3_column_int64(stmt_, index) : 0;
}

double ResultSet::doubleForColumnIndex(int index) const {
    return valid(index) ? sqlite3_column_double(stmt_, index) : 0.0;
}

std::optional<std::string> ResultSet::stringForColumnIndex(int index) const {
    if (isNullColumnIndex(index)) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    // A null text pointer for an empty value becomes an empty string.
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
}

ResultSet::Row ResultSet::resultDictionary() const {
    Row row;
    // NULL columns are left out, and a repeated column name keeps its last value: "SELECT 1 AS a,
    // 2 AS a" gives {a: 2}.
    if (!onRow_) return row;
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        if (sqlite3_column_type(stmt_, i) == SQLITE_NULL) continue;
        row.insert_or_assign(columnName(i), valueForColumnIndex(i));
    }
    return row;
}

}  // namespace kit
