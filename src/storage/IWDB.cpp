#include "storage/IWDB.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/base/Paths.h"
#include "kit/base/SecureStore.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Copies the bundle's database to the working path, owner read/write only. Written under a
// temporary name first so an interrupted copy never passes for a working copy.
void copyOwnerOnly(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return;
    const fs::path temp = to.string() + ".copying";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              ::fsync(fd) == 0;
    ::close(fd);
    if (ok) ok = ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
}

bool isIdentifier(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

const std::string& checkedColumn(const std::string& name) {
    if (!isIdentifier(name)) throw IWDBException("不支持的字段名！");
    return name;
}

std::string upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string checkedOperator(const std::string& op) {
    static const char* const allowed[] = {"=", "<>", "<", "<=", ">", ">=", "LIKE"};
    const std::string normal = upper(op);
    for (const char* a : allowed) {
        if (normal == a) return normal;
    }
    throw IWDBException("不支持的条件运算符！");
}

std::string checkedDirection(const std::string& direction) {
    const std::string normal = upper(direction);
    if (normal != "ASC" && normal != "DESC") throw IWDBException("不支持的排序方式！");
    return normal;
}

int64_t clampToInt64(uint64_t v) {
    constexpr auto max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(std::min(v, max));
}

std::string sealContext(const std::string& table, std::string_view column) {
    return table + "." + std::string(column);
}

}  // namespace

IWDB::IWDB(const std::string& name, const std::string& type)
    : db_(kit::Paths::documents() / (name + "." + type)) {
    const fs::path packaged = kit::Paths::bundle() / (name + "." + type);
    std::error_code ec;
    if (!fs::exists(db_.path(), ec)) copyOwnerOnly(packaged, db_.path());
    // Only the copy may create the working file: an empty database left behind by a failed
    // copy would stop every later launch from copying.
    if (!openAndCheck() && !busy_ && fs::exists(db_.path(), ec)) {
        // A file that does not open as a database, or fails the quick check, would fail every
        // statement of every later launch. It is kept beside the fresh copy under a dated name
        // (someone may want what is left in it), never deleted.
        db_.close();
        if (auto aside = moveAside(db_.path())) {
            movedAside_ = *aside;
            copyOwnerOnly(packaged, db_.path());
            if (!openAndCheck()) db_.close();
        }
    }
    if (!db_.isOpen()) return;
    // The write-ahead log costs one sync per commit instead of several; full syncing keeps
    // a commit (a clip's row, its object key, a saved token) through a power cut as well,
    // where normal syncing would keep it only through a crash of the app.
    // Settings a file may refuse (a read-only copy): the statements work without them.
    (void)db_.executeUpdate("PRAGMA journal_mode=WAL");
    (void)db_.executeUpdate("PRAGMA synchronous=FULL");
    // Every launch opens the file and most write soon (a token, a clip): a log made anew
    // each time would cost its creation and a sync of the folder on the launch's road.
    (void)db_.setKeepsWriteAheadLog(true);
    // A kept log still holds the last session's pages, and the next open reads and checks
    // every one of them before its first statement. With a size limit set, the close that
    // checkpoints it also empties it, so the launch's first read finds nothing to recover.
    (void)db_.executeUpdate("PRAGMA journal_size_limit=1048576");
}

namespace {

bool isBusy(const kit::Error& error) {
    const int primary = static_cast<int>(error.code & 0xff);
    return primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */;
}

// The tables of an open database; nullopt when it cannot be read.
std::optional<std::set<std::string>> tableNames(kit::Database& db) {
    auto rs = db.executeQuery("SELECT name FROM sqlite_master WHERE type = 'table'");
    std::set<std::string> names;
    while (rs.next())
        if (auto name = rs.stringForColumnIndex(0)) names.insert(*name);
    if (rs.error()) return std::nullopt;
    return names;
}

}  // namespace

bool IWDB::openAndCheck() {
    if (!db_.openExisting()) return false;
    // The quick check reads every page once without checking indexes against their tables:
    // enough to tell a truncated or overwritten file, and cheap for a file this small.
    auto rs = db_.executeQuery("PRAGMA quick_check");
    const bool whole = rs.next() && rs.stringForColumnIndex(0) == "ok" && !rs.next();
    // A file another process holds locked is busy, not damaged: it stays where it is.
    if (const auto& error = rs.error(); error && isBusy(*error)) {
        busy_ = true;
        return false;
    }
    const bool failed = rs.error().has_value();
    rs.close();
    if (!whole || failed) return false;
    // A file cut to nothing is a valid empty database to SQLite, yet it holds no table at all.
    // (A copy of another shape is still opened as it is: it is not damaged, only different.)
    const auto have = tableNames(db_);
    return have && !have->empty();
}

