/*
 * Exercises the SQLite wrapper Database with its result sets and Transaction guard. The areas
 * covered are binding and reading back each value kind, error reporting, the one-statement rule,
 * opening rules, keeping the write-ahead log on close, and sharing one connection among threads.
 * Most tests use a fixture that opens a fresh file with two tables: t, an autoincrementing table
 * whose v column has no declared type, and n, keyed by an integer. Calls return results that turn
 * false on failure and carry a kit::Error; result sets show failure through next() and error().
 */
#include "kit/sqlite/Database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include "kit/sqlite/Transaction.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::Blob;
using kit::Database;
using kit::SqlValue;
using kit::testing::TempDir;

class DatabaseTest : public ::testing::Test {
protected:
    // Runs before every test, so each starts with empty tables in its own file. db is declared
    // after dir, so it is destroyed first and the connection closes before the TempDir goes.
    void SetUp() override {
        db = std::make_unique<Database>(dir.path() / "t.sqlite");
        ASSERT_TRUE(db->open());
        ASSERT_TRUE(db->executeStatements(
            "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v, note TEXT);"
            "CREATE TABLE n (k INTEGER PRIMARY KEY);"));
    }
    // Counts rows with an ordinary query. If the table is missing, next() is false and the EXPECT
    // fails the calling test.
    int64_t count(const std::string& table) {
        auto rs = db->executeQuery("SELECT COUNT(*) FROM " + table);
        EXPECT_TRUE(rs.next());
        return rs.int64ForColumnIndex(0);
    }

    TempDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(DatabaseTest, BoundValuesComeBackAsTheyWent) {
    struct Case {
        const char* name;
        SqlValue value;
        const char* sqliteType;
    };
    // v has no declared type, so SQLite keeps each value in its own storage class and typeof(v)
    // shows exactly what was bound. An empty string stays text and an empty blob stays blob;
    // neither turns into null.
    const Case cases[] = {
        {"null", nullptr, "null"},
        {"zero", int64_t{0}, "integer"},
        {"most negative", std::numeric_limits<int64_t>::min(), "integer"},
        {"most positive", std::numeric_limits<int64_t>::max(), "integer"},
        {"fraction", 31.2304512, "real"},
        {"negative fraction", -0.5, "real"},
        {"empty text", std::string(), "text"},
        {"quotes and a statement", std::string("O'Brien'); DROP TABLE t; --"), "text"},
        {"chinese", std::string("不支持的值类型！"), "text"},
        {"text with a NUL", std::string("a\0b", 3), "text"},
        {"bytes", Blob{0x00, 0xff, 0x10}, "blob"},
        {"empty bytes", Blob{}, "blob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->executeUpdate("INSERT INTO t (v) VALUES (?)", c.value));
        const int64_t id = db->lastInsertRowId();
        auto rs = db->executeQuery("SELECT v, typeof(v) FROM t WHERE id = ?", id);
        ASSERT_TRUE(rs.next());
        // Round trips must be exact: the extreme integers keep every bit, and the text with a NUL
        // keeps all three bytes instead of stopping at the NUL.
        EXPECT_EQ(rs.valueForColumnIndex(0), c.value);
        EXPECT_EQ(rs.stringForColumnIndex(1), c.sqliteType);
        EXPECT_FALSE(rs.next());
    }
    // The quoted text was bound as a value, not spliced into the SQL, so the DROP inside it must
    // never have run.
    EXPECT_TRUE(db->executeQuery("SELECT 1 FROM t").next()) << "table t must survive";
}

TEST_F(DatabaseTest, VariadicArgumentsConvertOrdinaryValues) {
    std::optional<std::string> none;
    // Plain C++ arguments are converted before binding: the int 7 becomes an integer and the C
    // string becomes text.
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t (v, note) VALUES (?, ?)", 7, "seven"));
    // An empty std::optional binds as NULL.
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t (v, note) VALUES (?, ?)", 2.5, none));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO t (v, note) VALUES (?, ?)", true, std::string("yes")));
    auto rs = db->executeQuery("SELECT v, note FROM t ORDER BY id");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.valueForColumnIndex(0), SqlValue(int64_t{7}));
    EXPECT_EQ(rs.stringForColumnIndex(1), "seven");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.valueForColumnIndex(0), SqlValue(2.5));
    EXPECT_TRUE(rs.isNullColumnIndex(1));
    EXPECT_EQ(rs.stringForColumnIndex(1), std::nullopt);
    ASSERT_TRUE(rs.next());
    // true is stored as the integer 1.
    EXPECT_EQ(rs.int64ForColumnIndex(0), 1);
    EXPECT_FALSE(rs.next());
}

