/*
 * Runs the database's launch check over the user's Documents folder under hard conditions. These
 * are two launches in separate processes over another program's file, injected SQLite read, write,
 * lock and open faults, read-only or unreadable files seen by a user who is not root, a log of
 * another format, a working copy reached through a symbolic link, and launches killed at each
 * change or at random moments. Child processes come from launchInChild and report through their
 * exit code or a pipe. Every case checks that nothing the user had is lost or altered, and that
 * the next launch opens cleanly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit/base/Paths.h"
#include "storage/IWDB.h"
#include "tests/app/storage/HeldMoves.h"
#include "tests/app/storage/IWDBOpeningTest.h"
#include "tests/support/FaultySqlite.h"
#include "tests/support/ForeignDatabases.h"

namespace {

namespace fs = std::filesystem;
using jvtest::databaseFileBytes;
using jvtest::FaultySqlite;
using jvtest::IWDBOpeningTest;
using Kind = IWDBMovedAside::Kind;
using Call = FaultySqlite::Call;

// A launch's check in a process of its own, as another app on the same home or a launch killed
// midway runs it: `prepare` runs in the child first. The child ends 0 when the database opened,
// 2 when it was found unusable.
pid_t launchInChild(const std::function<void()>& prepare = {}) {
    // The parent gets the child's pid back at once. The child prepares, opens and leaves through
    // _exit, which skips the parent's atexit handlers and stdio flushing.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (prepare) prepare();
    int code = 0;
    {
        // The block closes the database before _exit, so the child's own close path runs as a real
        // launch's would.
        IWDB db("jorvista", "sqlite");
        if (db.unusable()) {
            std::fprintf(stderr, "launch in process %d: %s\n", static_cast<int>(::getpid()),
                         db.unusable()->c_str());
            code = 2;
        }
    }
    ::_exit(code);
}

// How the child ended: its exit code, or 128 + the signal that ended it.
int ending(pid_t pid) {
    int status = 0;
    // -1 when the wait fails; otherwise either the exit code or 128 plus the signal, so a SIGKILL
    // reads as 137.
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits (in real time, generously) for a byte from a child; false when it ended first.
bool byteFrom(int fd) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    // Waits up to 120 000 ms. A closed write end also wakes poll, but read then returns 0, so the
    // result is false.
    if (::poll(&p, 1, 120000) != 1) return false;
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

// Owns the two ends of a pipe. Each process closes the ends it does not use, since a reader sees
// end-of-file only once every copy of the write end, across forks, is closed.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

class IWDBLaunchCheckTest : public IWDBOpeningTest {
protected:
    // Another program's database at the working copy's path; its bytes.
    static std::string foreignFile(const std::string& row) {
        {
            // The block closes the other program's database before its bytes are read back.
            kit::Database other(workingCopy());
            EXPECT_TRUE(other.open());
            EXPECT_TRUE(
                other.executeStatements("CREATE TABLE notes (n TEXT); INSERT INTO notes "
                                        "VALUES ('" +
                                        row + "');"));
        }
        return databaseFileBytes(workingCopy());
    }
    // The names in Documents holding exactly these bytes.
    static std::vector<std::string> namesHolding(const std::string& bytes) {
        // Finds the foreign file under whatever name it was moved to, by comparing whole contents.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(kit::Paths::documents()))
            if (e.is_regular_file() && databaseFileBytes(e.path()) == bytes)
                names.push_back(e.path().filename().string());
        return names;
    }
    // Every name in Documents that says something was moved aside.
    static std::vector<std::string> movedAsideNames() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(kit::Paths::documents())) {
            const std::string name = e.path().filename().string();
            // Files moved aside carry ".damaged-" or ".foreign-" in their names.
            if (name.find(".damaged-") != std::string::npos ||
                name.find(".foreign-") != std::string::npos)
                names.push_back(name);
        }
        return names;
    }
    // The user's copy as a crash leaves it: clips a.mp4 and b.mp4 in the file, c.mp4 only in its
    // log.
    static void usersCopyLeftByACrash() {
        usersCopy();
        {
            IWDB db("jorvista", "sqlite");
            ASSERT_NE(db.insertModelWithAutoId(clip("c.mp4", 1700000002)), IWDB::kFailedId);
            // The copy is taken while the database is still open, so c.mp4 is still only in the
            // log; the assertion below checks that the log is not empty.
            takeAsLeft("crashed.sqlite");
        }
        putBack("crashed.sqlite");
        ASSERT_GT(fs::file_size(besideIt("-wal")), 0u);
    }
    static void emptyDocuments() {
        for (const auto& e : fs::directory_iterator(kit::Paths::documents()))
            fs::remove_all(e.path());
    }
};

TEST_F(IWDBLaunchCheckTest, TwoLaunchesAtOnceOverAForeignFileAlwaysKeepIt) {
    struct Mode {
        const char* name;
        bool noRefusingRename;
        bool noLinks;
    };
    const Mode modes[] = {
        {"a rename that refuses to replace", false, false},
        {"link then unlink, where that rename is missing", true, false},
        {"an empty file of the move's own, where links are missing too", true, true},
    };
    for (const auto& mode : modes) {
        // Sets the child's move hook: which source to hold, the fd to signal on reaching the move,
        // and the fd whose end-of-file releases it. An empty source with -1 fds holds nothing. The
        // mode flags pick which way of moving is used.
        auto arm = [&](const std::string& held, int reached, int release) {
            auto& moves = jvtest::HeldMoves::armed();
            moves.source = held;
            moves.reached = reached;
            moves.release = release;
            moves.noRefusingRename = mode.noRefusingRename;
            moves.noLinks = mode.noLinks;
        };
        // The worst order first: one launch stands still just before it moves the file aside
        // while the other does all of its work, then goes on. Then both launches let loose at
        // the same moment, however the scheduler runs them.
        for (int round = 0; round < 8; ++round) {
            // Rounds 0–2 hold the first launch at its move, and rounds 3–7 start both launches
            // together.
            const bool held = round < 3;
            SCOPED_TRACE(std::string(mode.name) + (held ? ", one held" : ", both at once") +
                         ", round " + std::to_string(round));
            // Each round starts with a fresh app, so no round sees files from the one before.
            restart();
            const std::string foreign = foreignFile("round " + std::to_string(round));
            std::vector<pid_t> launches;
            if (held) {
                Pipe reached;
                Pipe release;
                launches.push_back(launchInChild([&] {
                    reached.closeRead();
                    release.closeWrite();
                    arm(workingCopy().string(), reached.write, release.read);
                }));
                // The parent closes its copies of the child's ends. A child that dies before
                // reaching the move then gives end-of-file, not a hang.
                reached.closeWrite();
                release.closeRead();
                ASSERT_TRUE(byteFrom(reached.read)) << "the first launch never moved the file";
                // The second launch runs unheld and must finish while the first still waits.
                launches.push_back(launchInChild([&] { arm("", -1, -1); }));
                EXPECT_EQ(ending(launches.back()), 0);
                // Closing the last write end is the release the first launch is waiting for.
                release.closeWrite();
                EXPECT_EQ(ending(launches.front()), 0);
            } else {
                Pipe start;
                for (int i = 0; i < 2; ++i) {
                    launches.push_back(launchInChild([&] {
                        // Each child drops its copy of the write end. When the parent closes its
                        // own, both children see end-of-file together.
                        start.closeWrite();
                        arm("", -1, -1);
                        (void)byteFrom(start.read);
                    }));
                }
                start.closeWrite();
                for (pid_t pid : launches)
                    EXPECT_EQ(ending(pid), 0);
            }
            // The foreign file must still exist under some name, whichever launch moved it.
            EXPECT_FALSE(namesHolding(foreign).empty()) << "the other program's file is gone";
            IWDB after("jorvista", "sqlite");
            EXPECT_FALSE(after.unusable()) << *after.unusable();
            EXPECT_NE(after.insertModelWithAutoId(clip("new.mp4", 1700000000)), IWDB::kFailedId);
        }
    }
}

TEST_F(IWDBLaunchCheckTest, ReadAndWriteFailuresAtLaunchMoveNothingAndNameTheFileAndTheCause) {
    enum class Found { UsersCopy, UsersCopyLeftByACrash, Damaged, Nothing };
    struct Case {
        const char* name;
        Found found;
        FaultySqlite::Fault fault;
        const char* cause;
    };
    // Each fault names the call, which file by suffix ("" the database, "-wal" its log), the
    // SQLite result and the errno. The case also gives the text the refusal must contain.
    const Case cases[] = {
        {"a full disk where the shared-memory index grows",
         Found::UsersCopy,
         {Call::ShmMap, "", SQLITE_IOERR_SHMSIZE, ENOSPC},
         "No space left on device"},
        {"an I/O error reading the file",
         Found::UsersCopy,
         {Call::Read, "", SQLITE_IOERR_READ, EIO},
         "Input/output error"},
        {"an I/O error reading its log",
         Found::UsersCopyLeftByACrash,
         {Call::Read, "-wal", SQLITE_IOERR_READ, EIO},
         "Input/output error"},
        {"a lock the system refuses",
         Found::UsersCopy,
         {Call::Lock, "", SQLITE_IOERR_LOCK, ENOLCK},
         "disk I/O error"},
        {"a file the system will not open",
         Found::UsersCopy,
         {Call::Open, "", SQLITE_CANTOPEN, EACCES},
         "Permission denied"},
        {"access refused",
         Found::UsersCopy,
         {Call::Open, "", SQLITE_PERM, 0},
         "access permission denied"},
        {"a file that opens for reading only",
         Found::UsersCopy,
         {Call::Open, "", 0, 0},
         "can be read but not written"},
        {"a full disk on a first launch",
         Found::Nothing,
         {Call::Write, "-wal", SQLITE_FULL, ENOSPC},
         "database or disk is full"},
        {"a full disk over a damaged file",
         Found::Damaged,
         {Call::Write, "-wal", SQLITE_FULL, ENOSPC},
         "database or disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        std::vector<std::string> clips{"a.mp4", "b.mp4"};
        switch (c.found) {
            case Found::UsersCopy:
                ASSERT_NO_FATAL_FAILURE(usersCopy());
                break;
            case Found::UsersCopyLeftByACrash:
                ASSERT_NO_FATAL_FAILURE(usersCopyLeftByACrash());
                clips.push_back("c.mp4");
                break;
            case Found::Damaged:
                ASSERT_NO_FATAL_FAILURE(usersCopy());
                // Cutting the file to half its size makes it damaged, not missing.
                fs::resize_file(workingCopy(), fs::file_size(workingCopy()) / 2);
                break;
            case Found::Nothing:
                break;
        }
        const bool there = fs::exists(workingCopy());
        // Bytes before the launch, so the file and its log can be compared afterwards.
        const std::string file = there ? databaseFileBytes(workingCopy()) : "";
        const std::string log = there ? databaseFileBytes(besideIt("-wal")) : "";
        {
            // The fault lasts only while faulty lives, so the launch after this block runs on a
            // working disk.
            FaultySqlite faulty(c.fault);
            IWDB db("jorvista", "sqlite");
            EXPECT_GT(faulty.faultsGiven(), 0);
            const std::string said = db.unusable().value_or("");
            EXPECT_NE(said.find(workingCopy().string()), std::string::npos) << said;
            EXPECT_NE(said.find(c.cause), std::string::npos) << said;
            // A failure to read or write is not evidence of damage, so nothing may be moved aside.
            EXPECT_FALSE(db.movedAside());
            EXPECT_EQ(db.insertModelWithAutoId(clip("x.mp4", 1700000003)), IWDB::kFailedId);
        }
        // Nothing moved, nothing changed.
        EXPECT_TRUE(movedAsideNames().empty());
        EXPECT_EQ(fs::exists(workingCopy()), there);
        if (there) {
            EXPECT_EQ(databaseFileBytes(workingCopy()), file);
            EXPECT_EQ(databaseFileBytes(besideIt("-wal")), log);
        }
        EXPECT_TRUE(besideNames().empty());
        // Once the disk reads and writes again, the launch finds what was there.
        IWDB again("jorvista", "sqlite");
        EXPECT_FALSE(again.unusable());
        // With the disk working, the half-size file is recognised as damaged and moved aside.
        if (c.found == Found::Damaged) {
            ASSERT_TRUE(again.movedAside());
            EXPECT_EQ(again.movedAside()->kind, Kind::Damaged);
        } else {
            EXPECT_FALSE(again.movedAside());
            // After a crash, c.mp4 comes back from the log, so the check shows that the log was
            // kept intact.
            EXPECT_EQ(clipNames(again),
                      c.found == Found::Nothing ? std::vector<std::string>{} : clips);
        }
    }
}

TEST_F(IWDBLaunchCheckTest, AReadOnlyFileIsFoundAtLaunchAndLeftAsItIs) {
    struct Case {
        const char* name;
        fs::perms mode;
        bool asAnotherUser;  // run by a user who is not root, where this process is root
        const char* cause;
    };
    const Case cases[] = {
        {"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false,
         "read-only"},
        {"read-only, for a user who is not root",
         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true,
         "can be read but not written"},
        {"unreadable, for a user who is not root", fs::perms::none, true, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Changing owner and user needs root, so those cases run only when this process is root.
        if (c.asAnotherUser && ::geteuid() != 0) continue;  // this process is such a user
        restart();
        ASSERT_NO_FATAL_FAILURE(usersCopy());
        constexpr uid_t kNobody = 65534;
        if (c.asAnotherUser) {
            // The whole home is that user's, as a phone's app home is the app's.
            ASSERT_EQ(::lchown(home().c_str(), kNobody, kNobody), 0);
            for (const auto& e : fs::recursive_directory_iterator(home()))
                ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
        }
        fs::permissions(workingCopy(), c.mode);
        const std::string file = databaseFileBytes(workingCopy());

        std::string said;
        Pipe told;
        const pid_t pid = ::fork();
        if (pid == 0) {
            told.closeRead();
            // The child becomes that user, exiting 3 if it cannot. It writes back its refusal
            // text, followed by "!" when something was moved aside.
            if (c.asAnotherUser && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
            IWDB db("jorvista", "sqlite");
            const std::string text = db.unusable().value_or("") + (db.movedAside() ? "!" : "");
            (void)!::write(told.write, text.data(), text.size());
            ::_exit(0);
        }
        told.closeWrite();
        char buffer[4096];
        // Reads until end-of-file, which comes when the child exits and its write end closes.
        for (ssize_t n; (n = ::read(told.read, buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        ASSERT_EQ(ending(pid), 0);
        EXPECT_NE(said.find(workingCopy().string()), std::string::npos) << said;
        EXPECT_NE(said.find(c.cause), std::string::npos) << said;
        EXPECT_FALSE(said.ends_with("!")) << "something was moved aside";
        // Mode and bytes must be exactly as the case left them.
        EXPECT_EQ(fs::status(workingCopy()).permissions(), c.mode);
        EXPECT_EQ(databaseFileBytes(workingCopy()), file);
        EXPECT_TRUE(movedAsideNames().empty());
    }
}

TEST_F(IWDBLaunchCheckTest, ALogOfAnotherFormatVersionIsMovedAsideAloneAndTheUsersFileKept) {
    ASSERT_NO_FATAL_FAILURE(usersCopy());
    // A whole log of another program's database, as a later SQLite might write it: another
    // format version, its header's checksum made anew so that SQLite reads that far.
    std::string log = jvtest::pendingLogOf(elsewhere("other.sqlite"), "CREATE TABLE n (n TEXT);",
                                           "INSERT INTO n VALUES ('foreign')");
    ASSERT_GE(log.size(), 32u);
    jvtest::setWriteAheadLogVersion(log, 3007001);
    std::ofstream(besideIt("-wal"), std::ios::binary | std::ios::trunc) << log;
    const std::string file = databaseFileBytes(workingCopy());

    IWDB db("jorvista", "sqlite");
    EXPECT_FALSE(db.unusable());
    ASSERT_TRUE(db.movedAside());
    EXPECT_EQ(db.movedAside()->kind, Kind::Log);
    EXPECT_TRUE(
        db.movedAside()->path.filename().string().starts_with("jorvista.sqlite-wal.foreign-"))
        << db.movedAside()->path;
    // Only the log is moved aside, under a ".foreign-" name with its bytes intact. The user's file
    // stays, and its two clips still read.
    EXPECT_EQ(databaseFileBytes(db.movedAside()->path), log);
    EXPECT_EQ(clipNames(db), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    for (const auto& name : besideNames())
        EXPECT_FALSE(name.starts_with("jorvista.sqlite.")) << "the user's file moved: " << name;
}

TEST_F(IWDBLaunchCheckTest, AWorkingCopyThatIsASymbolicLinkHasTheLogsBesideItsTargetChecked) {
    ASSERT_NO_FATAL_FAILURE(usersCopy());
    // The user keeps the file elsewhere, the working copy's path leading to it.
    const fs::path target = elsewhere("kept/jorvista.sqlite");
    fs::create_directories(target.parent_path());
    fs::rename(workingCopy(), target);
    fs::remove(besideIt("-wal"));
    fs::remove(besideIt("-shm"));
    fs::create_symlink(target, workingCopy());
    // Beside the target, the log another copy of the app's database left: SQLite reads it there.
    std::string log;
    {
        const fs::path home = kit::Paths::home();
        // Another home gives the other database its own Documents folder; the real home is
        // restored after.
        kit::Paths::setHome(elsewhere("other-home"));
        {
            IWDB other("jorvista", "sqlite");
            EXPECT_NE(other.insertModelWithAutoId(clip("theirs.mp4", 1700000000)), IWDB::kFailedId);
            // Inserting then deleting leaves changes in the log, whose bytes are captured while it
            // is still open.
            EXPECT_TRUE(other.executeUpdate("DELETE FROM jv_videos"));
            log = databaseFileBytes(kit::Paths::documents() / "jorvista.sqlite-wal");
        }
        kit::Paths::setHome(home);
    }
    ASSERT_FALSE(log.empty());
    // The log is placed beside the link's target, where SQLite looks for it, not beside the link.
    std::ofstream(target.string() + "-wal", std::ios::binary | std::ios::trunc) << log;

    IWDB db("jorvista", "sqlite");
    EXPECT_FALSE(db.unusable());
    ASSERT_TRUE(db.movedAside());
    EXPECT_EQ(db.movedAside()->kind, Kind::Log);
    // The log is moved aside in the target's folder. The link stays a link, and nothing is moved
    // beside it.
    EXPECT_EQ(db.movedAside()->path.parent_path(), target.parent_path());
    EXPECT_TRUE(
        db.movedAside()->path.filename().string().starts_with("jorvista.sqlite-wal.foreign-"))
        << db.movedAside()->path;
    EXPECT_EQ(databaseFileBytes(db.movedAside()->path), log);
    EXPECT_EQ(clipNames(db), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    EXPECT_TRUE(fs::is_symlink(workingCopy())) << "the user's file stays where it was";
    EXPECT_TRUE(movedAsideNames().empty()) << "nothing moved beside the link";
}

TEST_F(IWDBLaunchCheckTest, AFirstLaunchKilledAtAnyMomentLeavesNothingForTheNextToTell) {
    // After any kill, the next launch must open without a refusal, move nothing aside, find no
    // clips, insert one and leave nothing else in the folder.
    auto nextLaunchFindsAFreshCopy = [&] {
        IWDB next("jorvista", "sqlite");
        EXPECT_FALSE(next.unusable()) << *next.unusable();
        EXPECT_FALSE(next.movedAside()) << next.movedAside()->path;
        EXPECT_TRUE(clipNames(next).empty());
        EXPECT_NE(next.insertModelWithAutoId(clip("a.mp4", 1700000000)), IWDB::kFailedId);
        EXPECT_TRUE(besideNames().empty());
    };
    // Killed just before each change SQLite makes to a file, one after another, until a launch
    // makes no more changes than that and ends on its own.
    int kills = 0;
    for (int change = 1;; ++change) {
        SCOPED_TRACE("killed before change " + std::to_string(change));
        // Bounds the search so that a launch that never finishes fails the case instead of
        // looping.
        ASSERT_LT(change, 500) << "the launch never ended";
        emptyDocuments();
        const pid_t pid = launchInChild([&] {
            // Static, so the killer stays alive through the open that follows the return of
            // prepare; the child leaves only by _exit.
            static FaultySqlite killing;
            killing.killAtChange(change);
        });
        const int end = ending(pid);
        // An exit of 0 means the launch made fewer changes than the kill point and finished, which
        // ends the walk.
        if (end == 0) break;
        ASSERT_EQ(end, 128 + SIGKILL);
        ++kills;
        nextLaunchFindsAFreshCopy();
    }
    // More than three kills show that the walk passed through several changes.
    EXPECT_GT(kills, 3);
    // And at moments anywhere in the launch, SQLite's or not (the copy, its renaming), however
    // long the launch takes on this machine.
    emptyDocuments();
    const auto started = std::chrono::steady_clock::now();
    // An unhindered launch, timed to set the range for random kills.
    ASSERT_EQ(ending(launchInChild()), 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    // A fixed seed makes the sequence of kill moments the same on every run.
    std::mt19937 random(20260615);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("killed at random, round " + std::to_string(round));
        emptyDocuments();
        Pipe start;
        const pid_t pid = launchInChild([&] {
            // The child closes both ends of the pipe, so the parent's end-of-file shows that the
            // child is running.
            start.closeRead();
            start.closeWrite();
        });
        start.closeWrite();
        (void)byteFrom(start.read);  // its end of the pipe closed: it is running
        // Not waiting for anything to happen: choosing the moment of the kill.
        std::this_thread::sleep_for(whole * std::uniform_real_distribution<>(0, 1.2)(random));
        ::kill(pid, SIGKILL);
        (void)ending(pid);
        nextLaunchFindsAFreshCopy();
    }
}

}  // namespace
