#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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

// Rewrites the format version in a write-ahead log's header and makes the header's checksum
// anew, as a writer of that version would have: SQLite checks the checksum before the version.
inline void setWriteAheadLogVersion(std::string& log, uint32_t version) {
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(log[i])); };
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            log[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put(4, version);
    // The low bit of the magic number: the words are summed as big-endian ones.
    const bool bigEndianWords = (byte(3) & 1) != 0;
    auto word = [&](size_t i) {
        return bigEndianWords
                   ? (byte(i) << 24) | (byte(i + 1) << 16) | (byte(i + 2) << 8) | byte(i + 3)
                   : (byte(i + 3) << 24) | (byte(i + 2) << 16) | (byte(i + 1) << 8) | byte(i);
    };
    uint32_t s0 = 0;
    uint32_t s1 = 0;
    for (size_t i = 0; i < 24; i += 8) {
        s0 += word(i) + s1;
        s1 += word(i + 4) + s0;
    }
    put(24, s0);
    put(28, s1);
}

}  // namespace jvtest
