#pragma once
#include <filesystem>

namespace kit {

// Where the write-ahead log beside a database file ("<file>-wal") comes from, judged from the
// bytes of both as SQLite reads them when it opens the file: a log header whose checksum holds,
// then frames whose salts match the header and whose running checksums hold, up to the last
// frame that ends a commit. Only those frames are replayed.
//
// SQLite ties a log to nothing in its file: it replays any log that is consistent in itself over
// whatever file it lies beside, page numbers and all, and a foreign log can leave a file that
// still passes its integrity checks. A log is known for the file's own only when its writer
// made it so (Database::setMarksLogStart: each log begins with the file's first page as it
// was): the first page the file holds equals one of the log's first-page frames, but for the
// fields SQLite rewrites on each write of that page (the change counter, the counter its
// version number is valid for, and that version number). A log left from an earlier state of
// the same file passes too when the file's first page has not changed since.
enum class LogOrigin {
    None,       // no log, or nothing in it that SQLite would replay
    ThisFile,   // begun from the file as it stands
    Elsewhere,  // frames SQLite would replay that were not begun from this file (also when the
                // file's first page cannot be read)
    Refused,    // a log SQLite will not read at all (another format version under a header whose
                // checksum holds): every reading of the file fails while it lies there
};

// The log is looked for where SQLite looks: beside the file the path leads to, symbolic links
// resolved.
LogOrigin writeAheadLogOrigin(const std::filesystem::path& database);

}  // namespace kit
