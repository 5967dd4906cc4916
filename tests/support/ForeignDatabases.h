#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/sqlite/Database.h"
#include "kit/sqlite/Transaction.h"

namespace jvtest {

// Database files as other programs leave them, made with SQLite itself.

inline std::string databaseFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The write-ahead log of the database at `path` with a commit still in it, as a crash of its
// program leaves it: the file is made in write-ahead-log mode with `schema` folded in, then
// `write` is committed into its log, whose bytes are taken while the file is still open.
// With `marks`, the program marked its logs as this app does.
inline std::string pendingLogOf(const std::filesystem::path& path, const std::string& schema,
                                const std::string& write, bool marks = false) {
    kit::Database db(path);
    EXPECT_TRUE(db.open());
    EXPECT_TRUE(db.executeStatements("PRAGMA journal_mode=WAL"));
    EXPECT_TRUE(db.setKeepsWriteAheadLog(true));
    EXPECT_TRUE(db.executeStatements(schema));
    EXPECT_TRUE(db.executeStatements("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (marks) {
        EXPECT_TRUE(db.setMarksLogStart(true));
    }
    EXPECT_TRUE(db.executeUpdate(write));
    return databaseFileBytes(path.string() + "-wal");
}

// A hot rollback journal of another database at `path`, taken in the middle of a transaction
// large enough to have reached the file: SQLite plays such a journal back over whatever file it
// lies beside.
inline std::string hotJournalOf(const std::filesystem::path& path) {
    kit::Database db(path);
    EXPECT_TRUE(db.open());
    EXPECT_TRUE(db.executeStatements("PRAGMA cache_size=1; CREATE TABLE notes (n TEXT)"));
    kit::Transaction transaction(db);
    EXPECT_TRUE(db.executeStatements(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)"
        " INSERT INTO notes SELECT hex(randomblob(400)) FROM k"));
    return databaseFileBytes(path.string() + "-journal");
}

}  // namespace jvtest
