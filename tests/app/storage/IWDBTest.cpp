/*
 * Tests IWDB, the layer that copies a bundled database file into the documents folder on first
 * use, opens it with a write-ahead log, and maps row model types to tables. The tests check the
 * copy and its permissions, and reuse of an existing copy. They check recovery from a damaged copy
 * by moving it aside, and failure when the bundle file is missing. They check that values are
 * bound and that keys and table names are checked before reaching SQL. They also cover partial
 * updates, filtered, sorted and paged reads, skipping rows that do not fit a model, and
 * compile-time refusal of non-model types.
 */
#include "storage/IWDB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"
#include "records/IWUser.h"
#include "storage/IWDBCmntUseful.h"
#include "storage/IWDBJvVideos.h"
#include "storage/IWDBUcAccessToken.h"
#include "storage/IWDBUcUser.h"
#include "tests/app/storage/StoragePrinters.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class IWDBTest : public kit::testing::AppTest {
protected:
    fs::path workingCopy() const { return kit::Paths::documents() / "jorvista.sqlite"; }

    IWDBJvVideos clip(const char* name, double seconds) {
        IWDBJvVideos v;
        v.video_name = name;
        v.create_time = kit::Date::fromTimeIntervalSince1970(seconds);
        return v;
    }

    int64_t count(IWDB& db, const std::string& table) {
        auto rs = db.database().executeQuery("SELECT COUNT(*) FROM " + table);
        return rs.next() ? rs.int64ForColumnIndex(0) : -1;
    }

    std::vector<std::string> columns(IWDB& db, const std::string& table) {
        std::vector<std::string> names;
        auto rs = db.database().executeQuery("SELECT name FROM pragma_table_info(?)", table);
        while (rs.next())
            names.push_back(*rs.stringForColumnIndex(0));
        return names;
    }
};

// Compares the table's columns in declaration order (ORDER BY cid) with getPropertyList<T>(), so a
// model and its table must list the same fields in the same order.
template <class T>
void expectTableMatchesModel(IWDB& db) {
    const auto& table = IWBaseDBModel::getTableName<T>();
    SCOPED_TRACE(table);
    std::vector<std::string> names;
    auto rs =
        db.database().executeQuery("SELECT name FROM pragma_table_info(?) ORDER BY cid", table);
    while (rs.next())
        names.push_back(*rs.stringForColumnIndex(0));
    EXPECT_EQ(names, getPropertyList<T>());
}

TEST_F(IWDBTest, FirstUseCopiesTheBundleFileOwnerOnly) {
    // No working copy may exist yet, so the constructor below is what makes the copy.
    ASSERT_FALSE(fs::exists(workingCopy()));
    IWDB db("jorvista", "sqlite");
    ASSERT_TRUE(fs::exists(workingCopy()));
    struct stat st {};
    ASSERT_EQ(::stat(workingCopy().c_str(), &st), 0);
    // Masks to the permission bits; 0600 is read and write for the owner and nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    expectTableMatchesModel<IWDBUcUser>(db);
    expectTableMatchesModel<IWDBUcAccessToken>(db);
    expectTableMatchesModel<IWDBJvVideos>(db);
    expectTableMatchesModel<IWDBCmntUseful>(db);

    // Keys compare equal whether written as an integer or as decimal text.
    ASSERT_TRUE(
        db.executeUpdate("INSERT INTO cmnt_useful (cmnt_id) VALUES (?)", {std::string("42")}));
    auto rs =
        db.database().executeQuery("SELECT typeof(cmnt_id) FROM cmnt_useful WHERE cmnt_id = ?", 42);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.stringForColumnIndex(0), "integer");
}

TEST_F(IWDBTest, LaterUseOpensTheExistingCopyAsItIs) {
    {
        IWDB first("jorvista", "sqlite");
        ASSERT_NE(first.insertModelWithAutoId(clip("a.mp4", 1000)), IWDB::kFailedId);
    }
    {
        IWDB second("jorvista", "sqlite");
        // The second open sees the first open's row, so an existing copy is not overwritten from
        // the bundle.
        EXPECT_EQ(second.getAll<IWDBJvVideos>().size(), 1u) << "the copy was not replaced";
    }
}

// A working copy with enough rows to span many pages, closed (its log folded in).
void fillWorkingCopy(int clips) {
    IWDB db("jorvista", "sqlite");
    for (int i = 0; i < clips; ++i) {
        IWDBJvVideos v;
        v.video_name = "clip-" + std::to_string(i) + std::string(200, 'x') + ".mp4";
        v.create_time = kit::Date::fromTimeIntervalSince1970(1700000000 + i);
        ASSERT_NE(db.insertModelWithAutoId(v), IWDB::kFailedId);
    }
}

