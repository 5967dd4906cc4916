/*
 * Checks kit::writeAheadLogOrigin, which inspects a database file and the -wal log beside it. It
 * answers ThisFile when the log was begun from that file, Elsewhere when it belongs to another
 * file or state, None when it is absent or unusable, and Refused when SQLite would refuse it.
 * loggedFile prepares a file in WAL mode with its log kept and, when asked, with setMarksLogStart
 * on, so each new log begins with a mark commit. copyAsLeft then freezes file and log as a crash
 * would leave them. Other tests check that read-only views change nothing on disk and what marking
 * costs.
 */
#include "kit/sqlite/WriteAheadLog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "kit/sqlite/Database.h"
#include "kit/sqlite/Transaction.h"
#include "kit/testing/AppTest.h"
#include "tests/support/ForeignDatabases.h"

namespace {

namespace fs = std::filesystem;
using kit::Database;
using kit::LogOrigin;
using kit::testing::TempDir;

std::string bytesOf(const fs::path& file) {
    // Reads the whole file as raw bytes, so a binary log can be saved and written back later.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path wal(const fs::path& db) {
    // SQLite keeps the log at the database path with -wal appended.
    return db.string() + "-wal";
}

// Copies the file and its log as they are while a connection still has them open: what a crash
// of the writer would leave.
void copyAsLeft(const fs::path& from, const fs::path& to) {
    // Any log already at the destination is removed first, so the copy never pairs with a stale
    // log when the source has none.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::remove(wal(to));
    if (fs::exists(wal(from))) fs::copy_file(wal(from), wal(to));
}

// A file in write-ahead-log mode whose log is kept (emptied whenever it is begun again or folded
// in at closing), with a table of rows, every commit so far folded into the file.
std::unique_ptr<Database> loggedFile(const fs::path& path, bool marks, const char* table = "t",
                                     int pageSize = 4096) {
    auto db = std::make_unique<Database>(path);
    EXPECT_TRUE(db->open());
    // Page size only takes effect while the file is still empty, so it is set before WAL mode and
    // the first table; the 1024-byte case relies on this.
    EXPECT_TRUE(db->executeStatements("PRAGMA page_size=" + std::to_string(pageSize)));
    EXPECT_TRUE(db->executeStatements(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA journal_size_limit=0"));
    EXPECT_TRUE(db->setKeepsWriteAheadLog(true));
    EXPECT_TRUE(db->executeStatements(std::string("CREATE TABLE ") + table +
                                      " (id INTEGER PRIMARY KEY, v TEXT);"
                                      "INSERT INTO " +
                                      table + " (v) VALUES ('first');"));
    // TRUNCATE folds every commit so far into the file and empties the log, so the log is empty
    // when marking is switched on.
    EXPECT_TRUE(db->executeStatements("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (marks) {
        // Switched on last, so the setup's own commits are not marked; the first write afterwards
        // begins a marked log.
        EXPECT_TRUE(db->setMarksLogStart(true));
    }
    return db;
}

void insert(Database& db, const char* table = "t", const std::string& value = "row") {
    ASSERT_TRUE(db.executeUpdate(std::string("INSERT INTO ") + table + " (v) VALUES (?)", value));
}

class WriteAheadLogTest : public ::testing::Test {
protected:
    fs::path file(const std::string& name) const { return dir.path() / name; }
    // Each test gets a fresh temporary directory; file() builds paths inside it.
    TempDir dir;
};

TEST_F(WriteAheadLogTest, ALogIsTheFilesOwnOnlyWhenItWasBegunFromTheFile) {
    struct Case {
        const char* name;
        // Leaves a file, and maybe a log beside it, at the path given.
        std::function<void(const fs::path&)> make;
        LogOrigin want;
    };
    const Case cases[] = {
        {"no log beside a file in rollback mode",
         [](const fs::path& p) {
             Database db(p);
             ASSERT_TRUE(db.open());
             ASSERT_TRUE(db.executeStatements("CREATE TABLE t (v)"));
         },
         LogOrigin::None},
        {"a log emptied by an orderly close",
         [](const fs::path& p) {
             // An orderly close folds the log into the file and empties it; the kept log exists
             // but holds nothing to attribute.
             auto db = loggedFile(p, true);
             insert(*db);
             db->close();
             ASSERT_TRUE(fs::exists(wal(p)));
         },
         LogOrigin::None},
        {"the file's own log: a write after opening",
         [this](const fs::path& p) {
             // Built at w.db and copied while still open, since closing would fold the log in and
             // empty it.
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             insert(*db);
             copyAsLeft(file("w.db"), p);
         },
         LogOrigin::ThisFile},
        {"the file's own log: a transaction first",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             kit::Transaction transaction(*db);
             ASSERT_TRUE(transaction.began());
             insert(*db);
             ASSERT_TRUE(transaction.commit());
             copyAsLeft(file("w.db"), p);
         },
         LogOrigin::ThisFile},
        {"the file's own log: a transaction begun by a plain BEGIN first",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             // Plain BEGIN and COMMIT, sent around the wrapper's transaction calls, must still
             // leave the log marked.
             ASSERT_TRUE(db->executeUpdate("BEGIN"));
             insert(*db);
             ASSERT_TRUE(db->executeUpdate("COMMIT"));
             copyAsLeft(file("w.db"), p);
         },
         LogOrigin::ThisFile},
        {"the file's own log: begun again after a script's checkpoint emptied it",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             // Run as a script, the checkpoint empties the log and the next insert begins it
             // again, and that new log must be marked too.
             ASSERT_TRUE(db->executeStatements("PRAGMA wal_checkpoint(TRUNCATE)"));
             insert(*db);
             copyAsLeft(file("w.db"), p);
         },
         LogOrigin::ThisFile},
        {"the file's own log: begun again after a checkpoint statement",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             // A lower-case checkpoint with leading blanks, sent through executeUpdate, must still
             // leave the next log marked.
             ASSERT_TRUE(db->executeUpdate("  pragma wal_checkpoint(RESTART)"));
             insert(*db);
             copyAsLeft(file("w.db"), p);
         },
         LogOrigin::ThisFile},
        {"the file's own log: begun again after its size set off a checkpoint",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             // Enough pages in one commit for the log to be checkpointed after it.
             ASSERT_TRUE(db->executeUpdate(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100)"
                 " INSERT INTO t (v) SELECT hex(randomblob(2000)) FROM n"));
             insert(*db);
             copyAsLeft(file("w.db"), p);
             // Begun again: the log holds the one row's commit, not the large one.
             EXPECT_LT(fs::file_size(wal(p)), 100000u);
         },
         LogOrigin::ThisFile},
        {"the file's own log: begun again after the mark's own commit set off a checkpoint",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             // One frame per update, up to one short of the size that sets off a checkpoint.
             const auto frames = [&] {
                 // File size minus the 32-byte log header, divided by a frame: a 24-byte frame
                 // header plus a 4096-byte page.
                 return (fs::file_size(wal(file("w.db"))) - 32) / (24 + 4096);
             };
             // Each update rewrites the same page in its own commit, so each adds exactly one
             // frame.
             for (int64_t i = 0; frames() < 999; ++i)
                 ASSERT_TRUE(db->executeUpdate("UPDATE t SET v = ? WHERE id = 1", i));
             ASSERT_EQ(frames(), 999u);
             // A pragma lets the log start anew: the next write is marked first, and that mark
             // is the commit that reaches the size.
             auto rs = db->executeQuery("PRAGMA user_version");
             ASSERT_TRUE(rs.next());
             rs.close();
             // This write is the marked one and brings the log to 1000 frames, so the checkpoint
             // it sets off follows the mark itself.
             insert(*db, "t", "after");
             copyAsLeft(file("w.db"), p);
         },
         LogOrigin::ThisFile},
        {"the file's own log, part of it already folded into the file",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             ASSERT_TRUE(db->executeStatements("CREATE TABLE grown (v)"));
             // Saves the log holding both commits before a PASSIVE checkpoint folds them into the
             // file; writing it back afterwards leaves file and log overlapping.
             const std::string log = bytesOf(wal(file("w.db")));
             ASSERT_TRUE(db->executeStatements("PRAGMA wal_checkpoint(PASSIVE)"));
             copyAsLeft(file("w.db"), p);
             std::ofstream(wal(p), std::ios::binary | std::ios::trunc) << log;
         },
         LogOrigin::ThisFile},
        {"a log whose last commit was cut short keeps its earlier ones",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             // Size after the first insert. Cutting to 100 bytes past it leaves the 3000-byte
             // row's commit incomplete but the earlier ones whole.
             const auto whole = fs::file_size(wal(file("w.db")));
             insert(*db, "t", std::string(3000, 'x'));
             copyAsLeft(file("w.db"), p);
             fs::resize_file(wal(p), whole + 100);
         },
         LogOrigin::ThisFile},
        {"a log written without marking",
         [this](const fs::path& p) {
             // The same writes without marking: the log's origin cannot be shown, so it counts as
             // Elsewhere.
             auto db = loggedFile(file("w.db"), false);
             insert(*db);
             copyAsLeft(file("w.db"), p);
         },
         LogOrigin::Elsewhere},
        {"the log of another database",
         [this](const fs::path& p) {
             // app.db is closed in order, then another file's marked log replaces app.db's emptied
             // one.
             loggedFile(p, true)->close();
             auto other = loggedFile(file("other.db"), true, "notes");
             insert(*other, "notes", "foreign");
             fs::copy_file(wal(file("other.db")), wal(p), fs::copy_options::overwrite_existing);
         },
         LogOrigin::Elsewhere},
        {"the log of another database, with pages of another size",
         [this](const fs::path& p) {
             loggedFile(p, true)->close();
             // The same table name as app.db, but with 1024-byte pages.
             auto other = loggedFile(file("other.db"), true, "t", 1024);
             insert(*other);
             fs::copy_file(wal(file("other.db")), wal(p), fs::copy_options::overwrite_existing);
         },
         LogOrigin::Elsewhere},
        {"the log of an older state of the same file",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             // Saves the log of the first insert, then two TRUNCATE checkpoints move the file past
             // it; written back, that log matches an earlier state of the file.
             const std::string log = bytesOf(wal(file("w.db")));
             ASSERT_TRUE(db->executeStatements("PRAGMA wal_checkpoint(TRUNCATE)"));
             ASSERT_TRUE(db->executeStatements("CREATE TABLE later (v)"));
             ASSERT_TRUE(db->executeStatements("PRAGMA wal_checkpoint(TRUNCATE)"));
             copyAsLeft(file("w.db"), p);
             std::ofstream(wal(p), std::ios::binary | std::ios::trunc) << log;
         },
         LogOrigin::Elsewhere},
        {"a log whose header does not check",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             copyAsLeft(file("w.db"), p);
             std::fstream f(wal(p), std::ios::in | std::ios::out | std::ios::binary);
             // Offset 28 lies inside the 32-byte log header, so the header's check fails and the
             // log reads as absent.
             f.seekp(28);
             f.put('\x5a');
         },
         LogOrigin::None},
        {"a log whose first frame does not check",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             copyAsLeft(file("w.db"), p);
             // In the change counter of the page: a byte the comparison with the file skips.
             std::fstream f(wal(p), std::ios::in | std::ios::out | std::ios::binary);
             // Skips the 32-byte log header and the first frame's 24-byte header, landing on byte
             // 25 of that frame's page.
             f.seekp(32 + 24 + 25);
             f.put('\x5a');
         },
         LogOrigin::None},
        {"a log cut inside its first commit",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             copyAsLeft(file("w.db"), p);
             // The header, a frame header, and only 100 of the page's 4096 bytes: no commit in it
             // is complete.
             fs::resize_file(wal(p), 32 + 24 + 100);
         },
         LogOrigin::None},
        {"a log beside a file cut to nothing",
         [this](const fs::path& p) {
             auto db = loggedFile(file("w.db"), true);
             insert(*db);
             copyAsLeft(file("w.db"), p);
             // With the file emptied, a log that still holds commits cannot be its own.
             fs::resize_file(p, 0);
         },
         LogOrigin::Elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each case, so w.db, other.db and their logs from one case cannot affect
        // the next.
        for (const auto& e : fs::directory_iterator(dir.path()))
            fs::remove(e.path());
        const fs::path db = file("app.db");
        c.make(db);
        EXPECT_EQ(kit::writeAheadLogOrigin(db), c.want);
    }
}

