#include "storage/IWDB.h"

#include <algorithm>
#include <cctype>

#include "kit/base/Paths.h"
#include "kit/base/SecureStore.h"

using nlohmann::json;

namespace {

// A name may enter SQL text only when it is non-empty, does not start with a digit and holds only
// ASCII letters, digits and underscores: "a1_b" passes, while "1a" and "a-b" fail.
bool isIdentifier(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// Throws rather than returning false, so a bad name inside a builder abandons the whole statement.
const std::string& checkedColumn(const std::string& name) {
    if (!isIdentifier(name)) throw IWDBException("不支持的字段名！");
    return name;
}

std::string upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Compares without regard to case and returns the uppercased form, so "like" becomes "LIKE"; any
// other text throws.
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

// SQLite binds signed 64-bit integers, so larger values saturate: 2^63 becomes 2^63-1.
int64_t clampToInt64(uint64_t v) {
    constexpr auto max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(std::min(v, max));
}

// The SecureStore context is "table.column", for example "users.token", so a value unseals only
// under the same table and column it was sealed with.
std::string sealContext(const std::string& table, std::string_view column) {
    return table + "." + std::string(column);
}

}  // namespace

// Opens nothing: it records the path documents/name.type and keeps the cause in unusable_.
IWDB::IWDB(Unopened, const std::string& name, const std::string& type, const std::string& cause)
    : db_(kit::Paths::documents() / (name + "." + type)) {
    unusable_ = "the local database " + db_.path().string() + " cannot be used: " + cause;
}

// ---- Statements on dictionaries and tables ----------------------------------------------

bool IWDB::insertDic(const json& dic, const std::string& table) {
    // Before any text is built, every key must be a known column of the table; an empty or
    // non-object dictionary fails without touching the database.
    if (!dic.is_object() || dic.empty() || !knownColumns(dic, table)) return false;
    std::string columns;
    json values = json::array();
    // Names and values come from one pass, so the nth column pairs with the nth argument:
    // {"a":1,"b":"x"} gives "INSERT INTO t (a,b) VALUES ( ? , ? )" with arguments [1,"x"].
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
    // Returns kFailedId when insertDic refuses the dictionary or the statement fails.
    if (!insertDic(dic, table)) return kFailedId;
    return db_.lastInsertRowId();
}

bool IWDB::delByPrimaryKeyWithPrimaryKeyName(const json& key, const std::string& keyName,
                                             const std::string& table) {
    // An unknown table yields an empty column set, so the check fails too; a key that is null, an
    // array or an object throws from argument().
    if (!columnsOf(table).contains(keyName)) return false;
    return db_
        .executeUpdate("DELETE FROM " + table + " WHERE " + keyName + " = ?",
                       kit::SqlArgs{argument(key)})
        .ok();
}

bool IWDB::cleanByTable(const std::string& table) {
    // An empty set means the name is not an identifier or the table has no columns, and nothing is
    // deleted.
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
    // Without fields, every key must be a column or the whole update is refused. With fields, only
    // the named keys present in dic are set, and the other keys are ignored.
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
    // With nothing to set, no malformed "UPDATE t SET" is issued.
    if (sets.empty()) return false;
    IWDBClause sql{"UPDATE " + table + " SET ", {}};
    sql.append(sets);
    sql.text += " ";
    // where is appended as it is. An empty clause, such as the one buildWhere gives for null,
    // leaves no WHERE, and the update touches every row.
    sql.append(where);
    return db_.executeUpdate(sql.text, sql.args).ok();
}

bool IWDB::executeUpdate(const std::string& sql, const kit::SqlArgs& args) {
    return db_.executeUpdate(sql, args).ok();
}

// ---- Builders ----------------------------------------------------------------------------

kit::SqlValue IWDB::argument(const json& value) {
    // Maps JSON scalars to SQLite values, with booleans becoming 1 or 0. Unsigned values above
    // INT64_MAX, null, arrays, objects and binary all reach the throw.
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
    // The spaces around "?" keep the placeholder apart from neighbouring text when clauses are
    // joined.
    return IWDBClause{" ? ", {argument(value)}};
}

// The column is checked as an identifier, not against the table. ("age",3) gives "age =  ? " with
// arguments [3].
IWDBClause IWDB::buildKV(const std::string& column, const json& value) {
    IWDBClause kv{checkedColumn(column) + " = ", {}};
    return kv.append(buildEscape(value));
}

// Input that is not an array throws; an empty array yields empty text with no arguments.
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

// Each key becomes one condition, and the conditions are joined by AND. An array gives IN, an
// object gives its first key as the operator, and anything else gives =.
// {"age":{">":18},"id":[1,2]} yields age > ? AND id IN (?,?) with arguments [18,1,2], keys in
// sorted order.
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
            // Only the first entry counts. Object keys are sorted, so {">":1,"<":5} is used as "<
            // 5" and the rest is ignored.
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
    // An empty object gives no WHERE at all, the same as null.
    if (joined.empty()) return {};
    IWDBClause clause{" WHERE ", {}};
    return clause.append(joined);
}

// IWDBRange::all() adds no clause. Location 20 and length 10 give "LIMIT ? OFFSET ?" with
// arguments [10,20].
IWDBClause IWDB::buildLimit(IWDBRange range) {
    if (range == IWDBRange::all()) return {};
    // No upper bound (every bit of the length set) is -1 to SQLite.
    const int64_t length =
        range.length == std::numeric_limits<uint64_t>::max() ? -1 : clampToInt64(range.length);
    return IWDBClause{"LIMIT ? OFFSET ?", {length, clampToInt64(range.location)}};
}

std::string IWDB::buildSort(const std::optional<IWDBSort>& sort) {
    // Both parts are checked and the direction is uppercased: ("name","desc") gives " ORDER BY
    // name DESC ".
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
    // Unknown tables get a reference to this shared empty set. Cached sets stay valid after later
    // inserts because std::map nodes never move.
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
    // Only a non-empty object consults the table. For an unknown table the set is empty, so any
    // key fails.
    const auto& columns = columnsOf(table);
    for (const auto& [key, value] : dic.items()) {
        if (!columns.contains(key)) return false;
    }
    return true;
}

bool IWDB::knownColumns(const IWDBSort& sort, const std::string& table) {
    // An empty sort passes without reading the table.
    const auto& columns = columnsOf(table);
    return std::all_of(sort.begin(), sort.end(),
                       [&](const auto& entry) { return columns.contains(entry.first); });
}

// A missing column counts as success. A value that is not a string is sealed as its JSON text, so
// 42 comes back from unseal as the string "42".
bool IWDB::seal(json& dic, std::string_view column, const std::string& table) {
    auto it = dic.find(std::string(column));
    if (it == dic.end()) return true;
    const std::string plain = it->is_string() ? it->get<std::string>() : it->dump();
    auto sealedText = kit::SecureStore::shared().encrypt(plain, sealContext(table, column));
    if (!sealedText) return false;  // never store the secret in clear instead
    *it = *sealedText;
    return true;
}

// When the value is not a string or fails to decrypt, the column is erased rather than left
// sealed.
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

// NULL columns are left out of the dictionary. Blobs become JSON binary, and other values are
// moved in unchanged.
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