// Lists files in the documents folder that carry the moved-aside prefix, leaving out -wal and -shm
// companions, so only main moved-aside files are counted.
std::vector<fs::path> movedAsideFiles() {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(kit::Paths::documents()))
        if (e.path().filename().string().starts_with("jorvista.sqlite.damaged-") &&
            e.path().extension() != ".sqlite-wal" && !e.path().string().ends_with("-wal") &&
            !e.path().string().ends_with("-shm"))
            found.push_back(e.path());
    return found;
}

TEST_F(IWDBTest, ADamagedWorkingCopyIsMovedAsideKeptAndReplacedByAFreshCopy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    // Four kinds of damage: an empty file, a file cut in half, a file that is not SQLite at all,
    // and a file whose bytes 8192 to 12287 are overwritten with 0x5a.
    const Case cases[] = {
        {"truncated to nothing", [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"truncated halfway", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"not a database",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::trunc) << "{\"this\": \"is not a database\"}\n";
         }},
        {"a page overwritten",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096 * 2);
             const std::string junk(4096, '\x5a');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        fillWorkingCopy(300);
        c.damage(workingCopy());
        // Size taken before opening, so the aside file can be shown to hold the damaged bytes
        // unchanged.
        const auto damagedSize = fs::file_size(workingCopy());

        IWDB db("jorvista", "sqlite");
        ASSERT_TRUE(db.movedAside());
        EXPECT_EQ(db.movedAside()->kind, IWDBMovedAside::Kind::Damaged);
        const fs::path aside = db.movedAside()->path;
        EXPECT_TRUE(aside.filename().string().starts_with("jorvista.sqlite.damaged-")) << aside;
        // Kept as it was, beside a fresh copy that works.
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(fs::file_size(aside), damagedSize);
        EXPECT_EQ(movedAsideFiles().size(), 1u);
        expectTableMatchesModel<IWDBJvVideos>(db);
        // The fresh copy starts empty: none of the 300 rows carry over.
        EXPECT_EQ(count(db, "jv_videos"), 0);
        EXPECT_NE(db.insertModelWithAutoId(clip("after.mp4", 1000)), IWDB::kFailedId);
    }
    // The fresh copy is whole: the next opening keeps it and moves nothing.
    IWDB again("jorvista", "sqlite");
    EXPECT_FALSE(again.movedAside());
    EXPECT_EQ(count(again, "jv_videos"), 1);
    EXPECT_EQ(movedAsideFiles().size(), 1u);
}

TEST_F(IWDBTest, MissingBundleFileLeavesNothingBehindAndEveryStatementFails) {
    kit::testing::TempDir emptyBundle;
    const auto realBundle = kit::Paths::bundle();
    // Pointing the bundle at an empty temporary folder leaves the copy with no source.
    kit::Paths::setBundle(emptyBundle.path());
    {
        IWDB db("jorvista", "sqlite");
        EXPECT_FALSE(fs::exists(workingCopy())) << "no empty database may pass for a copy";
        IWDBCmntUseful row;
        row.cmnt_id = 1;
        // Every operation, write or read, reports failure when there is no copy.
        EXPECT_FALSE(db.insertModel(row));
        EXPECT_EQ(db.insertModelWithAutoId(clip("a.mp4", 1)), IWDB::kFailedId);
        EXPECT_EQ(db.getOnePrimaryKey<IWDBCmntUseful>(1), std::nullopt);
        EXPECT_TRUE(db.getAll<IWDBCmntUseful>().empty());
        EXPECT_FALSE(db.clean<IWDBCmntUseful>());
        EXPECT_FALSE(db.updateModelByPrimaryKey(clip("b.mp4", 2), 1));
        EXPECT_FALSE(db.delByPrimaryKeyModel<IWDBCmntUseful>(1));
    }
    // Restores the real bundle; since nothing was left behind, a new IWDB can still make the copy.
    kit::Paths::setBundle(realBundle);
    IWDB retried("jorvista", "sqlite");
    EXPECT_NE(retried.insertModelWithAutoId(clip("a.mp4", 1)), IWDB::kFailedId)
        << "a later launch copies the bundle file after all";
}

