// Opening the working copy: what is at its path is read as it stands before anything can write
// to it or fold a log into it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/base/Paths.h"
#include "kit/sqlite/WriteAheadLog.h"
#include "storage/IWDB.h"
#include "storage/IWDBCmntUseful.h"
#include "storage/IWDBJvVideos.h"
#include "storage/IWDBUcAccessToken.h"
#include "storage/IWDBUcUser.h"

namespace fs = std::filesystem;

namespace {

using Shape = std::map<std::string, std::set<std::string>>;

// Copies the bundle's database to the working path, owner read/write only. Written under a
// temporary name first so an interrupted copy never passes for a working copy.
void copyOwnerOnly(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return;
    const fs::path temp = to.string() + ".copying";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              ::fsync(fd) == 0;
    ::close(fd);
    if (ok) ok = ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
}

bool isBusy(const kit::Error& error) {
    const int primary = static_cast<int>(error.code & 0xff);
    return primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */;
}

// A read-only connection that finds a hot rollback journal beside the file refuses to read.
bool isJournalToPlayBack(const kit::Error& error) {
    return error.code == (8 /* SQLITE_READONLY */ | (3 << 8) /* _ROLLBACK */);
}

std::string quotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += c;
    }
    return quoted + "\"";
}

// The tables of an open database (but SQLite's own) with their columns; nullopt when they cannot
// be read. Plain pragmas: their table-valued forms cost a virtual table's set-up on each new
// connection, on the launch's road.
std::optional<Shape> shapeOf(kit::Database& db) {
    std::vector<std::string> tables;
    {
        auto rs = db.executeQuery(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite?_%' "
            "ESCAPE '?'");
        while (rs.next())
            if (auto name = rs.stringForColumnIndex(0)) tables.push_back(*name);
        if (rs.error()) return std::nullopt;
    }
    Shape shape;
    for (const auto& table : tables) {
        auto& columns = shape[table];
        auto rs = db.executeQuery("PRAGMA table_info(" + quotedIdentifier(table) + ")");
        while (rs.next())
            if (auto name = rs.stringForColumnIndex(1)) columns.insert(*name);
        if (rs.error()) return std::nullopt;
    }
    return shape;
}

