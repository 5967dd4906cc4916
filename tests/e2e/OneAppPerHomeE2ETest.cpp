#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "demo/IWEmbeddedPeer.h"
#include "kit/sqlite/Database.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "tests/e2e/GoneServer.h"
#include "tests/e2e/JorvistaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jvtest::JorvistaProgram;

// Every file under a folder with its bytes and the time it was last written, to the nanosecond.
struct FileState {
    std::string bytes;
    int64_t modified = 0;
    bool operator==(const FileState&) const = default;
};
std::map<std::string, FileState> filesUnder(const fs::path& folder) {
    std::map<std::string, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        struct stat info {};
        ::stat(entry.path().c_str(), &info);
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).string()] = {
            std::string(std::istreambuf_iterator<char>(in), {}),
            info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    return files;
}

// Files moved aside by a launch: "<name>.damaged-<time>", "<name>.foreign-<time>".
std::vector<std::string> movedAside(const fs::path& documents) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(documents)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos ||
            name.find(".foreign-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

class OneAppPerHome : public kit::testing::AppTest {
protected:
    fs::path appHome() const { return home() / "app"; }
    fs::path documents() const { return appHome() / "Documents"; }
    // The running app has its database open: SQLite's shared index lies beside the file.
    bool waitForOpenDatabase(JorvistaProgram& app) {
        return loop().runUntil(
                   [&] {
                       return fs::exists(documents() / "jorvista.sqlite-shm") || app.outputEnded();
                   },
                   120s) &&
               fs::exists(documents() / "jorvista.sqlite-shm");
    }
};

TEST_F(OneAppPerHome, ASecondRunOnAHomeInUseSaysSoAndTouchesNothing) {
    const std::string root = goneServerRoot();
    const std::vector<std::string> settings{
        "JORVISTA_API_ROOT=" + root, "JORVISTA_MEDIA_PRIMARYHOST=" + root + "media/public/",
        "JORVISTA_MEDIA_SECONDARYHOST=" + root + "media/private/", "JORVISTA_TOUR_STEPTIMEOUT=2"};
    JorvistaProgram first({}, appHome(), settings);
    ASSERT_TRUE(first.readLine().starts_with("jorvista: talking to " + root));
    ASSERT_TRUE(waitForOpenDatabase(first));
    // Frozen, the first run changes nothing while the second looks: whatever changes is the
    // second's doing. It still holds the home.
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    const auto before = filesUnder(appHome());

    const std::vector<std::vector<std::string>> commands{
        {}, {"tour"}, {"shot", "feed", "--png", (home() / "feed.png").string()}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.empty() ? "the app" : args[0]);
        JorvistaProgram second(args, appHome(), settings);
        const int code = second.wait(30s);
        const std::string err = second.err();
        EXPECT_EQ(code, 3) << err;
        EXPECT_NE(err.find("the app home " + appHome().string() + " is in use by another jorvista"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("process " + std::to_string(first.pid())), std::string::npos) << err;
        EXPECT_EQ(second.out(), "");
        EXPECT_TRUE(filesUnder(appHome()) == before) << "the home was touched";
    }
    EXPECT_FALSE(fs::exists(home() / "feed.png"));

    // However the first run ends, a killed one included, the home is free again.
    ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
    first.wait();
    JorvistaProgram next({}, appHome(), settings);
    EXPECT_TRUE(next.readLine().starts_with("jorvista: talking to " + root));
    kill(next.pid(), SIGTERM);
    EXPECT_EQ(next.wait(), 0) << next.err();
}

// Two runs on one home, the first ending in order (its close folds the log into the file and
// empties it) while the second records on and then crashes: the launch after them must find
// every clip the second recorded, or else the second must never have run.
TEST_F(OneAppPerHome, TheFirstRunsOrderlyEndThenTheSecondsCrashLoseNoCommit) {
    auto peer = IWEmbeddedPeer::start(home() / "demo-media");
    auto settings = jvtest::settingsPointingAt(*peer);
    settings.push_back("JORVISTA_TOUR_STEPTIMEOUT=600");

    JorvistaProgram first({}, appHome(), settings);
    ASSERT_TRUE(first.readLine().starts_with("jorvista: talking to"));
    ASSERT_TRUE(waitForOpenDatabase(first));

    JorvistaProgram second({"tour"}, appHome(), settings);
    const std::string secondsFirstLine = second.readLine();
    int64_t clipsRecorded = 0;
    if (secondsFirstLine.empty()) {
        // Refused before it read or wrote anything.
        EXPECT_EQ(second.wait(), 3);
        EXPECT_NE(second.err().find("is in use by another jorvista"), std::string::npos);
        kill(first.pid(), SIGTERM);
        EXPECT_EQ(first.wait(), 0);
    } else {
        ASSERT_TRUE(secondsFirstLine.starts_with("== 1. launch")) << secondsFirstLine;
        // The first clip's row is committed (and its table known to the second run's
        // connection) when the tour says it is in the strip; then the first run ends in order.
        ASSERT_TRUE(second.skipToLineWith(". held the record button: the first clip"));
        kill(first.pid(), SIGTERM);
        EXPECT_EQ(first.wait(), 0);
        // The second clip goes into a log begun after the first run emptied the old one; then
        // the second run crashes.
        ASSERT_TRUE(second.skipToLineWith(". and a second clip beside it"));
        clipsRecorded = 2;
        kill(second.pid(), SIGKILL);
        second.wait();
    }

    JorvistaProgram relaunch({}, appHome(), settings);
    ASSERT_TRUE(relaunch.readLine().starts_with("jorvista: talking to"));
    ASSERT_TRUE(waitForOpenDatabase(relaunch));
    kill(relaunch.pid(), SIGTERM);
    EXPECT_EQ(relaunch.wait(), 0) << relaunch.err();

    EXPECT_EQ(movedAside(documents()), std::vector<std::string>{});
    kit::Database file(documents() / "jorvista.sqlite");
    ASSERT_TRUE(file.openExisting());
    auto clips = file.executeQuery("SELECT COUNT(*) FROM jv_videos");
    ASSERT_TRUE(clips.next());
    EXPECT_EQ(clips.int64ForColumnIndex(0), clipsRecorded);
    peer->stop();
}

}  // namespace