TEST_F(IWDBTest, TextIsStoredAsTextWhateverItHolds) {
    IWDB db("jorvista", "sqlite");
    // Quotes, SQL comments and statements, and non-ASCII text; each must round-trip exactly, and
    // the count below must show that none of them ran as SQL.
    const std::string nasty[] = {
        "O'Brien'); DROP TABLE uc_user; --",
        "it''s",
        "\" OR 1=1 --",
        "Robert'); DELETE FROM jv_videos WHERE ('1'='1",
        "一个'引号",
    };
    int64_t id = 1;
    for (const auto& nick : nasty) {
        SCOPED_TRACE(nick);
        IWDBUcUser user;
        user.id = id;
        user.status = 1;
        user.gender = 2;
        user.nick_name = nick;
        ASSERT_TRUE(db.insertModel(user));
        // Finds the row by the nick name itself, so the value is also bound as a value in the
        // WHERE clause.
        auto back = db.getOneWheres<IWDBUcUser>(json{{"nick_name", nick}});
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->id, id);
        EXPECT_EQ(back->nick_name, nick);
        ++id;
    }
    EXPECT_EQ(count(db, "uc_user"), 5);
    // uc_user still has its 13 columns: nothing was dropped or added.
    EXPECT_EQ(columns(db, "uc_user").size(), 13u);
}

TEST_F(IWDBTest, CommitsGoToAWriteAheadLogSyncedInFull) {
    // Checked on the first open, which copies the file, and on a later open of the existing copy,
    // so both settings hold whichever path the constructor takes.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open == 0 ? "first use" : "later use");
        IWDB db("jorvista", "sqlite");
        auto mode = db.database().executeQuery("PRAGMA journal_mode");
        ASSERT_TRUE(mode.next());
        EXPECT_EQ(mode.stringForColumnIndex(0), "wal");
        mode.close();
        auto sync = db.database().executeQuery("PRAGMA synchronous");
        ASSERT_TRUE(sync.next());
        EXPECT_EQ(sync.int64ForColumnIndex(0), 2) << "FULL: a commit survives a power cut";
        sync.close();
        ASSERT_NE(db.insertModelWithAutoId(clip("a.mp4", 1000)), IWDB::kFailedId);
        // No rollback journal appears after a commit, because write-ahead-log mode writes to the
        // -wal file instead.
        EXPECT_FALSE(fs::exists(workingCopy().string() + "-journal"));
    }
}

// The log is kept between opens, but a closed database leaves it empty: pages left in it would
// be read and checked again by the next launch before its first statement.
TEST_F(IWDBTest, AClosedDatabaseLeavesItsKeptLogEmptyAndKeepsItsRows) {
    const fs::path wal = workingCopy().string() + "-wal";
    {
        IWDB db("jorvista", "sqlite");
        for (int i = 0; i < 20; ++i)
            ASSERT_NE(db.insertModelWithAutoId(clip("c.mp4", i)), IWDB::kFailedId);
        ASSERT_TRUE(fs::exists(wal));
        EXPECT_GT(fs::file_size(wal), 0u) << "the commits went to the log";
    }
    ASSERT_TRUE(fs::exists(wal)) << "kept, so the next open need not create it";
    EXPECT_EQ(fs::file_size(wal), 0u);
    IWDB again("jorvista", "sqlite");
    EXPECT_EQ(count(again, "jv_videos"), 20);
}