TEST_F(DatabaseTest, RowDictionaryLeavesNullColumnsOut) {
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t (v, note) VALUES (?, ?)", nullptr, "x"));
    auto rs = db->executeQuery("SELECT * FROM t");
    ASSERT_TRUE(rs.next());
    // A NULL column is left out of the dictionary rather than stored as a null value. The row has
    // three columns but gives two entries, while columnCount still reports all three.
    const auto row = rs.resultDictionary();
    EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(row.count("v"), 0u);
    // id is 1 because the fixture's file is new and AUTOINCREMENT starts there.
    EXPECT_EQ(row.at("id"), SqlValue(int64_t{1}));
    EXPECT_EQ(row.at("note"), SqlValue(std::string("x")));
    EXPECT_EQ(rs.columnCount(), 3);
    EXPECT_EQ(rs.columnName(2), "note");
    EXPECT_EQ(rs.columnIndex("note"), 2);
    EXPECT_EQ(rs.columnIndex("nope"), std::nullopt);
}

TEST_F(DatabaseTest, LastInsertRowIdFollowsEachInsert) {
    for (int64_t want = 1; want <= 3; ++want) {
        ASSERT_TRUE(db->executeUpdate("INSERT INTO t (v) VALUES (?)", want * 10));
        // Each autoincremented insert reports its own id: 1, 2, 3 in turn.
        EXPECT_EQ(db->lastInsertRowId(), want);
    }
    // Rows 2 and 3 match, so changes() reports the two rows removed by the latest statement.
    ASSERT_TRUE(db->executeUpdate("DELETE FROM t WHERE id >= ?", 2));
    EXPECT_EQ(db->changes(), 2);
}

TEST_F(DatabaseTest, FailuresAnswerFalseWithAClearError) {
    struct Case {
        const char* name;
        std::string sql;
        kit::SqlArgs args;
        const char* mentions;
    };
    // Each failure must name its cause. Argument counts are checked against the placeholders: two
    // expected with one given, and none expected with one given. A second statement makes the
    // whole SQL refused. Text bound to an INTEGER PRIMARY KEY column breaks its datatype rule.
    const Case cases[] = {
        {"syntax", "INSERT INTO t VALUES (1,", {}, "incomplete input"},
        {"bad word", "INSERTT INTO t VALUES (1)", {}, "syntax error"},
        {"unknown table", "SELECT * FROM nowhere", {}, "no such table"},
        {"too few arguments", "INSERT INTO t (v, note) VALUES (?, ?)", {int64_t{1}}, "2 arguments"},
        {"too many arguments", "DELETE FROM t", {int64_t{1}}, "0 arguments"},
        {"second statement", "DELETE FROM n; DROP TABLE t", {}, "more than one statement"},
        {"constraint", "INSERT INTO n (k) VALUES (?)", {std::string("not a key")}, "datatype"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = db->executeUpdate(c.sql, c.args);
        ASSERT_FALSE(done);
        const kit::Error& err = done.error();
        EXPECT_EQ(err.domain, "kit.sqlite");
        EXPECT_NE(err.code, 0);
        EXPECT_NE(err.description.find(c.mentions), std::string::npos) << err.description;

        // The same SQL and arguments through executeQuery must fail too, showing as a result set
        // with no rows.
        auto rs = db->executeQuery(c.sql, c.args);
        EXPECT_FALSE(rs.next());
    }
    // count only succeeds while t exists, so a zero here shows the DROP after the semicolon never
    // ran.
    EXPECT_EQ(count("t"), 0) << "table t must survive the refused second statement";
    // The connection still accepts writes after all the refusals.
    ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 1));
}

// Each call answers its own outcome: a success on another thread cannot wipe or replace the
// failure this thread is about to read.
TEST_F(DatabaseTest, EachCallKeepsItsOwnFailureWhileOtherThreadsWork) {
    std::atomic<bool> stop{false};
    // The other thread inserts distinct keys from 100 upward, so each of its writes succeeds while
    // the main thread's writes keep failing.
    std::thread other([&] {
        for (int k = 100; !stop.load(); ++k)
            EXPECT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", k));
    });
    for (int i = 0; i < 200; ++i) {
        // Two hundred rounds give the other thread many chances to finish a write between this
        // call's failure and the reading of its description.
        auto refused = db->executeUpdate("INSERT INTO nowhere VALUES (?)", i);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().description.find("no such table: nowhere"), std::string::npos)
            << refused.error().description;
    }
    // Set only after the loop, so the other thread runs throughout; join happens before the
    // fixture destroys db.
    stop = true;
    other.join();
}