TEST_F(WriteAheadLogTest, ReadOnlyViewsLeaveTheFileAndItsLogAsTheyWere) {
    // The user's file, with another database's log beside it.
    const fs::path db = file("app.db");
    {
        auto own = loggedFile(db, true);
        insert(*own, "t", "the user's");
    }
    // other.db is unmarked. It deletes the shared first row and adds "foreign", so replaying its
    // log over app.db hides app.db's own rows.
    auto other = loggedFile(file("other.db"), false);
    ASSERT_TRUE(other->executeUpdate("DELETE FROM t"));
    insert(*other, "t", "foreign");
    fs::copy_file(wal(file("other.db")), wal(db), fs::copy_options::overwrite_existing);
    // Byte copies taken before any reading, compared afterwards.
    const std::string fileBefore = bytesOf(db);
    const std::string logBefore = bytesOf(wal(db));
    ASSERT_FALSE(logBefore.empty());

    auto values = [&](Database::ReadView view) {
        Database reader(db);
        EXPECT_TRUE(reader.openReadOnly(view));
        std::vector<std::string> found;
        auto rs = reader.executeQuery("SELECT v FROM t ORDER BY id");
        while (rs.next())
            found.push_back(rs.stringForColumnIndex(0).value_or("NULL"));
        EXPECT_FALSE(rs.error());
        // A read-only view refuses writes.
        EXPECT_FALSE(reader.executeUpdate("INSERT INTO t (v) VALUES ('no')"));
        return found;
    };
    // FileAlone ignores the log and shows only what app.db itself holds.
    EXPECT_EQ(values(Database::ReadView::FileAlone),
              (std::vector<std::string>{"first", "the user's"}));
    // SQLite itself replays the foreign log: its row stands where the user's were.
    EXPECT_EQ(values(Database::ReadView::WithLog), (std::vector<std::string>{"foreign"}));
    EXPECT_EQ(bytesOf(db), fileBefore);
    EXPECT_EQ(bytesOf(wal(db)), logBefore);

    // A hot rollback journal beside the file: reading with it would play it back.
    fs::remove(wal(db));
    // The shared-memory file goes too, so nothing of the WAL setup stays beside app.db.
    fs::remove(db.string() + "-shm");
    {
        Database spilling(file("spill.db"));
        ASSERT_TRUE(spilling.open());
        // A one-page cache forces the transaction's changes into the file before commit, so a
        // -journal holding the old pages exists while it is open.
        ASSERT_TRUE(spilling.executeStatements("PRAGMA cache_size=1; CREATE TABLE s (v)"));
        kit::Transaction transaction(spilling);
        ASSERT_TRUE(spilling.executeStatements(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
            " INSERT INTO s SELECT hex(randomblob(400)) FROM n"));
        // Copied while the guard is still open, before its rollback at the end of this scope.
        fs::copy_file(file("spill.db-journal"), db.string() + "-journal");
    }
    const std::string journal = bytesOf(db.string() + "-journal");
    Database withJournal(db);
    // Opening succeeds, but the first query fails, since playing back the journal would mean
    // writing.
    ASSERT_TRUE(withJournal.openReadOnly(Database::ReadView::WithLog));
    auto rs = withJournal.executeQuery("SELECT COUNT(*) FROM t");
    EXPECT_FALSE(rs.next());
    EXPECT_TRUE(rs.error());
    rs.close();
    withJournal.close();
    // FileAlone still reads the file as it was, with the journal beside it left untouched.
    EXPECT_EQ(values(Database::ReadView::FileAlone),
              (std::vector<std::string>{"first", "the user's"}));
    EXPECT_EQ(bytesOf(db), fileBefore);
    EXPECT_EQ(bytesOf(db.string() + "-journal"), journal);
}

