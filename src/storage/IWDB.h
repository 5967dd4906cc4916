#pragma once
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/sqlite/Database.h"
#include "storage/IWBaseDBModel.h"
#include "storage/IWDBClause.h"
#include "storage/IWDBException.h"
#include "storage/IWDBMovedAside.h"
#include "storage/IWDBRange.h"

// Column name -> direction ("ASC" or "DESC"), applied in the order given.
using IWDBSort = std::vector<std::pair<std::string, std::string>>;
// Column names to write; empty means every column of the dictionary.
using IWDBFields = std::vector<std::string>;

// Statements over the app's one SQLite connection: row models and dictionaries in, SQL with
// bound arguments out, result rows back into row models.
//
// Dictionaries are JSON objects keyed by column name (what the mapper makes of a row model);
// their values are text or numbers. Values always travel as bound arguments. Column names come
// from the row models' declarations or from dictionary keys, and a key that is not a column of
// the table makes the statement fail (false / nullopt / empty) without reaching SQLite.
class IWDB {
public:
    static constexpr int64_t kFailedId = std::numeric_limits<int64_t>::min();
    // The app's mark in the header of its database files ("JVST"), beside the tables and
    // columns its row models need.
    static constexpr int32_t kApplicationId = 0x4A565354;

    // Opens Documents/"<name>.<type>", first putting a copy of the bundle's file of that name
    // there when there is none (owner read/write only, prepared under a name of its own and
    // renamed into place once stamped, in write-ahead-log mode and synced). Before anything can
    // write to it or fold a log into it, the file is read as it stands, with the logs beside the
    // file the path leads to (symbolic links resolved), where SQLite reads them:
    // - A file that SQLite finds corrupt or not a database, that fails its quick check or holds
    //   no table is moved aside as damaged; one that is a database but not the app's (another
    //   application id, the app's mark without the row models' tables and columns, or no mark
    //   and not exactly those tables and columns) as foreign. A fresh copy, made before anything
    //   is moved, takes its place.
    // - When the app's file reads whole on its own but its write-ahead log was not begun from
    //   it or is one SQLite refuses to read, or a rollback journal that SQLite would play back
    //   lies beside it, those logs are moved aside and the file kept.
    // - A file with exactly those tables and columns and no mark (an earlier build's) is kept
    //   and given the mark.
    // - A file that cannot be read or written as it stands (permissions, a read-only file, a full
    //   disk, an I/O error, a lock another program holds) is no damage: nothing is moved, the
    //   connection stays closed and unusable() says why.
    // No move replaces anything (IWDBFiles). Each copy also carries a number of its own (its user
    // version), so that a log of another copy is not taken for its own. What was moved aside is
    // told by movedAside().
    IWDB(const std::string& name, const std::string& type);
    // The same file, never opened nor even read: every statement fails and unusable() gives the
    // cause. What the app holds when another process works on its home (IWDBService).
    struct Unopened {};
    IWDB(Unopened, const std::string& name, const std::string& type, const std::string& cause);

    const std::optional<IWDBMovedAside>& movedAside() const { return movedAside_; }
    // Why the file at the working path cannot be used, naming it and the cause; every statement
    // then fails. nullopt when it is open.
    const std::optional<std::string>& unusable() const { return unusable_; }

    kit::Database& database() { return db_; }

    // -- Statements on dictionaries and tables ---------------------------------------------
    bool insertDic(const nlohmann::json& dic, const std::string& table);
    // The new row's number, or kFailedId.
    int64_t insertDicWithAutoID(const nlohmann::json& dic, const std::string& table);
    bool delByPrimaryKeyWithPrimaryKeyName(const nlohmann::json& key, const std::string& keyName,
                                           const std::string& table);
    bool cleanByTable(const std::string& table);
    bool updateDic(const nlohmann::json& dic, const IWDBClause& where, const std::string& table,
                   const IWDBFields& fields = {});
    bool executeUpdate(const std::string& sql, const kit::SqlArgs& args = {});

    // -- Statements on row models ----------------------------------------------------------
    template <IWDBRowModel T>
    bool insertModel(const T& model) {
        auto dic = sealed<T>(model.toJson());
        return dic && insertDic(*dic, IWBaseDBModel::getTableName<T>());
    }

    // Inserts without the auto-increment column and answers the number the table gave the row.
    template <IWDBRowModel T>
    int64_t insertModelWithAutoId(const T& model) {
        auto dic = sealed<T>(model.toJson());
        if (!dic) return kFailedId;
        if (auto autoColumn = IWBaseDBModel::getAutoIncrement<T>()) dic->erase(*autoColumn);
        return insertDicWithAutoID(*dic, IWBaseDBModel::getTableName<T>());
    }

