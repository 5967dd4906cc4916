/*
 * Checks how the database layer's builders turn JSON conditions, ranges and sort lists into SQL
 * fragments with "?" placeholders and an ordered argument list. No value is ever written into the
 * text. Cases compare whole clauses, spacing included, and then check that refused values,
 * columns, directions and operators throw an IWDBException. That exception carries a fixed domain,
 * code 500 and a description chosen by what was refused.
 */
#include <gtest/gtest.h>

#include "storage/IWDB.h"
#include "tests/app/storage/StoragePrinters.h"

namespace {

using nlohmann::json;
using Args = kit::SqlArgs;

// Shorthands for integer and text SQL values, so expected argument lists read compactly.
kit::SqlValue I(int64_t v) {
    return v;
}
kit::SqlValue T(const char* v) {
    return std::string(v);
}

TEST(IWDBBuild, WhereClauses) {
    struct Case {
        const char* name;
        json wheres;
        IWDBClause want;
    };
    // nlohmann's default json object keeps its keys sorted, so "two keys" yields qn_key before
    // video_id. A list becomes IN with one placeholder per item, and an empty list gives "()" with
    // no arguments.
    const Case cases[] = {
        {"nil", nullptr, {}},
        {"empty", json::object(), {}},
        {"one value", {{"video_id", 5}}, {" WHERE  video_id =  ?  ", {I(5)}}},
        {"a list", {{"cmnt_id", {1, 2}}}, {" WHERE  cmnt_id IN  ( ? , ? )  ", {I(1), I(2)}}},
        {"an empty list", {{"cmnt_id", json::array()}}, {" WHERE  cmnt_id IN  ()  ", {}}},
        {"an operator", {{"lat", {{">=", 30.5}}}}, {" WHERE  lat >=  ?  ", {30.5}}},
        {"like in lower case",
         {{"nick_name", {{"like", "O%"}}}},
         {" WHERE  nick_name LIKE  ?  ", {T("O%")}}},
        {"two keys",
         {{"video_id", 5}, {"qn_key", "k"}},
         {" WHERE  qn_key =  ?   AND  video_id =  ?  ", {T("k"), I(5)}}},
        {"text stays a value",
         {{"nick_name", "O'Brien'); DROP TABLE uc_user; --"}},
         {" WHERE  nick_name =  ?  ", {T("O'Brien'); DROP TABLE uc_user; --")}}},
        {"true counts as 1", {{"status", true}}, {" WHERE  status =  ?  ", {I(1)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IWDB::buildWhere(c.wheres), c.want);
    }
}

TEST(IWDBBuild, LimitSortListsAndPairs) {
    const uint64_t all = std::numeric_limits<uint64_t>::max();
    struct LimitCase {
        IWDBRange range;
        IWDBClause want;
    };
    // A range is location then length, bound as LIMIT length OFFSET location. A length of the
    // maximum uint64 binds as -1, which SQLite reads as no limit. IWDBRange::all() gives no clause
    // at all.
    const LimitCase limits[] = {
        {IWDBRange::all(), {}},
        {{10, 20}, {"LIMIT ? OFFSET ?", {I(20), I(10)}}},
        {{0, 1}, {"LIMIT ? OFFSET ?", {I(1), I(0)}}},
        {{5, all}, {"LIMIT ? OFFSET ?", {I(-1), I(5)}}},
        {{0, 0}, {"LIMIT ? OFFSET ?", {I(0), I(0)}}},
        {{1ull << 40, 1ull << 33}, {"LIMIT ? OFFSET ?", {I(1ll << 33), I(1ll << 40)}}},
    };
    for (const auto& c : limits) {
        SCOPED_TRACE(std::to_string(c.range.location) + "/" + std::to_string(c.range.length));
        EXPECT_EQ(IWDB::buildLimit(c.range), c.want);
    }

    EXPECT_EQ(IWDB::buildSort(std::nullopt), "");
    EXPECT_EQ(IWDB::buildSort(IWDBSort{}), "");
    EXPECT_EQ(IWDB::buildSort(IWDBSort{{"create_time", "DESC"}}), " ORDER BY  create_time DESC ");
    // Directions are accepted in any case and written in upper case.
    EXPECT_EQ(IWDB::buildSort(IWDBSort{{"create_time", "desc"}, {"video_id", "Asc"}}),
              " ORDER BY  create_time DESC , video_id ASC ");

    EXPECT_EQ(IWDB::buildImplode(json{1, "a", 2.5}),
              (IWDBClause{" ? , ? , ? ", {I(1), T("a"), 2.5}}));
    EXPECT_EQ(IWDB::buildImplode(json::array()), IWDBClause{});
    EXPECT_EQ(IWDB::buildIn(json{7}), (IWDBClause{" ( ? ) ", {I(7)}}));
    EXPECT_EQ(IWDB::buildKV("qn_key", "k"), (IWDBClause{"qn_key =  ? ", {T("k")}}));
    EXPECT_EQ(IWDB::buildEscape(-3), (IWDBClause{" ? ", {I(-3)}}));
}

TEST(IWDBBuild, RefusedInputThrowsTheLayersError) {
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* description;
    };
    // The largest uint64 does not fit a signed 64-bit SQL integer, so it is refused like null,
    // objects and nested lists.
    const Case cases[] = {
        {"null value", [] { IWDB::buildEscape(nullptr); }, "不支持的值类型！"},
        {"object value", [] { IWDB::buildEscape(json::object()); }, "不支持的值类型！"},
        {"list as a single value", [] { IWDB::buildKV("a", json{1}); }, "不支持的值类型！"},
        {"number past 64 bits",
         [] { IWDB::buildEscape(json(std::numeric_limits<uint64_t>::max())); }, "不支持的值类型！"},
        {"null inside a list",
         [] {
             IWDB::buildWhere({{"cmnt_id", {1, nullptr}}});
         },
         "不支持的值类型！"},
        {"wheres not a dictionary",
         [] {
             IWDB::buildWhere(json{1, 2});
         },
         "不支持的值类型！"},
        {"implode of a non-list", [] { IWDB::buildImplode(json("a")); }, "不支持的值类型！"},
        {"column with SQL in it",
         [] {
             IWDB::buildWhere({{"id = 1 OR 1", 1}});
         },
         "不支持的字段名！"},
        {"column with a quote", [] { IWDB::buildKV("a'", 1); }, "不支持的字段名！"},
        {"empty column", [] { IWDB::buildKV("", 1); }, "不支持的字段名！"},
        {"sort column with SQL",
         [] {
             IWDB::buildSort(IWDBSort{{"1; DROP TABLE x", "ASC"}});
         },
         "不支持的字段名！"},
        {"sort direction with SQL",
         [] {
             IWDB::buildSort(IWDBSort{{"a", "ASC; DROP TABLE x"}});
         },
         "不支持的排序方式！"},
        {"operator outside the list",
         [] {
             IWDB::buildWhere({{"a", {{"OR 1=1 --", 1}}}});
         },
         "不支持的条件运算符！"},
        {"operator dictionary empty",
         [] {
             IWDB::buildWhere({{"a", json::object()}});
         },
         "不支持的条件运算符！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.build();
            ADD_FAILURE() << "no exception";
        } catch (const IWDBException& e) {
            // Every refusal shares the domain and code; only the description tells value, column
            // name, sort direction and operator apart.
            EXPECT_EQ(e.error(), (kit::Error{"cn.jorvista", 500, c.description}));
        }
    }
}

}  // namespace