TEST_F(WriteAheadLogTest, MarkingKeepsTheUserVersionAndSyncingAndCostsOneCommitPerLog) {
    auto db = loggedFile(file("app.db"), true);
    // Values the mark must not disturb; FULL reads back as 2.
    ASSERT_TRUE(db->executeStatements("PRAGMA user_version = 1234; PRAGMA synchronous = FULL"));
    // Empties the log so its size below counts only the writes that follow.
    ASSERT_TRUE(db->executeStatements("PRAGMA wal_checkpoint(TRUNCATE)"));
    for (int i = 0; i < 5; ++i)
        insert(*db);
    auto rs = db->executeQuery("PRAGMA user_version");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.int64ForColumnIndex(0), 1234);
    rs.close();
    auto sync = db->executeQuery("PRAGMA synchronous");
    ASSERT_TRUE(sync.next());
    EXPECT_EQ(sync.int64ForColumnIndex(0), 2) << "FULL again after the mark";
    sync.close();
    // The mark, then one frame for each row: no mark between the rows.
    constexpr size_t frame = 24 + 4096;
    // The 32-byte header plus six frames of 4120 bytes each: one mark and five rows.
    EXPECT_EQ(fs::file_size(wal(file("app.db"))), 32 + 6 * frame);
}

}  // namespace