TEST_F(IWDBTest, KeysThatAreNotColumnsNeverReachSQL) {
    IWDB db("jorvista", "sqlite");
    ASSERT_NE(db.insertModelWithAutoId(clip("a.mp4", 1)), IWDB::kFailedId);
    struct Case {
        const char* name;
        json dic;
    };
    // Each case holds a key that is not a column of jv_videos: an unknown name, SQLite's implicit
    // rowid, and a key holding SQL; every write and read must refuse it.
    const Case cases[] = {
        {"unknown column", {{"video_name", "x"}, {"nope", 1}}},
        {"the hidden row id", {{"rowid", 7}}},
        {"SQL in a key", {{"video_name) VALUES ('x'); DROP TABLE jv_videos; --", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(db.insertDic(c.dic, "jv_videos"));
        EXPECT_EQ(db.insertDicWithAutoID(c.dic, "jv_videos"), IWDB::kFailedId);
        EXPECT_FALSE(db.updateDic(c.dic, IWDB::buildWhere({{"video_id", 1}}), "jv_videos"));
        EXPECT_TRUE(db.getAllWheres<IWDBJvVideos>(c.dic).empty());
        EXPECT_EQ(db.getOneWheres<IWDBJvVideos>(c.dic), std::nullopt);
    }
    // Table names and key-column names are checked too: a table name with a statement added, a
    // table name with a comment, and a key-column name holding an expression are all refused.
    EXPECT_FALSE(db.insertDic({{"cmnt_id", 1}}, "cmnt_useful; DROP TABLE jv_videos"));
    EXPECT_FALSE(db.cleanByTable("jv_videos; --"));
    EXPECT_FALSE(db.delByPrimaryKeyWithPrimaryKeyName(1, "1=1 OR video_id", "jv_videos"));
    // A sort on an unknown column returns no rows instead of running.
    EXPECT_TRUE(
        db.getAllWhere<IWDBJvVideos>({}, IWDBRange::all(), IWDBSort{{"nope", "ASC"}}).empty());
    // After all the refusals, the table still holds only the first row, unchanged, with id 1.
    auto rows = db.getAll<IWDBJvVideos>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].video_name, "a.mp4");
    EXPECT_EQ(rows[0].video_id, 1);
}

TEST_F(IWDBTest, UpdateByKeyWritesTheChosenColumnsButNeverTheKey) {
    IWDB db("jorvista", "sqlite");
    const int64_t id = db.insertModelWithAutoId(clip("a.mp4", 1000));
    // The first id in a fresh copy is 1.
    ASSERT_EQ(id, 1);

    IWDBJvVideos change = clip("renamed.mp4", 2000);
    change.video_id = 99;
    change.qn_key = "jorv_show/2026/06/x.mp4";
    change.qn_bucket = 1;
    // Names four columns: qn_key and qn_bucket are written, video_id is the key and is skipped,
    // and lat has no value in change, so that column is left alone; video_name is not named and
    // stays a.mp4.
    ASSERT_TRUE(db.updateModelByPrimaryKey(change, id, {"qn_key", "qn_bucket", "video_id", "lat"}));
    auto row = db.getOnePrimaryKey<IWDBJvVideos>(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->video_name, "a.mp4") << "only the named columns";
    EXPECT_EQ(row->qn_key, "jorv_show/2026/06/x.mp4");
    EXPECT_EQ(row->qn_bucket, 1);
    EXPECT_EQ(row->lat, std::nullopt) << "a named column without a value is left as it is";

    // With no column list, every column that has a value is written, except the key.
    ASSERT_TRUE(db.updateModelByPrimaryKey(change, id));
    row = db.getOnePrimaryKey<IWDBJvVideos>(id);
    ASSERT_TRUE(row.has_value()) << "the key column is never written";
    EXPECT_EQ(row->video_name, "renamed.mp4");
    EXPECT_EQ(db.getOnePrimaryKey<IWDBJvVideos>(99), std::nullopt);

    IWDBJvVideos onlyKey;
    onlyKey.video_id = 5;
    // A model whose only value is its key leaves nothing to write, so the update reports failure.
    EXPECT_FALSE(db.updateModelByPrimaryKey(onlyKey, id)) << "nothing to write";

    // Picks rows by column values instead of by key; here the single row named renamed.mp4.
    EXPECT_TRUE(db.updateModelByWheres(clip("w.mp4", 3000), {{"video_name", "renamed.mp4"}},
                                       {"video_name"}));
    EXPECT_EQ(db.getOnePrimaryKey<IWDBJvVideos>(id)->video_name, "w.mp4");
}

TEST_F(IWDBTest, ReadsFilterSortAndPage) {
    IWDB db("jorvista", "sqlite");
    // Ids 1 to 6 with create times 1000 to 6000 s, so id order and time order agree.
    for (int i = 1; i <= 6; ++i) {
        ASSERT_EQ(
            db.insertModelWithAutoId(clip(("c" + std::to_string(i) + ".mp4").c_str(), 1000 * i)),
            i);
    }
    auto ids = [](const std::vector<IWDBJvVideos>& rows) {
        std::vector<int64_t> out;
        for (const auto& r : rows)
            out.push_back(*r.video_id);
        return out;
    };
    struct Case {
        const char* name;
        json wheres;
        IWDBRange limit;
        std::optional<IWDBSort> sort;
        std::vector<int64_t> want;
    };
    // An array value becomes an IN list (9 matches nothing); an object maps an operator to its
    // operand; several keys must all hold. A range is offset then count: {2, 3} skips ids 1 and 2
    // and returns 3, 4, 5, while offset 4 with the largest count returns what is left, 5 and 6.
    const Case cases[] = {
        {"everything", nullptr, IWDBRange::all(), std::nullopt, {1, 2, 3, 4, 5, 6}},
        {"in a list", {{"video_id", {2, 4, 9}}}, IWDBRange::all(), std::nullopt, {2, 4}},
        {"operator", {{"video_id", {{">", 4}}}}, IWDBRange::all(), std::nullopt, {5, 6}},
        {"two conditions",
         {{"video_id", {{"<>", 3}}}, {"video_name", {{"LIKE", "c%"}}}},
         IWDBRange::all(),
         IWDBSort{{"video_id", "DESC"}},
         {6, 5, 4, 2, 1}},
        {"newest first",
         nullptr,
         IWDBRange::all(),
         IWDBSort{{"create_time", "DESC"}},
         {6, 5, 4, 3, 2, 1}},
        {"a page", nullptr, {2, 3}, IWDBSort{{"video_id", "ASC"}}, {3, 4, 5}},
        {"skip without bound",
         nullptr,
         {4, std::numeric_limits<uint64_t>::max()},
         IWDBSort{{"video_id", "ASC"}},
         {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(db.getAllWheres<IWDBJvVideos>(c.wheres, c.limit, c.sort)), c.want);
    }
    // Gives the first match, or nullopt when nothing matches.
    EXPECT_EQ(db.getOneWheres<IWDBJvVideos>({{"video_name", "c3.mp4"}})->video_id, 3);
    EXPECT_EQ(db.getOneWheres<IWDBJvVideos>({{"video_name", "none"}}), std::nullopt);
}

TEST_F(IWDBTest, RowsMissingARequiredColumnAreSkipped) {
    IWDB db("jorvista", "sqlite");
    // Raw inserts bypass the model: row 1 has a null video_name and row 3 a create_time that is
    // not a date, so only row 2 should be read back.
    ASSERT_TRUE(db.executeUpdate("INSERT INTO jv_videos (video_name, create_time) VALUES (?, ?)",
                                 {nullptr, std::string("2026-06-15 06:00:00")}));
    ASSERT_NE(db.insertModelWithAutoId(clip("ok.mp4", 1000)), IWDB::kFailedId);
    ASSERT_TRUE(db.executeUpdate("INSERT INTO jv_videos (video_name, create_time) VALUES (?, ?)",
                                 {std::string("bad-date.mp4"), std::string("yesterday")}));

    auto all = db.getAllSql<IWDBJvVideos>({"SELECT * FROM jv_videos ORDER BY video_id", {}});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].video_name, "ok.mp4");
    // Row 1 exists but lacks video_name, so the single-row read treats it as absent; row 3 by key
    // likewise.
    EXPECT_EQ(db.getOneSql<IWDBJvVideos>(
                  {"SELECT * FROM jv_videos WHERE video_id = ? LIMIT 1", {int64_t{1}}}),
              std::nullopt);
    EXPECT_EQ(db.getOnePrimaryKey<IWDBJvVideos>(3), std::nullopt);
    // A query on a table that does not exist yields an empty list, not an error.
    EXPECT_TRUE(db.getAllSql<IWDBJvVideos>({"SELECT * FROM nowhere", {}}).empty());
}