TEST_F(DatabaseTest, TrailingSemicolonsAndCommentsAreOneStatement) {
    // A trailing semicolon followed by a comment, or by a comment and an empty statement, still
    // counts as one statement, so neither call is refused.
    EXPECT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?);  -- one row\n", 4));
    EXPECT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?); /* another */ ;", 5));
    EXPECT_EQ(count("n"), 2);
}

TEST(DatabaseOpen, ClosedOrUnopenableDatabaseFailsEveryCall) {
    TempDir dir;
    // The folders do not exist, so open fails, and the error names the file.
    Database missingFolder(dir.path() / "no" / "such" / "folder" / "x.sqlite");
    auto opened = missingFolder.open();
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().description.find("x.sqlite"), std::string::npos);

    Database neverOpened(dir.path() / "y.sqlite");
    // A failed open leaves the object like one never opened: both refuse every call with the same
    // message.
    for (Database* db : {&missingFolder, &neverOpened}) {
        EXPECT_FALSE(db->isOpen());
        for (const auto& refused : {db->executeUpdate("SELECT 1"),
                                    db->executeStatements("SELECT 1"), db->beginTransaction()}) {
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().description, "database is not open");
        }
        auto rows = db->executeQuery("SELECT 1");
        EXPECT_FALSE(rows.next());
        ASSERT_TRUE(rows.error());
        EXPECT_EQ(rows.error()->description, "database is not open");
        // With no connection, the last row id is 0 rather than an error.
        EXPECT_EQ(db->lastInsertRowId(), 0);
    }
}

TEST(DatabaseOpen, NewFileIsOwnerOnlyAndExistingFileKeepsItsRows) {
    TempDir dir;
    const auto path = dir.path() / "new.sqlite";
    {
        // Closed at the end of this scope, so the permissions checked next are those of the file
        // as left on disk.
        Database db(path);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeStatements("CREATE TABLE a (x); INSERT INTO a VALUES (42);"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Opening an existing file must not recreate it, so the row written before is still there.
    Database again(path);
    ASSERT_TRUE(again.open());
    auto rs = again.executeQuery("SELECT x FROM a");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.int64ForColumnIndex(0), 42);
}

TEST(DatabaseOpen, AKeptWriteAheadLogStaysBesideTheFileAndItsCommitsAreInTheFile) {
    // Runs both ways, since the log should remain after close only when kept.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        TempDir dir;
        const auto path = dir.path() / "w.sqlite";
        const std::filesystem::path wal = path.string() + "-wal";
        {
            Database db(path);
            // Refused before open, as there is no connection yet; the same call succeeds once
            // open.
            const auto early = db.setKeepsWriteAheadLog(keep);
            ASSERT_FALSE(early) << "not open yet";
            EXPECT_EQ(early.error().description, "database is not open");
            ASSERT_TRUE(db.open());
            // WAL mode is switched on explicitly; only then does writing create the -wal file
            // checked after the writes.
            ASSERT_TRUE(db.executeStatements("PRAGMA journal_mode=WAL"));
            ASSERT_TRUE(db.setKeepsWriteAheadLog(keep));
            ASSERT_TRUE(db.executeStatements("CREATE TABLE a (x); INSERT INTO a VALUES (7);"));
            EXPECT_TRUE(std::filesystem::exists(wal));
        }
        // The destructor closed the connection at the end of the scope; only with keep is the -wal
        // file left behind.
        EXPECT_EQ(std::filesystem::exists(wal), keep);
        // Read without the log: the close folded the commits into the file itself.
        const auto copy = dir.path() / "copy.sqlite";
        // Only the main file is copied, so the copy has no log and can show only rows already
        // written into the file.
        std::filesystem::copy_file(path, copy);
        Database again(copy);
        ASSERT_TRUE(again.open());
        auto rs = again.executeQuery("SELECT x FROM a");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.int64ForColumnIndex(0), 7);
    }
}