std::optional<fs::path> IWDB::moveAside(const fs::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path aside = path.string() + ".damaged-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n)
        aside = path.string() + ".damaged-" + stamp + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
    // The log and its index belong to the damaged file: left in place they would be read as
    // the fresh copy's.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path part = path.string() + suffix;
        if (fs::exists(part, ec)) (void)::rename(part.c_str(), (aside.string() + suffix).c_str());
    }
    return aside;
}

// ---- Statements on dictionaries and tables ----------------------------------------------

bool IWDB::insertDic(const json& dic, const std::string& table) {
    if (!dic.is_object() || dic.empty() || !knownColumns(dic, table)) return false;
    std::string columns;
    json values = json::array();
    for (const auto& [key, value] : dic.items()) {
        if (!columns.empty()) columns += ",";
        columns += key;
        values.push_back(value);
    }
    IWDBClause sql{"INSERT INTO " + table + " (" + columns + ") VALUES (", {}};
    sql.append(buildImplode(values));
    sql.text += ")";
    return db_.executeUpdate(sql.text, sql.args).ok();
}

int64_t IWDB::insertDicWithAutoID(const json& dic, const std::string& table) {
    // The row number must be this insert's, not another thread's in between.
    auto hold = db_.lock();
    if (!insertDic(dic, table)) return kFailedId;
    return db_.lastInsertRowId();
}

bool IWDB::delByPrimaryKeyWithPrimaryKeyName(const json& key, const std::string& keyName,
                                             const std::string& table) {
    if (!columnsOf(table).contains(keyName)) return false;
    return db_
        .executeUpdate("DELETE FROM " + table + " WHERE " + keyName + " = ?",
                       kit::SqlArgs{argument(key)})
        .ok();
}

bool IWDB::cleanByTable(const std::string& table) {
    if (columnsOf(table).empty()) return false;
    return db_.executeUpdate("DELETE FROM " + table, kit::SqlArgs{}).ok();
}

bool IWDB::updateDic(const json& dic, const IWDBClause& where, const std::string& table,
                     const IWDBFields& fields) {
    if (!dic.is_object()) return false;
    const auto& columns = columnsOf(table);
    IWDBClause sets;
    auto add = [&](const std::string& column, const json& value) {
        if (!sets.empty()) sets.text += ",";
        sets.append(buildKV(column, value));
    };
    if (fields.empty()) {
        for (const auto& [key, value] : dic.items()) {
            if (!columns.contains(key)) return false;
            add(key, value);
        }
    } else {
        for (const auto& column : fields) {
            auto it = dic.find(column);
            if (it == dic.end()) continue;  // named but without a value: left as it is
            if (!columns.contains(column)) return false;
            add(column, *it);
        }
    }
    if (sets.empty()) return false;
    IWDBClause sql{"UPDATE " + table + " SET ", {}};
    sql.append(sets);
    sql.text += " ";
    sql.append(where);
    return db_.executeUpdate(sql.text, sql.args).ok();
}

bool IWDB::executeUpdate(const std::string& sql, const kit::SqlArgs& args) {
    return db_.executeUpdate(sql, args).ok();
}

// ---- Builders ----------------------------------------------------------------------------

kit::SqlValue IWDB::argument(const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            return value.get<std::string>();
        case json::value_t::number_integer:
            return value.get<int64_t>();
        case json::value_t::number_unsigned: {
            auto v = value.get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) break;
            return static_cast<int64_t>(v);
        }
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::boolean:
            return int64_t{value.get<bool>() ? 1 : 0};
        default:
            break;
    }
    throw IWDBException("不支持的值类型！");
}

IWDBClause IWDB::buildEscape(const json& value) {
    return IWDBClause{" ? ", {argument(value)}};
}

IWDBClause IWDB::buildKV(const std::string& column, const json& value) {
    IWDBClause kv{checkedColumn(column) + " = ", {}};
    return kv.append(buildEscape(value));
}

IWDBClause IWDB::buildImplode(const json& list) {
    if (!list.is_array()) throw IWDBException("不支持的值类型！");
    IWDBClause out;
    bool first = true;
    for (const auto& element : list) {
        if (!first) out.text += ",";
        first = false;
        out.append(buildEscape(element));
    }
    return out;
}

IWDBClause IWDB::buildIn(const json& list) {
    IWDBClause in{" (", {}};
    in.append(buildImplode(list));
    in.text += ") ";
    return in;
}