// Whether a type is a row model is known when the call is compiled: the calls refuse any other.
template <class T>
concept Cleanable = requires(IWDB& db) {
    db.clean<T>();
};
template <class T>
concept DeletableByKey = requires(IWDB& db) {
    db.delByPrimaryKeyModel<T>(1);
};
template <class T>
concept Insertable = requires(IWDB& db, const T& row) {
    db.insertModel(row);
};
template <class T>
concept Readable = requires(IWDB& db) {
    db.getAll<T>();
};

// Model types satisfy the concepts, while IWUser, int and std::string do not, so such calls fail
// to compile instead of failing at run time.
static_assert(Cleanable<IWDBCmntUseful> && DeletableByKey<IWDBCmntUseful> &&
              Insertable<IWDBCmntUseful> && Readable<IWDBJvVideos>);
static_assert(!Cleanable<IWUser> && !Cleanable<int> && !DeletableByKey<IWUser> &&
              !DeletableByKey<std::string> && !Insertable<IWUser> && !Readable<IWUser>);

TEST_F(IWDBTest, OnlyRowModelTypesAreAccepted) {
    IWDB db("jorvista", "sqlite");
    IWDBCmntUseful row;
    row.cmnt_id = 8;
    ASSERT_TRUE(db.insertModel(row));
    EXPECT_FALSE(db.insertModel(row)) << "the key is unique";
    EXPECT_TRUE(db.delByPrimaryKeyModel<IWDBCmntUseful>(8));
    EXPECT_EQ(count(db, "cmnt_useful"), 0);
}

}  // namespace
