// Opening the working copy: what is at its path is read as it stands before anything can write
// to it or fold a log into it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kit/base/Paths.h"
#include "kit/base/Try.h"
#include "kit/sqlite/WriteAheadLog.h"
#include "storage/IWDB.h"
#include "storage/IWDBCmntUseful.h"
#include "storage/IWDBFiles.h"
#include "storage/IWDBJvVideos.h"
#include "storage/IWDBUcAccessToken.h"
#include "storage/IWDBUcUser.h"

namespace fs = std::filesystem;

namespace {

using Shape = std::map<std::string, std::set<std::string>>;

constexpr int kSqliteReadOnlyRollback = 8 /* SQLITE_READONLY */ | (3 << 8) /* _ROLLBACK */;
// What one launch may find changed between two looks at the working path (a log moved aside, a
// fresh copy put in place, another launch's doing) before it stops looking.
constexpr int kMaxLooks = 6;

// Only what SQLite says of the bytes themselves is damage. A read or write the system refused
// (permissions, a full disk, an I/O error, a lock held) says nothing about them: the file is left
// as it is.
bool isDamage(const kit::Error& error) {
    const int primary = static_cast<int>(error.code & 0xff);
    return primary == 11 /* SQLITE_CORRUPT */ || primary == 26 /* SQLITE_NOTADB */;
}

std::string quotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += c;
    }
    return quoted + "\"";
}

// The tables of an open database (but SQLite's own) with their columns. Plain pragmas: their
// table-valued forms cost a virtual table's set-up on each new connection, on the launch's road.
kit::Result<Shape> shapeOf(kit::Database& db) {
    std::vector<std::string> tables;
    {
        auto rs = db.executeQuery(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite?_%' "
            "ESCAPE '?'");
        while (rs.next())
            if (auto name = rs.stringForColumnIndex(0)) tables.push_back(*name);
        if (rs.error()) return *rs.error();
    }
    Shape shape;
    for (const auto& table : tables) {
        auto& columns = shape[table];
        auto rs = db.executeQuery("PRAGMA table_info(" + quotedIdentifier(table) + ")");
        while (rs.next())
            if (auto name = rs.stringForColumnIndex(1)) columns.insert(*name);
        if (rs.error()) return *rs.error();
    }
    return shape;
}

kit::Result<int64_t> pragmaValue(kit::Database& db, const char* sql) {
    auto rs = db.executeQuery(sql);
    if (!rs.next())
        return rs.error().value_or(kit::Error{"IWDB", 0, std::string("no answer to ") + sql});
    return rs.int64ForColumnIndex(0);
}

// The tables the row models read and write, with the columns they declare: what the app needs
// (the bundle's file ships exactly these).
const Shape& neededShape() {
    static const Shape shape = [] {
        Shape s;
        auto add = [&]<class T>() {
            auto& columns = s[IWBaseDBModel::getTableName<T>()];
            for (const auto& column : getPropertyList<T>())
                columns.insert(column);
        };
        add.template operator()<IWDBUcUser>();
        add.template operator()<IWDBUcAccessToken>();
        add.template operator()<IWDBJvVideos>();
        add.template operator()<IWDBCmntUseful>();
        return s;
    }();
    return shape;
}

bool holdsAll(const Shape& have, const Shape& needed) {
    return std::all_of(needed.begin(), needed.end(), [&](const auto& table) {
        auto it = have.find(table.first);
        return it != have.end() && std::includes(it->second.begin(), it->second.end(),
                                                 table.second.begin(), table.second.end());
    });
}

bool sameFile(const fs::path& path, const struct stat& before) {
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && now.st_dev == before.st_dev &&
           now.st_ino == before.st_ino;
}

}  // namespace

IWDB::IWDB(const std::string& name, const std::string& type)
    : db_(kit::Paths::documents() / (name + "." + type)) {
    openChecked(kit::Paths::bundle() / (name + "." + type));
}