IWDBClause IWDB::buildWhere(const json& wheres) {
    if (wheres.is_null()) return {};
    if (!wheres.is_object()) throw IWDBException("不支持的值类型！");
    IWDBClause joined;
    for (const auto& [key, value] : wheres.items()) {
        IWDBClause condition{" " + checkedColumn(key) + " ", {}};
        if (value.is_array()) {
            condition.text += "IN ";
            condition.append(buildIn(value));
        } else if (value.is_object()) {
            if (value.empty()) throw IWDBException("不支持的条件运算符！");
            auto first = value.begin();
            condition.text += checkedOperator(first.key()) + " ";
            condition.append(buildEscape(first.value()));
        } else {
            condition.text += "= ";
            condition.append(buildEscape(value));
        }
        condition.text += " ";
        if (!joined.empty()) joined.text += " AND ";
        joined.append(condition);
    }
    if (joined.empty()) return {};
    IWDBClause clause{" WHERE ", {}};
    return clause.append(joined);
}

IWDBClause IWDB::buildLimit(IWDBRange range) {
    if (range == IWDBRange::all()) return {};
    // No upper bound (every bit of the length set) is -1 to SQLite.
    const int64_t length =
        range.length == std::numeric_limits<uint64_t>::max() ? -1 : clampToInt64(range.length);
    return IWDBClause{"LIMIT ? OFFSET ?", {length, clampToInt64(range.location)}};
}

std::string IWDB::buildSort(const std::optional<IWDBSort>& sort) {
    if (!sort || sort->empty()) return {};
    std::string text = " ORDER BY ";
    bool first = true;
    for (const auto& [column, direction] : *sort) {
        if (!first) text += ",";
        first = false;
        text += " " + checkedColumn(column) + " " + checkedDirection(direction) + " ";
    }
    return text;
}

// ---- Columns, sealing, rows --------------------------------------------------------------

const std::set<std::string, std::less<>>& IWDB::columnsOf(const std::string& table) {
    static const std::set<std::string, std::less<>> none;
    // The connection's lock also guards the cache: statements may already hold it when they ask,
    // so a second lock here could be taken in the opposite order by another thread.
    auto hold = db_.lock();
    if (auto it = columns_.find(table); it != columns_.end()) return it->second;
    if (!isIdentifier(table)) return none;
    std::set<std::string, std::less<>> names;
    auto rs = db_.executeQuery("SELECT name FROM pragma_table_info(?)", table);
    while (rs.next()) {
        if (auto name = rs.stringForColumnIndex(0)) names.insert(*name);
    }
    if (names.empty()) return none;  // not cached: the table may yet appear
    return columns_.emplace(table, std::move(names)).first->second;
}

bool IWDB::knownColumns(const json& dic, const std::string& table) {
    if (!dic.is_object()) return true;  // null: no condition; other kinds fail in the builder
    if (dic.empty()) return true;
    const auto& columns = columnsOf(table);
    for (const auto& [key, value] : dic.items()) {
        if (!columns.contains(key)) return false;
    }
    return true;
}

bool IWDB::knownColumns(const IWDBSort& sort, const std::string& table) {
    const auto& columns = columnsOf(table);
    return std::all_of(sort.begin(), sort.end(),
                       [&](const auto& entry) { return columns.contains(entry.first); });
}

bool IWDB::seal(json& dic, std::string_view column, const std::string& table) {
    auto it = dic.find(std::string(column));
    if (it == dic.end()) return true;
    const std::string plain = it->is_string() ? it->get<std::string>() : it->dump();
    auto sealedText = kit::SecureStore::shared().encrypt(plain, sealContext(table, column));
    if (!sealedText) return false;  // never store the secret in clear instead
    *it = *sealedText;
    return true;
}

void IWDB::unseal(json& dic, std::string_view column, const std::string& table) {
    auto it = dic.find(std::string(column));
    if (it == dic.end()) return;
    std::optional<std::string> plain;
    if (it->is_string()) {
        plain =
            kit::SecureStore::shared().decrypt(it->get<std::string>(), sealContext(table, column));
    }
    if (plain) {
        *it = *plain;
    } else {
        dic.erase(it);
    }
}

json IWDB::rowDictionary(const kit::ResultSet& rs) {
    json dic = json::object();
    for (auto& [name, value] : rs.resultDictionary()) {
        const auto& column = name;  // clang does not let a lambda take a structured binding
        std::visit(
            [&](auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, kit::Blob>) {
                    dic[column] = json::binary(std::move(v));
                } else if constexpr (!std::is_same_v<V, std::nullptr_t>) {
                    dic[column] = std::move(v);
                }
            },
            value);
    }
    return dic;
}