TEST_F(WriteAheadLogTest, AMarkThatCannotBeWrittenLeavesSyncingAsItWas) {
    auto db = loggedFile(file("app.db"), true);
    ASSERT_TRUE(db->executeStatements("PRAGMA synchronous = FULL"));
    // With no busy wait, a locked database fails the write at once instead of retrying.
    ASSERT_TRUE(db->executeUpdate("PRAGMA busy_timeout = 0"));
    {
        // Another connection holds the write lock: the mark's write is refused at once.
        Database other(file("app.db"));
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(other.beginTransaction());
        // This is the first write since marking was switched on, so the mark comes first and is
        // refused along with the insert.
        EXPECT_FALSE(db->executeUpdate("INSERT INTO t (v) VALUES ('refused')"));
        ASSERT_TRUE(other.rollback());
    }
    auto sync = db->executeQuery("PRAGMA synchronous");
    ASSERT_TRUE(sync.next());
    EXPECT_EQ(sync.int64ForColumnIndex(0), 2) << "FULL still, after the refused mark";
    sync.close();
    // The next write is marked all the same.
    insert(*db, "t", "kept");
    // The successful write after the refusal must still have begun a marked log.
    copyAsLeft(file("app.db"), file("left.db"));
    EXPECT_EQ(kit::writeAheadLogOrigin(file("left.db")), LogOrigin::ThisFile);
}