    // Row models only (IWDBRowModel): any other type is refused when the call is compiled.
    template <IWDBRowModel T>
    bool delByPrimaryKeyModel(const nlohmann::json& key) {
        auto keyName = IWBaseDBModel::getPrimaryKeyName<T>();
        return keyName &&
               delByPrimaryKeyWithPrimaryKeyName(key, *keyName, IWBaseDBModel::getTableName<T>());
    }

    template <IWDBRowModel T>
    bool clean() {
        return cleanByTable(IWBaseDBModel::getTableName<T>());
    }

    // Writes the chosen columns of the model into the row with that key. The key column itself
    // is never written: a row keeps its identity.
    template <IWDBRowModel T>
    bool updateModelByPrimaryKey(const T& model, const nlohmann::json& key,
                                 const IWDBFields& fields = {}) {
        auto keyName = IWBaseDBModel::getPrimaryKeyName<T>();
        if (!keyName) return false;
        auto dic = sealed<T>(model.toJson());
        if (!dic) return false;
        dic->erase(*keyName);
        if (fields.empty() && dic->empty()) return false;
        nlohmann::json wheres = {{*keyName, key}};
        const auto& table = IWBaseDBModel::getTableName<T>();
        if (!knownColumns(wheres, table)) return false;
        return updateDic(*dic, buildWhere(wheres), table, fields);
    }

    template <IWDBRowModel T>
    bool updateModelByWheres(const T& model, const nlohmann::json& wheres,
                             const IWDBFields& fields = {}) {
        if (!knownColumns(wheres, IWBaseDBModel::getTableName<T>())) return false;
        return updateModelByWhere(model, buildWhere(wheres), fields);
    }

    template <IWDBRowModel T>
    bool updateModelByWhere(const T& model, const IWDBClause& where,
                            const IWDBFields& fields = {}) {
        auto dic = sealed<T>(model.toJson());
        return dic && updateDic(*dic, where, IWBaseDBModel::getTableName<T>(), fields);
    }

    template <IWDBRowModel T>
    std::optional<T> getOnePrimaryKey(const nlohmann::json& key) {
        auto keyName = IWBaseDBModel::getPrimaryKeyName<T>();
        if (!keyName) return std::nullopt;
        return getOneWheres<T>(nlohmann::json{{*keyName, key}});
    }

    // wheres: a condition dictionary for buildWhere, or null for none.
    template <IWDBRowModel T>
    std::optional<T> getOneWheres(const nlohmann::json& wheres) {
        const auto& table = IWBaseDBModel::getTableName<T>();
        if (!knownColumns(wheres, table)) return std::nullopt;
        IWDBClause sql{"SELECT * FROM " + table + " ", {}};
        sql.append(buildWhere(wheres));
        sql.text += " LIMIT 1";
        return getOneSql<T>(sql);
    }

    // The statement's first row as a model; nullopt when there is none or it does not map.
    template <IWDBRowModel T>
    std::optional<T> getOneSql(const IWDBClause& sql) {
        auto rs = db_.executeQuery(sql.text, sql.args);
        if (!rs.next()) return std::nullopt;
        return mapRow<T>(rs);
    }

    template <IWDBRowModel T>
    std::vector<T> getAllWheres(const nlohmann::json& wheres, IWDBRange limit = IWDBRange::all(),
                                const std::optional<IWDBSort>& sort = std::nullopt) {
        if (!knownColumns(wheres, IWBaseDBModel::getTableName<T>())) return {};
        return getAllWhere<T>(buildWhere(wheres), limit, sort);
    }

    template <IWDBRowModel T>
    std::vector<T> getAllWhere(const IWDBClause& where, IWDBRange limit = IWDBRange::all(),
                               const std::optional<IWDBSort>& sort = std::nullopt) {
        const auto& table = IWBaseDBModel::getTableName<T>();
        if (sort && !knownColumns(*sort, table)) return {};
        IWDBClause sql{"SELECT * FROM " + table + " ", {}};
        sql.append(where);
        sql.text += " ";
        sql.text += buildSort(sort);
        sql.text += " ";
        sql.append(buildLimit(limit));
        return getAllSql<T>(sql);
    }

    // Every row that maps, in query order; rows that do not map are skipped.
    template <IWDBRowModel T>
    std::vector<T> getAllSql(const IWDBClause& sql) {
        std::vector<T> models;
        auto rs = db_.executeQuery(sql.text, sql.args);
        while (rs.next()) {
            if (auto model = mapRow<T>(rs)) models.push_back(std::move(*model));
        }
        return models;
    }

