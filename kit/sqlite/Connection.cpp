#include "kit/sqlite/Connection.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace kit::sqlite_detail {

namespace {

// Statement texts are few (each built statement has a fixed shape); the cap only guards against
// a caller that builds unbounded variations.
constexpr size_t kMaxCachedStatements = 128;

// Past the blanks and comments at p (and the semicolons, when those count as blank too).
const char* skipTrivia(const char* p, bool semicolons) {
    while (*p) {
        if (std::isspace(static_cast<unsigned char>(*p)) || (semicolons && *p == ';')) {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p) p += 2;
        } else {
            break;
        }
    }
    return p;
}

// True when what follows the first statement is only blanks and comments. Anything else would
// be silently ignored by SQLite, so it is refused instead.
bool onlyTrivia(const char* tail) {
    return *skipTrivia(tail, true) == '\0';
}

// The statement's first keyword is word (in any case), after blanks and comments.
bool firstKeywordIs(const char* sql, std::string_view word) {
    const char* p = skipTrivia(sql, false);
    for (char w : word) {
        if (std::toupper(static_cast<unsigned char>(*p)) != w) return false;
        ++p;
    }
    return !std::isalnum(static_cast<unsigned char>(*p)) && *p != '_';
}

int bindOne(sqlite3_stmt* stmt, int index, const SqlValue& value) {
    return std::visit(
        [&](const auto& v) -> int {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) {
                return sqlite3_bind_null(stmt, index);
            } else if constexpr (std::is_same_v<V, int64_t>) {
                return sqlite3_bind_int64(stmt, index, v);
            } else if constexpr (std::is_same_v<V, double>) {
                return sqlite3_bind_double(stmt, index, v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT,
                                           SQLITE_UTF8);
            } else {
                // An empty blob is bound as a zero-length blob, not as NULL.
                return sqlite3_bind_blob64(stmt, index,
                                           v.empty() ? "" : static_cast<const void*>(v.data()),
                                           v.size(), SQLITE_TRANSIENT);
            }
        },
        value);
}

}  // namespace

Connection::~Connection() {
    close();
}

void Connection::close() {
    for (auto& [sql, cached] : cache) {
        // A statement still stepping in a live result set is finalized by that result set.
        if (!cached.inUse) sqlite3_finalize(cached.stmt);
    }
    cache.clear();
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    marksLogStart = false;
    logMayStart = true;
}

void Connection::setError(int code, const std::string& description) {
    failure = Error{kErrorDomain, code, description};
}

std::string systemErrorSuffix(sqlite3* db) {
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    return systemError != 0 ? std::string(" (") + std::strerror(systemError) + ")" : std::string();
}

void Connection::setSqliteError() {
    if (db) {
        const int code = sqlite3_extended_errcode(db);
        std::string description = sqlite3_errmsg(db);
        const int primary = code & 0xff;
        if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
            description += systemErrorSuffix(db);
        setError(code, description);
    } else {
        setError(SQLITE_MISUSE, "database is not open");
    }
}

sqlite3_stmt* Connection::acquire(const std::string& sql, const SqlArgs& args, bool& fromCache) {
    fromCache = false;
    if (!db) {
        setError(SQLITE_MISUSE, "database is not open");
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    auto it = cache.find(sql);
    if (it != cache.end() && !it->second.inUse) {
        stmt = it->second.stmt;
        it->second.inUse = true;
        fromCache = true;
    } else {
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size() + 1),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
        if (rc != SQLITE_OK) {
            setSqliteError();
            sqlite3_finalize(stmt);
            return nullptr;
        }
        if (!stmt) {
            setError(SQLITE_MISUSE, "no statement in the SQL text");
            return nullptr;
        }
        if (tail && !onlyTrivia(tail)) {
            sqlite3_finalize(stmt);
            setError(SQLITE_MISUSE, "more than one statement in the SQL text");
            return nullptr;
        }
        if (it == cache.end() && cache.size() < kMaxCachedStatements) {
            cache.emplace(sql, Cached{stmt, true});
            fromCache = true;
        }
    }

    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != static_cast<int>(args.size())) {
        release(stmt, fromCache);
        setError(SQLITE_RANGE, "the statement takes " + std::to_string(expected) +
                                   " arguments but " + std::to_string(args.size()) + " were given");
        return nullptr;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (bindOne(stmt, static_cast<int>(i + 1), args[i]) != SQLITE_OK) {
            setSqliteError();
            release(stmt, fromCache);
            return nullptr;
        }
    }
    beforeStep(stmt);
    return stmt;
}

void Connection::beforeStep(sqlite3_stmt* stmt) {
    if (!marksLogStart) return;
    const char* sql = sqlite3_sql(stmt);
    // A pragma may checkpoint the log (and a full checkpoint lets the next write start a new one).
    if (firstKeywordIs(sql, "PRAGMA")) {
        logMayStart = true;
        return;
    }
    const bool writes = !sqlite3_stmt_readonly(stmt) || firstKeywordIs(sql, "BEGIN");
    // Inside a transaction the mark could not be a commit of its own.
    if (writes && logMayStart && sqlite3_get_autocommit(db)) markLogStart();
}

void Connection::markLogStart() {
    auto single = [&](const char* sql) -> std::optional<std::string> {
        sqlite3_stmt* query = nullptr;
        std::optional<std::string> value;
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            if (auto text = sqlite3_column_text(query, 0))
                value = reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(query);
        return value;
    };
    // A file in rollback-journal mode starts no log.
    if (single("PRAGMA journal_mode") != "wal") return;
    const auto version = single("PRAGMA user_version");
    const auto synchronous = single("PRAGMA synchronous");
    if (!version || !synchronous) return;
    // The value stays as it is: what matters is that the first page is written, alone. Unsynced:
    // the write that follows syncs the log, the mark with it, and a mark lost to a power cut
    // takes with it only frames that were never made durable.
    if (sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    marking = true;
    const std::string rewrite = "PRAGMA user_version = " + *version;
    const bool marked = sqlite3_exec(db, rewrite.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    marking = false;
    // Restored whether or not the mark was written: a refused mark must not leave every later
    // commit of the session unsynced.
    const std::string restore = "PRAGMA synchronous = " + *synchronous;
    (void)sqlite3_exec(db, restore.c_str(), nullptr, nullptr, nullptr);
    if (marked) logMayStart = false;
}

void Connection::release(sqlite3_stmt* stmt, bool fromCache) {
    if (!stmt) return;
    if (fromCache && db) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (auto& entry : cache) {
            if (entry.second.stmt == stmt) {
                entry.second.inUse = false;
                return;
            }
        }
    }
    sqlite3_finalize(stmt);
}

}  // namespace kit::sqlite_detail