void IWDB::openChecked(const fs::path& packaged) {
    using Verdict = Inspection::Verdict;
    const fs::path& path = db_.path();
    IWDBFiles::removeLeftPreparations(path);

    // SQLite would replay a log that another database left beside the file over the user's
    // data, and a foreign file would fail every statement of every later launch. Both are kept
    // (someone may want what they hold), never deleted; and nothing is moved for a file that
    // could not be read.
    Inspection found;
    bool readOnlyLookedAgain = false;
    for (int look = 0;; ++look) {
        if (look == kMaxLooks) return refuse("it kept changing while it was read");
        if (!IWDBFiles::anythingAt(path)) {
            if (auto placed = putFreshCopy(packaged, path); !placed)
                return refuse("no copy of the bundled database could be made in its place: " +
                              placed.error().description);
            continue;
        }
        // SQLite reads the logs beside the file the path leads to.
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        // Gone since it was seen (another launch moved it, and may have put a copy there since);
        // only a link to nothing stays as it is, and is named.
        std::error_code linkError;
        if (ec == std::errc::no_such_file_or_directory &&
            !fs::is_symlink(fs::symlink_status(path, linkError)))
            continue;
        if (ec) return refuse("it cannot be reached: " + ec.message());
        struct stat before {};
        if (::stat(real.c_str(), &before) != 0) {
            if (errno == ENOENT) continue;  // moved since its path was resolved
            return refuse(std::string("it cannot be reached: ") + std::strerror(errno));
        }
        found = examine(real);
        // What was read is no longer at the path (another launch on the same home moved it
        // meanwhile): the verdict is about a file that is gone, so the path is looked at again.
        // SQLite, finding no file to open for writing, opens what is there a moment later for
        // reading only: a file this process may write was then caught between a move and the
        // copy put in its place. It is looked at once more; a second read-only opening stands.
        const bool readOnlyByChance = !readOnlyLookedAgain && db_.isOpen() && db_.isReadOnly() &&
                                      ::access(real.c_str(), W_OK) == 0;
        readOnlyLookedAgain = readOnlyLookedAgain || readOnlyByChance;
        if (!sameFile(real, before) || readOnlyByChance) {
            db_.close();
            continue;
        }
        if (found.verdict == Verdict::LogNotOwn) {
            const Inspection alone = inspect(kit::Database::ReadView::FileAlone);
            if (alone.verdict == Verdict::Ours) {
                auto aside = IWDBFiles::moveLogsAside(real, found.logsNotOwn);
                if (!aside)
                    return refuse(std::string("a log beside it that is not its own cannot be "
                                              "moved aside: ") +
                                  std::strerror(errno));
                if (!movedAside_) movedAside_ = IWDBMovedAside{IWDBMovedAside::Kind::Log, *aside};
                continue;
            }
            found = alone;
        }
        if (found.verdict == Verdict::Unusable) return refuse(found.cause);
        if (found.verdict == Verdict::Ours) break;
        const bool damaged = found.verdict == Verdict::Damaged;
        // The copy is ready before anything is moved: when none can be made (a full disk), the
        // file stays where it was.
        auto fresh = IWDBFiles::prepareFreshCopy(packaged, path, kApplicationId);
        if (!fresh)
            return refuse(std::string(damaged ? "it is damaged" : "it is not the app's") +
                          " and no fresh copy can be made beside it: " + fresh.error().description);
        auto aside = IWDBFiles::moveAside(path, damaged ? "damaged" : "foreign");
        // Gone meanwhile: another launch moved it.
        if (!aside && errno != ENOENT) {
            const int error = errno;
            IWDBFiles::removeWithLogs(*fresh);
            return refuse(std::string("it cannot be moved aside: ") + std::strerror(error));
        }
        if (aside && (!movedAside_ || movedAside_->kind == IWDBMovedAside::Kind::Log))
            movedAside_ = IWDBMovedAside{
                damaged ? IWDBMovedAside::Kind::Damaged : IWDBMovedAside::Kind::Foreign, *aside};
        if (auto placed = IWDBFiles::publish(*fresh, path); !placed)
            return refuse("no fresh copy could be put in its place: " + placed.error().description);
    }

    if (!db_.isOpen()) {
        if (auto opened = db_.openExisting(); !opened) return refuse(opened.error().description);
    }
    if (auto why = readOnlyReason()) return refuse(*why);
    (void)db_.setFoldsLogOnClose(true);
    if (auto stamped = stamp(found); !stamped) return refuse(stamped.error().description);

    // The write-ahead log costs one sync per commit instead of several; full syncing keeps
    // a commit (a clip's row, its object key, a saved token) through a power cut as well,
    // where normal syncing would keep it only through a crash of the app.
    if (auto mode = db_.executeUpdate("PRAGMA journal_mode=WAL"); !mode)
        return refuse(mode.error().description);
    (void)db_.executeUpdate("PRAGMA synchronous=FULL");
    // Every launch opens the file and most write soon (a token, a clip): a log made anew
    // each time would cost its creation and a sync of the folder on the launch's road.
    (void)db_.setKeepsWriteAheadLog(true);
    // A kept log still holds the last session's pages, and the next open reads and checks
    // every one of them before its first statement. With a size limit set, the close that
    // checkpoints it also empties it, so the launch's first read finds nothing to recover.
    (void)db_.executeUpdate("PRAGMA journal_size_limit=1048576");
    // The next launch tells a log the app began from one left by something else.
    (void)db_.setMarksLogStart(true);
}

kit::Result<void> IWDB::putFreshCopy(const fs::path& packaged, const fs::path& path) {
    auto fresh = KIT_TRY(IWDBFiles::prepareFreshCopy(packaged, path, kApplicationId));
    return IWDBFiles::publish(fresh, path);
}