namespace {

TEST_F(WriteAheadLogTest, ALogOfAnotherVersionIsRefusedAndALinkedFilesLogIsBesideItsTarget) {
    const fs::path db = file("a.sqlite");
    const fs::path other = file("other.sqlite");
    loggedFile(db, true)->close();
    {
        auto writer = loggedFile(other, true, "theirs");
        insert(*writer, "theirs");
        copyAsLeft(other, file("left.sqlite"));
    }
    const std::string foreign = bytesOf(wal(file("left.sqlite")));
    // Longer than the 32-byte header, so there are frames past it to carry over.
    ASSERT_GT(foreign.size(), 32u);

    // Another format version under a header whose checksum holds: SQLite will not open the file.
    std::string later = foreign;
    jvtest::setWriteAheadLogVersion(later, 3007001);
    std::ofstream(wal(db), std::ios::binary | std::ios::trunc) << later;
    EXPECT_EQ(kit::writeAheadLogOrigin(db), LogOrigin::Refused);
    {
        Database reader(db);
        ASSERT_TRUE(reader.openReadOnly(Database::ReadView::WithLog));
        auto rs = reader.executeQuery("SELECT COUNT(*) FROM t");
        EXPECT_FALSE(rs.next());
        ASSERT_TRUE(rs.error());
        // Extended result codes keep the primary code in their low byte, so masking compares with
        // SQLITE_CANTOPEN whatever the extension.
        EXPECT_EQ(rs.error()->code & 0xff, SQLITE_CANTOPEN) << *rs.error();
    }
    // With the checksum left as it was, SQLite passes over the header and the log as if absent.
    std::string broken = foreign;
    // Changes one header byte without updating the header's checksum.
    broken[7] = static_cast<char>(broken[7] + 1);
    std::ofstream(wal(db), std::ios::binary | std::ios::trunc) << broken;
    EXPECT_EQ(kit::writeAheadLogOrigin(db), LogOrigin::None);

    // A path that is a symbolic link: SQLite reads the log beside the file it leads to.
    fs::remove(wal(db));
    const fs::path link = file("elsewhere") / "link.sqlite";
    fs::create_directories(link.parent_path());
    // The link sits in another directory, so its -wal path differs from the target's.
    fs::create_symlink(db, link);
    // No log exists beside the target yet.
    EXPECT_EQ(kit::writeAheadLogOrigin(link), LogOrigin::None);
    std::ofstream(wal(db), std::ios::binary | std::ios::trunc) << foreign;
    EXPECT_EQ(kit::writeAheadLogOrigin(link), LogOrigin::Elsewhere);
    fs::remove(wal(db));
    // A log beside the link's own path is ignored.
    std::ofstream(wal(link), std::ios::binary | std::ios::trunc) << foreign;
    EXPECT_EQ(kit::writeAheadLogOrigin(link), LogOrigin::None) << "not where SQLite reads it";
}

}  // namespace
