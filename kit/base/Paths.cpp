/*
 * Resolves the app's home folder and bundle folder once per process, caches both in one
 * mutex-guarded state, and lets start-up code or tests repoint either. The home is laid out with
 * Documents, Library/Caches and tmp when it is first resolved or set, and errors are ignored at
 * that point. unwritableReason then checks that each folder exists and can take a file.
 */
#include "kit/base/Paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kit {
namespace fs = std::filesystem;

namespace {
struct State {
    std::mutex mutex;
    fs::path home;
    fs::path bundle;
};
State& state() {
    static State s;
    return s;
}

fs::path defaultHome() {
    // A variable that is set but empty counts as unset. The app's own variable wins over HOME, and
    // the temporary folder is the last resort.
    if (const char* env = std::getenv("JORVISTA_HOME"); env && *env) return env;
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".jorvista";
    return fs::temp_directory_path() / "jorvista";
}

void layFolders(const fs::path& home) {
    // Errors are ignored here; unwritableReason is what reports a home that cannot be laid out.
    std::error_code ec;
    fs::create_directories(home / "Documents", ec);
    fs::create_directories(home / "Library" / "Caches", ec);
    fs::create_directories(home / "tmp", ec);
}
}  // namespace

fs::path Paths::home() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Resolved and laid out only on the first call. Later calls return the cached path even if the
    // environment changes.
    if (s.home.empty()) {
        s.home = defaultHome();
        layFolders(s.home);
    }
    return s.home;
}

std::optional<std::string> Paths::unwritableReason() {
    // home() takes and releases the lock, and documents(), caches() and tmp() each take it again,
    // so no lock is held across the probes.
    const fs::path base = home();
    for (const fs::path& folder : {documents(), caches(), tmp()}) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec))
            return "the app home " + base.string() + " cannot be written: " + folder.string() +
                   " cannot be made" + (ec ? " (" + ec.message() + ")" : std::string());
        // The process id in the name keeps two processes sharing one home from probing the same
        // file.
        const fs::path probe = folder / (".write-probe-" + std::to_string(::getpid()));
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        // errno is saved at once, before write, close or unlink can overwrite it.
        const int error = errno;
        bool written = fd >= 0 && ::write(fd, "ok", 2) == 2;
        // A failed close also counts as not written. The probe is unlinked whether or not any step
        // worked.
        if (fd >= 0) written = (::close(fd) == 0) && written;
        ::unlink(probe.c_str());
        if (!written)
            return "the app home " + base.string() + " cannot be written: no file can be made in " +
                   folder.string() + (fd < 0 ? " (" + std::string(std::strerror(error)) + ")" : "");
    }
    return std::nullopt;
}

fs::path Paths::documents() {
    return home() / "Documents";
}
fs::path Paths::caches() {
    return home() / "Library" / "Caches";
}
fs::path Paths::tmp() {
    return home() / "tmp";
}

fs::path Paths::bundle() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The bundle variable is read only on the first call; setBundle replaces the cached path
    // outright.
    if (s.bundle.empty()) {
        if (const char* env = std::getenv("JORVISTA_BUNDLE"); env && *env) {
            s.bundle = env;
        } else {
            s.bundle = JV_DEFAULT_BUNDLE_DIR;
        }
    }
    return s.bundle;
}

std::string Paths::bundleIdentifier() {
    return "cn.jorvista.jorvista";
}

void Paths::setHome(const fs::path& home) {
    // Folders are laid before the lock is taken, so other threads are not held up by filesystem
    // work.
    layFolders(home);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.home = home;
}

void Paths::setBundle(const fs::path& bundle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.bundle = bundle;
}

}  // namespace kit
