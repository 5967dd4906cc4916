#include "storage/IWDBFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/base/Files.h"
#include "kit/base/Try.h"
#include "kit/sqlite/Database.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFilesErrorDomain = "IWDBFiles";
// Past this many taken names a move gives up rather than count on for ever.
constexpr int kMaxNameTries = 1000;
const char* const kPreparingTag = ".fresh-";

kit::Error systemError(const std::string& what, int error) {
    return kit::Error{kFilesErrorDomain, error, what + ": " + std::strerror(error)};
}

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

bool isNotSupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// Moves from to "<base>", "<base>-2", "<base>-3"... (the first that is free, none of its names
// with the suffixes taken either); the name it went to.
std::optional<std::string> moveToFreeName(const fs::path& from, const std::string& base,
                                          const std::vector<const char*>& alsoFree) {
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = false;
        for (const char* suffix : alsoFree)
            taken = taken || IWDBFiles::anythingAt(name + suffix);
        if (taken) continue;
        if (IWDBFiles::moveNoReplace(from, name)) return name;
        if (errno != EEXIST) return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

bool syncPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool IWDBFiles::moveNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!isNotSupported(errno)) return false;
    // A second name made only where there is none, then the first let go: for a moment the file
    // has both, and an end in between leaves it under both, never under neither.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return true;
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return false;
    }
    if (!isNotSupported(errno)) return false;
    const int fd = ::open(to.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return false;
}

std::optional<fs::path> IWDBFiles::moveAside(const fs::path& file, const std::string& tag) {
    const auto aside = moveToFreeName(file, file.string() + "." + tag + "-" + localTimeStamp(),
                                      {"-wal", "-shm", "-journal"});
    if (!aside) return std::nullopt;
    // The logs belong to the file moved: left in place they would be read as the fresh copy's.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path log = file.string() + suffix;
        if (!anythingAt(log)) continue;
        // Its name beside the file's new one was free a moment ago; when something took it since,
        // the log keeps its bytes under a name of its own.
        if (!moveNoReplace(log, *aside + suffix)) (void)moveToFreeName(log, *aside + suffix, {});
    }
    return fs::path(*aside);
}

std::optional<fs::path> IWDBFiles::moveLogsAside(const fs::path& file,
                                                 const std::vector<std::string>& suffixes) {
    const std::string stamp = localTimeStamp();
    std::optional<fs::path> first;
    for (const auto& suffix : suffixes) {
        const fs::path log = file.string() + suffix;
        if (!anythingAt(log)) continue;
        const auto aside = moveToFreeName(log, log.string() + ".foreign-" + stamp, {});
        if (!aside) return std::nullopt;
        if (!first) first = *aside;
    }
    return first;
}

kit::Result<fs::path> IWDBFiles::prepareFreshCopy(const fs::path& bundled, const fs::path& file,
                                                  int32_t applicationId) {
    const auto bytes = kit::readFileBytes(bundled).value_or(std::vector<uint8_t>{});
    if (bytes.empty())
        return kit::Error{kFilesErrorDomain, ENOENT,
                          "the bundled database " + bundled.string() + " cannot be read"};
    const fs::path prepared = file.string() + kPreparingTag + std::to_string(::getpid());
    removeWithLogs(prepared);  // an earlier launch of this same process that did not finish
    auto fail = [&](kit::Error error) -> kit::Result<fs::path> {
        removeWithLogs(prepared);
        return error;
    };
    const int fd = ::open(prepared.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return fail(systemError("cannot make " + prepared.string(), errno));
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(systemError("cannot write " + prepared.string(), error));
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return fail(systemError("cannot write " + prepared.string(), errno));
    {
        kit::Database db(prepared);
        auto stamped = [&]() -> kit::Result<void> {
            KIT_TRY(db.openExisting());
            // Switched first: the mark and the number then go through the log, which the close
            // folds into the file and deletes, as it leaves no journal either.
            auto mode = db.executeQuery("PRAGMA journal_mode=WAL");
            if (!mode.next() || mode.stringForColumnIndex(0) != "wal")
                return mode.error().value_or(
                    kit::Error{kFilesErrorDomain, EINVAL, "the copy would not take a log"});
            mode.close();
            auto number = db.executeQuery("SELECT abs(random() % 2147483646) + 1");
            if (!number.next())
                return number.error().value_or(
                    kit::Error{kFilesErrorDomain, EIO, "no number for the copy"});
            const int64_t identity = number.int64ForColumnIndex(0);
            number.close();
            KIT_TRY(
                db.executeStatements("PRAGMA application_id = " + std::to_string(applicationId) +
                                     "; PRAGMA user_version = " + std::to_string(identity) +
                                     "; PRAGMA wal_checkpoint(TRUNCATE)"));
            return {};
        }();
        if (!stamped) return fail(stamped.error());
    }
    std::error_code ec;
    if (anythingAt(prepared.string() + "-journal") ||
        (anythingAt(prepared.string() + "-wal") &&
         fs::file_size(prepared.string() + "-wal", ec) > 0))
        return fail(kit::Error{kFilesErrorDomain, EIO, "the copy's log was not folded into it"});
    fs::remove(prepared.string() + "-wal", ec);
    fs::remove(prepared.string() + "-shm", ec);
    if (!syncPath(prepared, O_RDONLY))
        return fail(systemError("cannot sync " + prepared.string(), errno));
    return prepared;
}

kit::Result<void> IWDBFiles::publish(const fs::path& prepared, const fs::path& file) {
    if (!moveNoReplace(prepared, file)) {
        const int error = errno;
        removeWithLogs(prepared);
        if (error == EEXIST) return {};  // another launch's copy got there first
        return systemError("cannot rename " + prepared.string() + " to " + file.string(), error);
    }
    // The new name lasts through a power cut only once the folder is synced.
    (void)syncPath(file.parent_path(), O_RDONLY | O_DIRECTORY);
    return {};
}

void IWDBFiles::removeLeftPreparations(const fs::path& file) {
    const std::string prefix = file.filename().string() + kPreparingTag;
    std::error_code ec;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t digits = rest.find_first_not_of("0123456789");
        const std::string number = rest.substr(0, digits);
        if (number.empty() || number.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(number));
        if (pid == ::getpid()) continue;
        // A process still running may be preparing it this moment.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        left.push_back(entry.path());
    }
    for (const auto& path : left)
        fs::remove(path, ec);
}

bool IWDBFiles::anythingAt(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

void IWDBFiles::removeWithLogs(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(file.string() + suffix, ec);
}
