/*
 * Launches the app over a database file that has been damaged, belongs to another program, has
 * another database's write-ahead log beside it, cannot be read or written, or is whole. Most cases
 * store a user first and close the database, alter the file on disk, launch, and then check three
 * things. These are the toasts over the window, the files moved aside under each prefix, and
 * whether storage works afterwards. restart() separates the table cases, and advancing 5 s shows
 * that each notice is given once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppShellTest.h"
#include "kit/base/Paths.h"
#include "kit/ui/ProgressHUD.h"
#include "storage/IWDBService.h"
#include "tests/support/FaultySqlite.h"
#include "tests/support/ForeignDatabases.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

namespace fs = std::filesystem;

class DamagedDatabaseLaunchTest : public AppShellTest {
protected:
    // Every launch here opens the database at this path, and each damage, foreign file or log is
    // applied to it.
    fs::path workingCopy() const { return kit::Paths::documents() / "jorvista.sqlite"; }
    // Reads the labels of the HUDs over the window, with a missing label read as an empty string;
    // it needs a launched delegate whose window exists.
    std::vector<std::string> toasts() {
        std::vector<std::string> texts;
        for (const auto& hud : kit::ProgressHUD::hudsIn(*window()))
            texts.push_back(hud->labelText().value_or(""));
        return texts;
    }
    // What was moved aside under names starting with prefix, but the logs that went with it.
    std::vector<fs::path> keptAside(const std::string& prefix = "jorvista.sqlite.damaged-") const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(kit::Paths::documents())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm"))
                found.push_back(e.path());
        }
        return found;
    }
    // The id 7 is what the foreign-log test looks for after launch.
    static IWUser aUser() {
        IWUser user;
        user.id = 7;
        user.status = 1;
        user.gender = 1;
        return user;
    }
    // A stored user from an earlier launch, closed in order.
    static void storeUser() {
        ASSERT_TRUE(IWDBService::sharedInstance().saveUser(aUser()));
        IWDBService::sharedInstance().close();
    }
};

// The damage is a cut to a third of the size, a cut to zero bytes, and an overwrite with text that
// is not a database. Each one must end in exactly one reset toast and one file kept aside.
TEST_F(DamagedDatabaseLaunchTest, ALaunchOverADamagedFileSaysOnceThatLocalDataWasReset) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 3); }},
        {"truncated to nothing", [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"not a database",
         [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << "GIF89a not a database"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // A stored user from an earlier launch, then the file damaged between launches.
        ASSERT_NO_FATAL_FAILURE(storeUser());
        c.damage(workingCopy());

        ASSERT_TRUE(launch());
        EXPECT_EQ(toasts(), std::vector<std::string>{AppDelegate::kLocalDataResetText});
        EXPECT_EQ(keptAside().size(), 1u);
        // The fresh database works: what the app stores now stays.
        EXPECT_FALSE(IWDBService::sharedInstance().getUser());
        EXPECT_TRUE(IWDBService::sharedInstance().saveUser(aUser()));
        EXPECT_TRUE(IWDBService::sharedInstance().getUser());
        // Said once: the toast goes after its time and nothing says it again.
        advance(5s);
        EXPECT_TRUE(toasts().empty());
        // Once the notice has been shown, nothing is left to report again.
        EXPECT_FALSE(IWDBService::sharedInstance().takeMovedAside());
    }
}

// A valid database that is not the app's is moved aside unchanged and replaced with a working one.
// The second case shows that the app's table names with other columns do not count as the app's
// database.
TEST_F(DamagedDatabaseLaunchTest,
       ALaunchOverADatabaseThatIsNotTheAppsSaysOnceThatLocalDataWasReset) {
    struct Case {
        const char* name;
        const char* script;  // run on a new file at the database's path
    };
    const Case cases[] = {
        {"another program's tables",
         "CREATE TABLE notes (n TEXT); INSERT INTO notes VALUES ('x');"},
        {"the app's tables with other columns",
         "CREATE TABLE uc_user (id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE TABLE uc_access_token (token TEXT PRIMARY KEY);"
         "CREATE TABLE jv_videos (video_id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT);"
         "CREATE TABLE cmnt_useful (cmnt_id INTEGER PRIMARY KEY);"
         "INSERT INTO uc_user VALUES (1, 'theirs');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        {
            kit::Database other(workingCopy());
            ASSERT_TRUE(other.open());
            ASSERT_TRUE(other.executeStatements(c.script));
        }
        // The bytes are captured before launch, so the copy kept aside can be compared with the
        // file exactly as it was written.
        const std::string file = jvtest::databaseFileBytes(workingCopy());

        ASSERT_TRUE(launch());
        EXPECT_EQ(toasts(), std::vector<std::string>{AppDelegate::kLocalDataResetText});
        const auto aside = keptAside("jorvista.sqlite.foreign-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(jvtest::databaseFileBytes(aside.front()), file) << "kept as it was";
        // Signing in and recording work again: the user and a clip are stored.
        ASSERT_NO_FATAL_FAILURE(storeUser());
        EXPECT_TRUE(IWDBService::sharedInstance().getUser());
        IWDBJvVideos clip;
        clip.video_name = "a.mp4";
        clip.create_time = kit::Date::fromTimeIntervalSince1970(1700000000);
        EXPECT_NE(IWDBService::sharedInstance().insertVideo(clip), IWDB::kFailedId);
        advance(5s);
        EXPECT_TRUE(toasts().empty());
        EXPECT_FALSE(IWDBService::sharedInstance().takeMovedAside());
    }
}

// A log belonging to another database is moved aside on its own with a different notice, while the
// main file and the stored user stay in place.
TEST_F(DamagedDatabaseLaunchTest, ALaunchOverAForeignLogKeepsTheUsersDataAndSaysSoOnce) {
    ASSERT_NO_FATAL_FAILURE(storeUser());
    const std::string log =
        jvtest::pendingLogOf(kit::Paths::tmp() / "other.sqlite", "CREATE TABLE notes (n TEXT);",
                             "INSERT INTO notes VALUES ('foreign')");
    std::ofstream(workingCopy().string() + "-wal", std::ios::binary | std::ios::trunc) << log;

    ASSERT_TRUE(launch());
    EXPECT_EQ(toasts(), std::vector<std::string>{AppDelegate::kForeignLogMovedText});
    auto user = IWDBService::sharedInstance().getUser();
    ASSERT_TRUE(user) << "the user's row is still there";
    EXPECT_EQ(user->id, 7);
    const auto aside = keptAside("jorvista.sqlite-wal.foreign-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(jvtest::databaseFileBytes(aside.front()), log);
    // No copy of the main file was moved aside.
    EXPECT_TRUE(keptAside("jorvista.sqlite.").empty()) << "the user's file stayed";
    advance(5s);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(IWDBService::sharedInstance().takeMovedAside());
}

// FaultySqlite makes one call fail with the given SQLite and errno codes. Launch must then refuse,
// and the refusal text must name both the file's path and the cause. The file is not treated as
// damaged.
TEST_F(DamagedDatabaseLaunchTest,
       ALaunchOverAFileThatCannotBeReadOrWrittenStopsNamingItAndTheCause) {
    using Call = FaultySqlite::Call;
    struct Case {
        const char* name;
        FaultySqlite::Fault fault;
        const char* cause;
    };
    const Case cases[] = {
        {"a full disk",
         {Call::ShmMap, "", SQLITE_IOERR_SHMSIZE, ENOSPC},
         "No space left on device"},
        {"an I/O error", {Call::Read, "", SQLITE_IOERR_READ, EIO}, "Input/output error"},
        {"no permission", {Call::Open, "", SQLITE_CANTOPEN, EACCES}, "Permission denied"},
        {"a read-only file", {Call::Open, "", 0, 0}, "can be read but not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_NO_FATAL_FAILURE(storeUser());
        const std::string file = jvtest::databaseFileBytes(workingCopy());
        {
            FaultySqlite faulty(c.fault);
            EXPECT_FALSE(launch()) << "the app started over a file it cannot use";
            const std::string refusal = delegate->launchRefusal().value_or("");
            EXPECT_NE(refusal.find(workingCopy().string()), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(c.cause), std::string::npos) << refusal;
        }
        // Not called damaged: nothing moved, nothing said over a screen, the file as it was.
        EXPECT_TRUE(toasts().empty());
        EXPECT_TRUE(keptAside("jorvista.sqlite.").empty());
        EXPECT_EQ(jvtest::databaseFileBytes(workingCopy()), file);
        // Once the disk reads and writes again, the next launch finds the user.
        IWDBService::sharedInstance().close();
        ASSERT_TRUE(launch());
        EXPECT_TRUE(toasts().empty());
        EXPECT_TRUE(IWDBService::sharedInstance().getUser());
    }
}

// The baseline: a whole file gets no toast and nothing moved aside, and the stored user is still
// there.
TEST_F(DamagedDatabaseLaunchTest, ALaunchOverAWholeFileSaysNothing) {
    ASSERT_NO_FATAL_FAILURE(storeUser());
    ASSERT_TRUE(launch());
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(keptAside().empty());
    EXPECT_TRUE(IWDBService::sharedInstance().getUser());
}

}  // namespace
}  // namespace jvtest