IWDB::Inspection IWDB::examine(const fs::path& real) {
    using Verdict = Inspection::Verdict;
    std::error_code ec;
    const fs::path journal = real.string() + "-journal";
    const bool journalBeside = fs::exists(journal, ec) && fs::file_size(journal, ec) > 0;
    const auto origin = kit::writeAheadLogOrigin(real);
    if (origin == kit::LogOrigin::Elsewhere || origin == kit::LogOrigin::Refused) {
        Inspection found;
        found.verdict = Verdict::LogNotOwn;
        found.logsNotOwn = {"-wal", "-shm"};
        // A rollback journal with content lies beside a file in write-ahead-log mode only when
        // something else left it (the app's copies are in that mode from the start).
        if (journalBeside) found.logsNotOwn.push_back("-journal");
        return found;
    }
    Inspection found;
    if (journalBeside) {
        found = inspect(kit::Database::ReadView::WithLog);
    } else {
        // The usual launch, where no log beside the file is another's to play back, reads on the
        // connection the app goes on with, kept from folding its log into a file that may yet
        // be moved aside.
        if (auto opened = db_.openExisting(); !opened) return fromError(opened.error());
        if (auto kept = db_.setFoldsLogOnClose(false); !kept) return fromError(kept.error());
        found = inspect(db_);
        if (found.verdict != Verdict::Ours) db_.close();
    }
    if (found.verdict == Verdict::LogNotOwn) found.logsNotOwn = {"-journal"};
    return found;
}

std::optional<std::string> IWDB::readOnlyReason() const {
    if (db_.isReadOnly()) return "it can be read but not written";
    // Root writes any file, but one that lets no one write it was made read-only on purpose.
    struct stat st {};
    if (::stat(db_.path().c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("it is read-only (its permissions, ") + mode + ", let no one write it)";
    }
    return std::nullopt;
}

void IWDB::refuse(const std::string& cause) {
    db_.close();
    unusable_ = "the local database " + db_.path().string() + " cannot be used: " + cause;
}

IWDB::Inspection IWDB::fromError(const kit::Error& error) {
    using Verdict = Inspection::Verdict;
    Inspection found;
    if (isDamage(error)) return found;
    // A read-only connection that finds a hot rollback journal beside the file refuses to read.
    if (error.code == kSqliteReadOnlyRollback) {
        found.verdict = Verdict::LogNotOwn;
        return found;
    }
    found.verdict = Verdict::Unusable;
    found.cause = error.description + " (SQLite code " + std::to_string(error.code) + ")";
    return found;
}

IWDB::Inspection IWDB::inspect(kit::Database::ReadView view) const {
    kit::Database reader(db_.path());
    if (auto opened = reader.openReadOnly(view); !opened) return fromError(opened.error());
    return inspect(reader);
}

IWDB::Inspection IWDB::inspect(kit::Database& reader) {
    using Verdict = Inspection::Verdict;
    Inspection found;
    // The quick check reads every page once without checking indexes against their tables:
    // enough to tell a truncated or overwritten file, and cheap for a file this small.
    {
        auto rs = reader.executeQuery("PRAGMA quick_check");
        const bool whole = rs.next() && rs.stringForColumnIndex(0) == "ok" && !rs.next();
        if (const auto& error = rs.error()) return fromError(*error);
        if (!whole) return found;
    }
    // A file cut to nothing is a valid empty database to SQLite, yet it holds no table at all.
    const auto shape = shapeOf(reader);
    if (!shape) return fromError(shape.error());
    if (shape->empty()) return found;
    const auto id = pragmaValue(reader, "PRAGMA application_id");
    if (!id) return fromError(id.error());
    const auto identity = pragmaValue(reader, "PRAGMA user_version");
    if (!identity) return fromError(identity.error());
    found.marked = *id == kApplicationId;
    found.identity = *identity;
    // A file with the mark may hold more than this build needs (a later build's); one without
    // it is the app's only with exactly the tables and columns an earlier build shipped.
    const bool ours =
        found.marked ? holdsAll(*shape, neededShape()) : *id == 0 && *shape == neededShape();
    found.verdict = ours ? Verdict::Ours : Verdict::Foreign;
    return found;
}

kit::Result<void> IWDB::stamp(const Inspection& found) {
    if (found.marked && found.identity != 0) return {};
    const int64_t identity =
        found.identity != 0 ? found.identity
                            : KIT_TRY(pragmaValue(db_, "SELECT abs(random() % 2147483646) + 1"));
    KIT_TRY(db_.beginTransaction());
    auto written = [&]() -> kit::Result<void> {
        KIT_TRY(db_.executeUpdate("PRAGMA application_id = " + std::to_string(kApplicationId)));
        KIT_TRY(db_.executeUpdate("PRAGMA user_version = " + std::to_string(identity)));
        return db_.commit();
    }();
    if (!written) {
        (void)db_.rollback();
        return written;
    }
    // Folded into the file now, a log the app begins later starts from the stamped page.
    (void)db_.executeStatements("PRAGMA wal_checkpoint(TRUNCATE)");
    return {};
}