TEST_F(DatabaseTest, TransactionsCommitOrRollBack) {
    {
        // The guard begins a transaction when built; leaving the scope without commit rolls it
        // back, so n stays empty.
        kit::Transaction tx(*db);
        ASSERT_TRUE(tx.began());
        EXPECT_TRUE(db->inTransaction());
        ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 1));
        // leaves the scope without commit
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count("n"), 0);

    {
        kit::Transaction tx(*db);
        ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 2));
        EXPECT_TRUE(tx.commit());
        // After commit the guard holds nothing open, so a second commit fails and its destructor
        // has nothing to roll back.
        EXPECT_FALSE(tx.commit()) << "a second commit has nothing to commit";
    }
    EXPECT_EQ(count("n"), 1);

    // Transactions can also be run by hand without the guard.
    ASSERT_TRUE(db->beginTransaction());
    ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 3));
    ASSERT_TRUE(db->rollback());
    EXPECT_EQ(count("n"), 1);

    ASSERT_TRUE(db->beginTransaction());
    {
        // A guard built while a transaction is open does not begin one, and its destructor must
        // leave the outer transaction alone.
        kit::Transaction nested(*db);
        EXPECT_FALSE(nested.began()) << "no transaction inside a transaction";
    }
    EXPECT_TRUE(db->inTransaction()) << "the refused guard must not end the outer one";
    ASSERT_TRUE(db->commit());
}

TEST_F(DatabaseTest, SameStatementCanStepTwiceAtOnce) {
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", k));
    const std::string sql = "SELECT k FROM n WHERE k >= ? ORDER BY k";
    // The outer query yields 1, 2, 3. For each, the inner query with the same SQL yields the keys
    // from that value upward, 3 + 2 + 1 = 6 pairs ending with (3, 3). Both step at once, so the
    // inner query must not disturb the outer one's position or bindings.
    auto outer = db->executeQuery(sql, 1);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    while (outer.next()) {
        auto inner = db->executeQuery(sql, outer.int64ForColumnIndex(0));
        while (inner.next())
            pairs.emplace_back(outer.int64ForColumnIndex(0), inner.int64ForColumnIndex(0));
    }
    EXPECT_EQ(pairs.size(), 6u);
    EXPECT_EQ(pairs.back(), std::make_pair(int64_t{3}, int64_t{3}));
    // The reused statement starts from its first row with fresh bindings.
    auto again = db->executeQuery(sql, 2);
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.int64ForColumnIndex(0), 2);
}

TEST_F(DatabaseTest, ResultSetOutlivingItsDatabaseEndsQuietly) {
    ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 1));
    ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 2));
    auto rs = db->executeQuery("SELECT k FROM n");
    ASSERT_TRUE(rs.next());
    // Destroys the Database while the result set still sits on its current row.
    db.reset();
    // The row already stepped to stays readable. 1 comes first because k is the table's integer
    // key, which orders the plain scan.
    EXPECT_EQ(rs.int64ForColumnIndex(0), 1);
    rs.close();
    // After close, next() answers false.
    EXPECT_FALSE(rs.next());
}

TEST_F(DatabaseTest, ThreadsTakeTurnsOnTheConnection) {
    constexpr int kThreads = 4;
    constexpr int kRows = 150;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRows; ++i) {
                // Each note is unique per thread and row, so reading back a different note means
                // the id came from another thread's insert.
                const std::string note = std::to_string(t) + ":" + std::to_string(i);
                // The lock keeps the insert and its row id together.
                auto hold = db->lock();
                if (!db->executeUpdate("INSERT INTO t (v, note) VALUES (?, ?)", i, note)) {
                    ++mismatches;
                    continue;
                }
                auto rs =
                    db->executeQuery("SELECT note FROM t WHERE id = ?", db->lastInsertRowId());
                if (!rs.next() || rs.stringForColumnIndex(0) != note) ++mismatches;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Four threads of 150 rows each must leave 600 rows.
    EXPECT_EQ(count("t"), kThreads * kRows);
}

TEST_F(DatabaseTest, AnotherThreadCannotWriteIntoAnOpenTransaction) {
    std::atomic<bool> otherDone{false};
    std::thread other;
    {
        // The guard takes the connection for its whole life, so the other thread's insert has to
        // wait for it.
        kit::Transaction tx(*db);
        ASSERT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 1));
        other = std::thread([&] {
            EXPECT_TRUE(db->executeUpdate("INSERT INTO n (k) VALUES (?)", 2));
            otherDone = true;
        });
        // Whatever the other thread managed so far, it cannot have finished inside our
        // transaction: the guard holds the connection.
        EXPECT_FALSE(otherDone.load());
        // Rolls back only row 1, since row 2 has not been written yet.
        tx.rollback();
        EXPECT_FALSE(otherDone.load());
    }
    // The other thread's insert runs once the guard is gone, outside any transaction, so only k =
    // 2 remains.
    other.join();
    auto rs = db->executeQuery("SELECT k FROM n");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.int64ForColumnIndex(0), 2)
        << "the other thread's row is not rolled back with ours";
    EXPECT_FALSE(rs.next());
}

}  // namespace
