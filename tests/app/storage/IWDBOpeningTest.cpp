/*
 * Tests how constructing an IWDB treats whatever lies at the working copy's path and beside it. A
 * file that is not the app's is moved aside whole as Kind::Foreign and a fresh copy takes its
 * place. A log that is not the file's own is moved aside as Kind::Log while the user's file is
 * kept. An earlier build's unmarked file and the app's own logs are kept. The looped tests call
 * restart() before each case builds its files. The fixture's takeAsLeft()/putBack() pair copies
 * the open file and its -wal out and back to stand in for a crash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"
#include "storage/IWDB.h"
#include "storage/IWDBJvVideos.h"
#include "tests/app/storage/IWDBOpeningTest.h"
#include "tests/support/ForeignDatabases.h"

namespace {

namespace fs = std::filesystem;
using jvtest::databaseFileBytes;
using Kind = IWDBMovedAside::Kind;
using jvtest::IWDBOpeningTest;

TEST_F(IWDBOpeningTest, AFileThatIsNotTheAppsIsMovedAsideWholeAndAFreshCopyTakesItsPlace) {
    // A schema with a notes table, which the app's database does not have; every case below builds
    // a file that must be judged foreign.
    const char* appTables = "CREATE TABLE notes (n TEXT); INSERT INTO notes VALUES ('kept');";
    struct Case {
        const char* name;
        std::function<void()> make;  // leaves the foreign file at the working copy's path
    };
    const Case cases[] = {
        {"another program's database",
         [&] {
             kit::Database other(workingCopy());
             ASSERT_TRUE(other.open());
             ASSERT_TRUE(other.executeStatements(appTables));
         }},
        {"another program's database with a commit in its log",
         [&] {
             jvtest::pendingLogOf(workingCopy(), appTables,
                                  "INSERT INTO notes VALUES ('in the log')");
         }},
        {"another program's database with a commit in a log it began from the file",
         [&] {
             jvtest::pendingLogOf(workingCopy(), appTables,
                                  "INSERT INTO notes VALUES ('in the log')", true);
         }},
        {"the app's tables with other columns",
         [] {
             // The shipped tables, with the mark cleared and a column renamed, so matching table
             // names alone must not pass as an earlier build's file.
             bundleCopy(workingCopy(),
                        "PRAGMA application_id = 0;"
                        "ALTER TABLE jv_videos RENAME COLUMN video_name TO title;"
                        "INSERT INTO jv_videos (title) VALUES ('theirs');");
         }},
        {"the app's tables and columns and one more table",
         [] { bundleCopy(workingCopy(), "PRAGMA application_id = 0; CREATE TABLE extra (x);"); }},
        {"the app's tables and columns under another application's id",
         [] { bundleCopy(workingCopy(), "PRAGMA application_id = 42;"); }},
        {"the app's mark without one of its tables",
         [] { bundleCopy(workingCopy(), "DROP TABLE cmnt_useful;"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        c.make();
        // Captured before IWDB opens anything, so the aside copy can be compared byte for byte
        // with what was there.
        const std::string file = databaseFileBytes(workingCopy());
        const bool hadLog = fs::exists(besideIt("-wal"));
        const std::string log = databaseFileBytes(besideIt("-wal"));

        IWDB db("jorvista", "sqlite");
        ASSERT_TRUE(db.movedAside());
        EXPECT_EQ(db.movedAside()->kind, Kind::Foreign);
        const fs::path aside = db.movedAside()->path;
        EXPECT_TRUE(aside.filename().string().starts_with("jorvista.sqlite.foreign-")) << aside;
        // Kept as it was, its log beside it under the same name.
        EXPECT_EQ(databaseFileBytes(aside), file);
        // Not every case leaves a -wal, so the log beside the aside file is compared only when one
        // existed.
        if (hadLog) {
            EXPECT_EQ(databaseFileBytes(aside.string() + "-wal"), log);
        }
        // A fresh copy works in its place.
        EXPECT_TRUE(clipNames(db).empty());
        // 1700000000 seconds after 1970 is 2023-11-14 22:13:20 UTC, the same instant the other
        // tests write as text.
        EXPECT_NE(db.insertModelWithAutoId(clip("new.mp4", 1700000000)), IWDB::kFailedId);
        EXPECT_EQ(pragma(db, "application_id"), IWDB::kApplicationId);
    }
    // The fresh copy is the app's: the next opening moves nothing.
    IWDB again("jorvista", "sqlite");
    EXPECT_FALSE(again.movedAside());
    EXPECT_EQ(clipNames(again), std::vector<std::string>{"new.mp4"});
}

// The bundle with application_id 0 and WAL mode stands in for an earlier build. Opening must keep
// its rows, stamp the app's id and give it a nonzero user_version that the next opening reads
// back.
TEST_F(IWDBOpeningTest, AnEarlierBuildsFileIsKeptAndMarkedAndItsLogsAreItsOwn) {
    // Earlier builds shipped the same tables without the app's mark.
    bundleCopy(workingCopy(),
               "PRAGMA application_id = 0; PRAGMA journal_mode=WAL;"
               "INSERT INTO jv_videos (video_name, create_time)"
               " VALUES ('earlier.mp4', '2023-11-14 22:13:20');");
    int64_t identity = 0;
    {
        IWDB db("jorvista", "sqlite");
        EXPECT_FALSE(db.movedAside());
        EXPECT_EQ(clipNames(db), std::vector<std::string>{"earlier.mp4"});
        EXPECT_EQ(pragma(db, "application_id"), IWDB::kApplicationId);
        identity = pragma(db, "user_version");
        EXPECT_GT(identity, 0) << "a number of the copy's own";
        // A session that ends without closing: its commits are only in the log.
        ASSERT_NE(db.insertModelWithAutoId(clip("crashed.mp4", 1700000000)), IWDB::kFailedId);
        // Taken inside the scope, before the destructor closes the database, so the commit of
        // crashed.mp4 is still only in the -wal.
        takeAsLeft("left.sqlite");
    }
    putBack("left.sqlite");
    // A non-empty log proves the reopening below really has a pending commit to judge and replay.
    ASSERT_GT(fs::file_size(besideIt("-wal")), 0u);

    IWDB db("jorvista", "sqlite");
    EXPECT_FALSE(db.movedAside()) << "the app's own log";
    EXPECT_EQ(clipNames(db), (std::vector<std::string>{"earlier.mp4", "crashed.mp4"}));
    EXPECT_EQ(pragma(db, "user_version"), identity);
    // Nothing may be left beside the working copy, so neither the file nor its log was moved
    // aside.
    EXPECT_TRUE(besideNames().empty());
}

// Each of the 1100 rows carries hex(randomblob(1900)), 3800 characters, which makes the log large
// enough to be folded into the file.
TEST_F(IWDBOpeningTest, SessionsThatEndWithoutClosingKeepTheirCommitsWhenTheLogIsBegunAgain) {
    {
        IWDB db("jorvista", "sqlite");
        // One commit large enough that the log is folded into the file after it; the app ends
        // before it writes again.
        ASSERT_TRUE(db.executeUpdate(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100)"
            " INSERT INTO jv_videos (video_name, create_time, qn_key)"
            " SELECT 'bulk.mp4', '2023-11-14 22:13:20', hex(randomblob(1900)) FROM n"));
        // Copied before the scope closes the database, as a crash would leave the file and its
        // log.
        takeAsLeft("first.sqlite");
    }
    putBack("first.sqlite");
    {
        // The next session's first write, after that folded log, begins the log again.
        IWDB db("jorvista", "sqlite");
        EXPECT_FALSE(db.movedAside());
        // This write begins the log again from its start, so the log left by this session differs
        // from the one the first session wrote, and it must still be taken as the file's own.
        ASSERT_NE(db.insertModelWithAutoId(clip("second.mp4", 1700000000)), IWDB::kFailedId);
        takeAsLeft("second.sqlite");
    }
    putBack("second.sqlite");

    IWDB db("jorvista", "sqlite");
    EXPECT_FALSE(db.movedAside()) << "the app's own log";
    const auto names = clipNames(db);
    // 1100 bulk rows plus second.mp4: a count of 1101 shows that neither session's commits were
    // lost.
    EXPECT_EQ(names.size(), 1101u);
    EXPECT_EQ(names.back(), "second.mp4");
    EXPECT_TRUE(besideNames().empty());
}

// Each case writes a foreign log beside the user's closed copy; only the log must be moved aside,
// under the log's own name with ".foreign-" after it.
TEST_F(IWDBOpeningTest, ALogThatIsNotTheFilesOwnIsMovedAsideAndTheUsersDataKept) {
    struct Case {
        const char* name;
        const char* suffix;                 // the log's
        std::function<std::string()> make;  // the foreign log's bytes
    };
    const Case cases[] = {
        {"the log of another program's database", "-wal",
         [] {
             return jvtest::pendingLogOf(elsewhere("other.sqlite"), "CREATE TABLE notes (n TEXT);",
                                         "INSERT INTO notes VALUES ('foreign')");
         }},
        {"the log of another program's database whose writer marks its logs", "-wal",
         [] {
             return jvtest::pendingLogOf(elsewhere("other.sqlite"), "CREATE TABLE notes (n TEXT);",
                                         "INSERT INTO notes VALUES ('foreign')", true);
         }},
        {"the log of another copy of the app's database, as the app leaves it", "-wal",
         [] {
             // Home is switched so that a second IWDB builds a separate copy of the app's database
             // under another Documents; it is restored before returning so the user's copy is
             // opened next.
             const fs::path home = kit::Paths::home();
             kit::Paths::setHome(elsewhere("other-home"));
             std::string log;
             {
                 IWDB other("jorvista", "sqlite");
                 EXPECT_NE(other.insertModelWithAutoId(clip("theirs.mp4", 1700000000)),
                           IWDB::kFailedId);
                 // The delete leaves the other copy empty, so its log holds commits without any of
                 // the user's clip names.
                 EXPECT_TRUE(other.executeUpdate("DELETE FROM jv_videos"));
                 // Read inside the scope while the other copy is still open, so the log has not
                 // been folded away.
                 log = databaseFileBytes(kit::Paths::documents() / "jorvista.sqlite-wal");
             }
             kit::Paths::setHome(home);
             return log;
         }},
        {"a rollback journal of another program's database", "-journal",
         [] { return jvtest::hotJournalOf(elsewhere("other.sqlite")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        usersCopy();
        const std::string log = c.make();
        // An empty string would write an empty log and test nothing.
        ASSERT_FALSE(log.empty());
        // Written after usersCopy() has closed, so it replaces whatever log the user's copy left.
        std::ofstream(besideIt(c.suffix), std::ios::binary | std::ios::trunc) << log;
        const std::string file = databaseFileBytes(workingCopy());

        IWDB db("jorvista", "sqlite");
        ASSERT_TRUE(db.movedAside());
        EXPECT_EQ(db.movedAside()->kind, Kind::Log);
        const fs::path aside = db.movedAside()->path;
        EXPECT_TRUE(aside.filename().string().starts_with(std::string("jorvista.sqlite") +
                                                          c.suffix + ".foreign-"))
            << aside;
        EXPECT_EQ(databaseFileBytes(aside), log);
        // The user's file stayed where it was, with everything in it.
        EXPECT_EQ(clipNames(db), (std::vector<std::string>{"a.mp4", "b.mp4"}));
        EXPECT_NE(db.insertModelWithAutoId(clip("c.mp4", 1700000002)), IWDB::kFailedId);
        // No name beside may start with "jorvista.sqlite.", the prefix of a whole-file aside, so
        // the user's file itself was not moved.
        for (const auto& name : besideNames())
            EXPECT_FALSE(name.starts_with("jorvista.sqlite.")) << name;
    }
    // The user's file kept every case's insert, but restart() comes first, so only the last case's
    // c.mp4 follows a.mp4 and b.mp4 here.
    IWDB again("jorvista", "sqlite");
    EXPECT_FALSE(again.movedAside());
    EXPECT_EQ(clipNames(again), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
}

}  // namespace
