#pragma once
#include <signal.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace jvtest {

// SQLite's own file layer with faults put in. Registered as the default while it lives, it hands
// every call on to the layer it wraps, on real files, but for the calls a test chooses: those it
// answers with an error code, as a full disk, a failing disk or a refused permission would, or
// it ends the process at, as a kill at that moment would. One at a time.
class FaultySqlite {
public:
    enum class Call {
        Open,    // opening the file; code 0 opens it for reading only, as SQLite does with a file
                 // the process may not write
        Read,    // reading it
        Write,   // writing it
        ShmMap,  // mapping the shared-memory index of the database file (made and grown there)
        Lock,    // taking a lock on it
    };
    struct Fault {
        Call call;
        std::string_view fileEnding;  // "" for the database file itself, or "-wal", "-journal"
        int code;                     // what the call answers
        int systemError = 0;          // the system's error behind it, as SQLite would keep it
    };

    explicit FaultySqlite(std::optional<Fault> fault = std::nullopt) {
        state() = State{.fault = fault};
        real() = sqlite3_vfs_find(nullptr);
        vfs() = *real();
        vfs().zName = "jorvista-faulty";
        vfs().szOsFile = static_cast<int>(sizeof(File)) + real()->szOsFile;
        vfs().xOpen = open;
        vfs().xDelete = remove;
        vfs().pNext = nullptr;
        sqlite3_vfs_register(&vfs(), 1);
    }
    ~FaultySqlite() { sqlite3_vfs_unregister(&vfs()); }
    FaultySqlite(const FaultySqlite&) = delete;
    FaultySqlite& operator=(const FaultySqlite&) = delete;

    // Ends the process with SIGKILL just before the n-th call (from 1) that changes a file: a
    // write, a sync, a truncation or a deletion.
    void killAtChange(int n) { state().killAt = n; }
    // How many times the fault was given.
    int faultsGiven() const { return state().given; }

private:
    struct State {
        std::optional<Fault> fault;
        int killAt = 0;
        int changes = 0;
        int given = 0;
    };
    struct File {
        sqlite3_file base;
        sqlite3_io_methods methods;
        sqlite3_file* real;
        std::string_view ending;
    };

    static State& state() {
        static State s;
        return s;
    }
    static sqlite3_vfs*& real() {
        static sqlite3_vfs* r = nullptr;
        return r;
    }
    static sqlite3_vfs& vfs() {
        static sqlite3_vfs v{};
        return v;
    }
    static File& self(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }

    // The fault's answer when it is for this call on this file, else nullopt.
    static std::optional<int> faultFor(Call call, std::string_view ending) {
        auto& s = state();
        if (!s.fault || s.fault->call != call || s.fault->fileEnding != ending) return std::nullopt;
        ++s.given;
        if (s.fault->systemError != 0) errno = s.fault->systemError;
        return s.fault->code;
    }
    static void change() {
        auto& s = state();
        if (s.killAt > 0 && ++s.changes == s.killAt) ::raise(SIGKILL);
    }

    static std::string_view endingOf(const char* name, int flags) {
        if (flags & SQLITE_OPEN_MAIN_DB) return "";
        const std::string_view n(name ? name : "");
        for (std::string_view e : {"-wal", "-journal"})
            if (n.ends_with(e)) return e;
        return "?";
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = new (f) File{};
        file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
        file->ending = endingOf(name, flags);
        if (auto code = faultFor(Call::Open, file->ending)) {
            if (*code != 0) return *code;
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = real()->xOpen(real(), name, file->real, flags, outFlags);
        if (rc != SQLITE_OK || !file->real->pMethods) return rc;
        const sqlite3_io_methods& r = *file->real->pMethods;
        auto& m = file->methods;
        m = r;
        m.xClose = [](sqlite3_file* x) {
            const int rc2 = self(x).real->pMethods->xClose(self(x).real);
            x->pMethods = nullptr;
            return rc2;
        };
        m.xRead = [](sqlite3_file* x, void* buf, int n, sqlite3_int64 at) {
            if (auto code = faultFor(Call::Read, self(x).ending)) return *code;
            return self(x).real->pMethods->xRead(self(x).real, buf, n, at);
        };
        m.xWrite = [](sqlite3_file* x, const void* buf, int n, sqlite3_int64 at) {
            change();
            if (auto code = faultFor(Call::Write, self(x).ending)) return *code;
            return self(x).real->pMethods->xWrite(self(x).real, buf, n, at);
        };
        m.xTruncate = [](sqlite3_file* x, sqlite3_int64 size) {
            change();
            return self(x).real->pMethods->xTruncate(self(x).real, size);
        };
        m.xSync = [](sqlite3_file* x, int how) {
            change();
            return self(x).real->pMethods->xSync(self(x).real, how);
        };
        m.xFileSize = [](sqlite3_file* x, sqlite3_int64* size) {
            return self(x).real->pMethods->xFileSize(self(x).real, size);
        };
        m.xLock = [](sqlite3_file* x, int level) {
            if (auto code = faultFor(Call::Lock, self(x).ending)) return *code;
            return self(x).real->pMethods->xLock(self(x).real, level);
        };
        m.xUnlock = [](sqlite3_file* x, int level) {
            return self(x).real->pMethods->xUnlock(self(x).real, level);
        };
        m.xCheckReservedLock = [](sqlite3_file* x, int* out) {
            return self(x).real->pMethods->xCheckReservedLock(self(x).real, out);
        };
        m.xFileControl = [](sqlite3_file* x, int op, void* arg) {
            return self(x).real->pMethods->xFileControl(self(x).real, op, arg);
        };
        m.xSectorSize = [](sqlite3_file* x) {
            return self(x).real->pMethods->xSectorSize(self(x).real);
        };
        m.xDeviceCharacteristics = [](sqlite3_file* x) {
            return self(x).real->pMethods->xDeviceCharacteristics(self(x).real);
        };
        if (r.iVersion >= 2) {
            m.xShmMap = [](sqlite3_file* x, int page, int size, int extend, void volatile** out) {
                if (auto code = faultFor(Call::ShmMap, self(x).ending)) return *code;
                return self(x).real->pMethods->xShmMap(self(x).real, page, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* x, int offset, int n, int flags) {
                return self(x).real->pMethods->xShmLock(self(x).real, offset, n, flags);
            };
            m.xShmBarrier = [](sqlite3_file* x) {
                self(x).real->pMethods->xShmBarrier(self(x).real);
            };
            m.xShmUnmap = [](sqlite3_file* x, int deleteFlag) {
                return self(x).real->pMethods->xShmUnmap(self(x).real, deleteFlag);
            };
        }
        if (r.iVersion >= 3) {
            // Every read goes through xRead, where a fault can reach it.
            m.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
                *out = nullptr;
                return SQLITE_OK;
            };
            m.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
        }
        f->pMethods = &file->methods;
        return SQLITE_OK;
    }

    static int remove(sqlite3_vfs*, const char* name, int syncDir) {
        change();
        return real()->xDelete(real(), name, syncDir);
    }
};

}  // namespace jvtest