    template <IWDBRowModel T>
    std::vector<T> getAll() {
        return getAllSql<T>(IWDBClause{"SELECT * FROM " + IWBaseDBModel::getTableName<T>(), {}});
    }

    // -- Builders: SQL text with '?' for each value, and the values in order ---------------
    // A value is text or a number (true/false count as 1/0); anything else throws
    // IWDBException "不支持的值类型！". Column names must be plain identifiers, directions ASC or
    // DESC, and operators one of = <> < <= > >= LIKE; otherwise IWDBException as well.
    static IWDBClause buildKV(const std::string& column, const nlohmann::json& value);
    static IWDBClause buildEscape(const nlohmann::json& value);
    // {column: value} -> column = value; {column: [a, b]} -> column IN (a, b);
    // {column: {op: value}} -> column op value; conditions joined by AND. null or {} -> empty.
    static IWDBClause buildWhere(const nlohmann::json& wheres);
    static IWDBClause buildLimit(IWDBRange range);
    static IWDBClause buildImplode(const nlohmann::json& list);
    static IWDBClause buildIn(const nlohmann::json& list);
    static std::string buildSort(const std::optional<IWDBSort>& sort);

    // A value as a statement argument (the rules of buildEscape).
    static kit::SqlValue argument(const nlohmann::json& value);

    // The table's columns, read from the database once; empty for a table that is not there.
    const std::set<std::string, std::less<>>& columnsOf(const std::string& table);

private:
    bool knownColumns(const nlohmann::json& dic, const std::string& table);
    bool knownColumns(const IWDBSort& sort, const std::string& table);

    // Columns a row model keeps sealed at rest (declared as sealedColumns()).
    template <class T>
    static std::span<const std::string_view> sealedColumnsOf() {
        if constexpr (requires { T::sealedColumns(); }) {
            return T::sealedColumns();
        } else {
            return {};
        }
    }
    template <class T>
    std::optional<nlohmann::json> sealed(nlohmann::json dic) {
        for (auto column : sealedColumnsOf<T>()) {
            if (!seal(dic, column, IWBaseDBModel::getTableName<T>())) return std::nullopt;
        }
        return dic;
    }
    static bool seal(nlohmann::json& dic, std::string_view column, const std::string& table);
    static void unseal(nlohmann::json& dic, std::string_view column, const std::string& table);

    static nlohmann::json rowDictionary(const kit::ResultSet& rs);

    template <class T>
    std::optional<T> mapRow(const kit::ResultSet& rs) {
        auto dic = rowDictionary(rs);
        for (auto column : sealedColumnsOf<T>()) {
            unseal(dic, column, IWBaseDBModel::getTableName<T>());
        }
        auto model = T::fromJson(dic);
        if (!model) return std::nullopt;
        return std::move(*model);
    }

    // What reading the file before opening it found.
    struct Inspection {
        enum class Verdict { Ours, Damaged, Foreign, Unusable, LogNotOwn };
        Verdict verdict = Verdict::Damaged;
        bool marked = false;                  // carries kApplicationId
        int64_t identity = 0;                 // the copy's own number; 0 before it has one
        std::string cause;                    // Unusable: what stopped the reading
        std::vector<std::string> logsNotOwn;  // LogNotOwn: the suffixes of the logs to move
    };
    // The launch's check of what lies at the working path, then the opening of the connection.
    void openChecked(const std::filesystem::path& packaged);
    // Prepares a fresh copy of packaged and puts it at path.
    static kit::Result<void> putFreshCopy(const std::filesystem::path& packaged,
                                          const std::filesystem::path& path);
    // Reads the file whose real path is real with the logs beside it; an Ours answer leaves the
    // app's connection open on it.
    Inspection examine(const std::filesystem::path& real);
    // Reads the file on a read-only connection of its own.
    Inspection inspect(kit::Database::ReadView view) const;
    // Reads the file on an open connection.
    static Inspection inspect(kit::Database& reader);
    // What an SQLite error met while reading says of the file.
    static Inspection fromError(const kit::Error& error);
    // Why the open file cannot be written, when it cannot.
    std::optional<std::string> readOnlyReason() const;
    // Closes the connection and keeps why the file cannot be used.
    void refuse(const std::string& cause);
    // Gives the open file the app's mark and a number of its own where it lacks them, and folds
    // that into the file itself, so that the logs the app begins start from it.
    kit::Result<void> stamp(const Inspection& found);

    kit::Database db_;
    std::optional<IWDBMovedAside> movedAside_;
    std::optional<std::string> unusable_;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> columns_;
};
