#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/sqlite/SqlValue.h"

struct sqlite3_stmt;

namespace kit {
namespace sqlite_detail {
struct Connection;
}

// The rows of one query, stepped one at a time with next(). While it has rows left it holds the
// database's lock, so other threads wait; it lets go when next() runs out, on close(), or when
// it is destroyed. A query that failed gives a result set with no rows and error() set.
class ResultSet {
public:
    using Row = std::map<std::string, SqlValue>;

    ResultSet() = default;
    ResultSet(ResultSet&& other) noexcept;
    ResultSet& operator=(ResultSet&& other) noexcept;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;
    ~ResultSet();

    // Moves to the next row; false at the end or when stepping failed (then error() is set).
    bool next();
    void close();

    const std::optional<Error>& error() const { return error_; }

    // Columns of the current row.
    int columnCount() const;
    std::string columnName(int index) const;
    std::optional<int> columnIndex(const std::string& name) const;
    bool isNullColumnIndex(int index) const;
    SqlValue valueForColumnIndex(int index) const;
    int64_t int64ForColumnIndex(int index) const;  // 0 for NULL, text read as a number
    double doubleForColumnIndex(int index) const;
    std::optional<std::string> stringForColumnIndex(int index) const;  // nullopt for NULL

    // The current row as column name -> value; columns holding NULL are left out.
    Row resultDictionary() const;

private:
    friend class Database;
    ResultSet(std::shared_ptr<sqlite_detail::Connection> connection,
              std::unique_lock<std::recursive_mutex> lock, sqlite3_stmt* stmt, bool fromCache);
    explicit ResultSet(Error error) : error_(std::move(error)) {}

    bool valid(int index) const;

    std::shared_ptr<sqlite_detail::Connection> connection_;
    std::unique_lock<std::recursive_mutex> lock_;
    sqlite3_stmt* stmt_ = nullptr;
    bool fromCache_ = false;
    bool onRow_ = false;
    std::optional<Error> error_;
};

}  // namespace kit