std::optional<int64_t> pragmaValue(kit::Database& db, const char* sql) {
    auto rs = db.executeQuery(sql);
    if (!rs.next()) return std::nullopt;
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

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

// "<base><tag>-<local time>", with "-2", "-3"... when a name of that second is taken by any of
// the names the suffixes make.
std::string freeDatedName(const std::string& base, const std::string& tag,
                          std::initializer_list<const char*> suffixes) {
    const std::string dated = base + tag + "-" + localTimeStamp();
    std::string name = dated;
    std::error_code ec;
    auto taken = [&](const std::string& candidate) {
        return std::any_of(suffixes.begin(), suffixes.end(),
                           [&](const char* suffix) { return fs::exists(candidate + suffix, ec); });
    };
    for (int n = 2; taken(name); ++n)
        name = dated + "-" + std::to_string(n);
    return name;
}

const char* const kLogSuffixes[] = {"-wal", "-shm", "-journal"};

// Renames the file with its logs to "<file>.<tag>-<local time>" (each log keeping its suffix
// after that name); the file's new name, or nullopt when it could not be moved.
std::optional<fs::path> moveAside(const fs::path& path, const std::string& tag) {
    const std::string aside =
        freeDatedName(path.string(), "." + tag, {"", "-wal", "-shm", "-journal"});
    if (::rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
    // The logs belong to the file moved: left in place they would be read as the fresh copy's.
    std::error_code ec;
    for (const char* suffix : kLogSuffixes) {
        const fs::path part = path.string() + suffix;
        if (fs::exists(part, ec)) (void)::rename(part.c_str(), (aside + suffix).c_str());
    }
    return aside;
}

// Renames the logs beside the file that are not its own to "<file><suffix>.foreign-<local
// time>": the write-ahead log with its index when writeAheadLog, and a rollback journal with
// content (once in write-ahead-log mode the app's file keeps no journal past a commit; before,
// on its first opening, it holds nothing of the user's). The first new name, or nullopt when
// one could not be moved.
std::optional<fs::path> moveLogsAside(const fs::path& path, bool writeAheadLog) {
    std::error_code ec;
    std::vector<std::string> suffixes;
    if (writeAheadLog) suffixes = {"-wal", "-shm"};
    const fs::path journal = path.string() + "-journal";
    if (fs::exists(journal, ec) && fs::file_size(journal, ec) > 0) suffixes.push_back("-journal");
    std::optional<fs::path> first;
    for (const auto& suffix : suffixes) {
        const fs::path part = path.string() + suffix;
        if (!fs::exists(part, ec)) continue;
        const std::string aside = freeDatedName(part.string(), ".foreign", {""});
        if (::rename(part.c_str(), aside.c_str()) != 0) return std::nullopt;
        if (!first) first = aside;
    }
    return first;
}

}  // namespace

IWDB::IWDB(const std::string& name, const std::string& type)
    : db_(kit::Paths::documents() / (name + "." + type)) {
    using Verdict = Inspection::Verdict;
    const fs::path packaged = kit::Paths::bundle() / (name + "." + type);
    const fs::path& path = db_.path();
    std::error_code ec;
    if (!fs::exists(path, ec)) copyOwnerOnly(packaged, path);
    // Only the copy may create the working file: an empty database left behind by a failed
    // copy would stop every later launch from copying.
    if (!fs::exists(path, ec)) return;

    // SQLite would replay a log that another database left beside the file over the user's
    // data, and a foreign file would fail every statement of every later launch. Both are kept
    // (someone may want what they hold), never deleted.
    const auto origin = kit::writeAheadLogOrigin(path);
    Inspection found{.verdict = Verdict::LogNotOwn};
    // The usual launch, where no log beside the file is another's to play back, reads on the
    // connection the app goes on with, kept from folding its log into a file that may yet be
    // moved aside.
    const fs::path journal = path.string() + "-journal";
    const bool journalBeside = fs::exists(journal, ec) && fs::file_size(journal, ec) > 0;
    if (origin != kit::LogOrigin::Elsewhere && !journalBeside && db_.openExisting() &&
        db_.setFoldsLogOnClose(false)) {
        found = inspect(db_);
        if (found.verdict != Verdict::Ours && found.verdict != Verdict::Busy) db_.close();
    } else if (origin != kit::LogOrigin::Elsewhere) {
        found = inspect(kit::Database::ReadView::WithLog);
    }
    if (found.verdict == Verdict::LogNotOwn) {
        found = inspect(kit::Database::ReadView::FileAlone);
        if (found.verdict == Verdict::Ours) {
            auto aside = moveLogsAside(path, origin == kit::LogOrigin::Elsewhere);
            if (!aside) return;  // never opened over a log that is not its own
            movedAside_ = IWDBMovedAside{IWDBMovedAside::Kind::Log, *aside};
            found = inspect(kit::Database::ReadView::WithLog);
        }
    }
    if (found.verdict == Verdict::Damaged || found.verdict == Verdict::Foreign ||
        found.verdict == Verdict::LogNotOwn) {
        const bool damaged = found.verdict == Verdict::Damaged;
        auto aside = moveAside(path, damaged ? "damaged" : "foreign");
        if (!aside) return;
        movedAside_ = IWDBMovedAside{
            damaged ? IWDBMovedAside::Kind::Damaged : IWDBMovedAside::Kind::Foreign, *aside};
        copyOwnerOnly(packaged, path);
        found = inspect(kit::Database::ReadView::WithLog);
    }
    // A file another process holds locked is busy, not damaged: it stays where it is and is used.
    if (found.verdict != Verdict::Ours && found.verdict != Verdict::Busy) return;
    if (!db_.openExisting()) return;
    (void)db_.setFoldsLogOnClose(true);
    if (found.verdict == Verdict::Ours) stamp(found);

    // The write-ahead log costs one sync per commit instead of several; full syncing keeps
    // a commit (a clip's row, its object key, a saved token) through a power cut as well,
    // where normal syncing would keep it only through a crash of the app.
    // Settings a file may refuse (a read-only copy): the statements work without them.
    (void)db_.executeUpdate("PRAGMA journal_mode=WAL");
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

IWDB::Inspection IWDB::inspect(kit::Database::ReadView view) const {
    kit::Database reader(db_.path());
    if (!reader.openReadOnly(view)) return {};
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
        if (const auto& error = rs.error()) {
            if (isBusy(*error)) found.verdict = Verdict::Busy;
            if (isJournalToPlayBack(*error)) found.verdict = Verdict::LogNotOwn;
            return found;
        }
        if (!whole) return found;
    }
    // A file cut to nothing is a valid empty database to SQLite, yet it holds no table at all.
    const auto shape = shapeOf(reader);
    if (!shape || shape->empty()) return found;
    const auto id = pragmaValue(reader, "PRAGMA application_id");
    const auto identity = pragmaValue(reader, "PRAGMA user_version");
    if (!id || !identity) return found;
    found.marked = *id == kApplicationId;
    found.identity = *identity;
    // A file with the mark may hold more than this build needs (a later build's); one without
    // it is the app's only with exactly the tables and columns an earlier build shipped.
    const bool ours =
        found.marked ? holdsAll(*shape, neededShape()) : *id == 0 && *shape == neededShape();
    found.verdict = ours ? Verdict::Ours : Verdict::Foreign;
    return found;
}

void IWDB::stamp(const Inspection& found) {
    if (found.marked && found.identity != 0) return;
    auto rs = db_.executeQuery("SELECT abs(random() % 2147483646) + 1");
    if (!rs.next()) return;
    const int64_t identity = found.identity != 0 ? found.identity : rs.int64ForColumnIndex(0);
    rs.close();
    if (!db_.beginTransaction()) return;
    if (!db_.executeUpdate("PRAGMA application_id = " + std::to_string(kApplicationId)) ||
        !db_.executeUpdate("PRAGMA user_version = " + std::to_string(identity)) || !db_.commit()) {
        (void)db_.rollback();
        return;
    }
    // Folded into the file now, a log the app begins later starts from the stamped page.
    (void)db_.executeStatements("PRAGMA wal_checkpoint(TRUNCATE)");
}
