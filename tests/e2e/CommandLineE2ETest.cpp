#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "demo/IWCommandLine.h"
#include "demo/IWEmbeddedPeer.h"
#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "tests/e2e/GoneServer.h"
#include "tests/e2e/JorvistaProgram.h"

namespace {

TEST(CommandLine, ParsesTheCommandsAndRefusesWhatItDoesNotKnow) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::optional<IWCommand::Kind> kind;  // none: refused
        std::optional<std::string> png = std::nullopt;
    };
    const Case cases[] = {
        {"nothing: the app", {}, IWCommand::Kind::app},
        {"help", {"--help"}, IWCommand::Kind::help},
        {"short help", {"-h"}, IWCommand::Kind::help},
        {"tour", {"tour"}, IWCommand::Kind::tour},
        {"tour with pictures", {"tour", "--png", "out"}, IWCommand::Kind::tour, "out"},
        {"shot", {"shot", "feed", "--png", "f.png"}, IWCommand::Kind::shot, "f.png"},
        {"unknown command", {"--version"}, std::nullopt},
        {"tour with a stray word", {"tour", "now"}, std::nullopt},
        {"png without a folder", {"tour", "--png"}, std::nullopt},
        {"shot without a file", {"shot", "feed"}, std::nullopt},
        {"shot of no known screen", {"shot", "moon", "--png", "m.png"}, std::nullopt},
        {"shot without a screen", {"shot", "--png", "m.png"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = IWParseCommandLine(c.args);
        if (!c.kind) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_FALSE(std::get<std::string>(parsed).empty());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<IWCommand>(parsed)) << std::get<std::string>(parsed);
        const auto& command = std::get<IWCommand>(parsed);
        EXPECT_EQ(command.kind, *c.kind);
        EXPECT_EQ(command.png ? std::optional<std::string>(command.png->string()) : std::nullopt,
                  c.png);
    }
    EXPECT_EQ(std::get<IWCommand>(IWParseCommandLine({"shot", "feed", "--png", "f"})).screen,
              "feed");
}

using Program = jvtest::JorvistaProgram;

TEST(CommandLineProgram, HelpListsTheCommandsAndAWrongArgumentShowsTheUsageAndExits2) {
    kit::testing::TempDir home;
    {
        Program help({"--help"}, home.path());
        const std::string out = help.out();
        EXPECT_EQ(help.wait(), 0);
        for (const char* word : {"usage:", "tour", "--png", "shot SCREEN", "feed", "interrupted",
                                 "3 the home is in use by another jorvista", "143 (SIGTERM)"})
            EXPECT_NE(out.find(word), std::string::npos) << word;
    }
    {
        Program wrong({"--bogus"}, home.path());
        const std::string err = wrong.err();
        EXPECT_EQ(wrong.wait(), 2);
        EXPECT_NE(err.find("unknown command: --bogus"), std::string::npos);
        EXPECT_NE(err.find("usage:"), std::string::npos);
    }
}

TEST(CommandLineProgram, TheAppSaysWhereItTalksAndEndsCleanlyOnAnInterrupt) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        kit::testing::TempDir home;
        Program app({}, home.path());
        const std::string line = app.readLine();
        EXPECT_TRUE(
            line.starts_with("jorvista: talking to the embedded demo server at "
                             "http://127.0.0.1:"))
            << line;
        EXPECT_NE(line.find("headless until interrupted"), std::string::npos);
        const pid_t pid = app.pid();
        kill(pid, signal);
        EXPECT_EQ(app.wait(), 0);
        EXPECT_EQ(app.out(), "");  // one line, nothing after it
        // The embedded run kept its files in a home of its own, gone with the run.
        EXPECT_FALSE(std::filesystem::exists(IWEmbeddedPeer::runHomeOf(pid)));
    }
}

// A run killed before its end leaves its home behind; the next embedded run removes it, but
// never the home of a run still going.
TEST(CommandLineProgram, HomesLeftByKilledRunsGoAtTheNextStartAndLiveOnesStay) {
    namespace fs = std::filesystem;
    // A process number that no longer runs: a child that has ended and been reaped.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const fs::path stale = IWEmbeddedPeer::runHomeOf(gone);
    fs::create_directories(stale / "Documents");
    std::ofstream(stale / ".running") << "";
    std::ofstream(stale / "Documents" / "jorvista.sqlite") << "left by a killed run";
    // A live run's home: its lock is held (here, by this test's process).
    const fs::path live = fs::temp_directory_path() / "jorvista-embedded-999999999";
    fs::create_directories(live);
    const int lock = ::open((live / ".running").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    kit::testing::TempDir home;
    Program app({}, home.path());
    EXPECT_TRUE(app.readLine().starts_with("jorvista: talking to the embedded demo server"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    kill(app.pid(), SIGTERM);
    EXPECT_EQ(app.wait(), 0);
    ::close(lock);
    std::error_code ec;
    fs::remove_all(live, ec);
    fs::remove_all(stale, ec);
}

TEST(CommandLineProgram, AnAppHomeThatCannotBeWrittenIsAnErrorAtStartNamingIt) {
    kit::testing::TempDir scratch;
    // A file where a folder of the home should be: nothing can be made inside it, even by root.
    const auto blocker = scratch.path() / "not-a-folder";
    std::ofstream(blocker) << "a file";
    struct Case {
        const char* name;
        std::filesystem::path home;
    };
    const Case cases[] = {
        {"the home is below a file", blocker / "home"},
        {"the home is a file", blocker},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"tour"},
              std::vector<std::string>{"shot", "feed", "--png",
                                       (scratch.path() / "f.png").string()}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + (args.empty() ? "app" : args[0]));
            Program app(args, c.home);
            const std::string err = app.err();
            EXPECT_EQ(app.wait(), 1);
            EXPECT_NE(err.find("cannot be written"), std::string::npos) << err;
            EXPECT_NE(err.find(c.home.string()), std::string::npos) << err;
            EXPECT_EQ(app.out(), "");
        }
    }
}

TEST(CommandLineProgram, ADatabaseThatCannotBeWrittenIsAnErrorAtStartNamingItAndLeftAsItIs) {
    namespace fs = std::filesystem;
    kit::testing::TempDir scratch;
    const fs::path home = scratch.path() / "home";
    const fs::path file = home / "Documents" / "jorvista.sqlite";
    // The user's database, made read-only: even root, who may write it, leaves it as it is.
    fs::create_directories(file.parent_path());
    fs::copy_file(kit::Paths::bundle() / "jorvista.sqlite", file);
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file, readOnly);
    auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    // A server of its own, so the run keeps to this home (the embedded one makes its own).
    const std::string root = goneServerRoot();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"tour"},
          std::vector<std::string>{"shot", "feed", "--png", (scratch.path() / "f.png").string()}}) {
        SCOPED_TRACE(args.empty() ? "app" : args[0]);
        Program app(args, home, {"JORVISTA_API_ROOT=" + root});
        // Waited for first: a run that starts anyway never ends on its own.
        EXPECT_EQ(app.wait(), 1);
        const std::string err = app.err();
        EXPECT_NE(err.find(file.string()), std::string::npos) << err;
        EXPECT_NE(err.find("read-only"), std::string::npos) << err;
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(fs::status(file).permissions(), readOnly);
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".sqlite."), std::string::npos) << e.path();
    }
}

TEST(CommandLineProgram, TheTourHonoursItsStepLimitAndKeepsWhatItPrintedWhenInterrupted) {
    // A server that has gone: the feed's first answer never comes.
    const std::string root = goneServerRoot();
    const std::vector<std::string> toGone{
        "JORVISTA_API_ROOT=" + root, "JORVISTA_MEDIA_PRIMARYHOST=" + root + "media/public/",
        "JORVISTA_MEDIA_SECONDARYHOST=" + root + "media/private/"};
    {
        SCOPED_TRACE("the step limit");
        kit::testing::TempDir home;
        auto settings = toGone;
        settings.push_back("JORVISTA_TOUR_STEPTIMEOUT=0.5");
        const auto started = std::chrono::steady_clock::now();
        Program tour({"tour"}, home.path(), settings);
        const std::string out = tour.out();
        const std::string err = tour.err();
        EXPECT_EQ(tour.wait(), 1);
        EXPECT_NE(err.find("was not reached within 0.5 s"), std::string::npos) << err;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_NE(out.find("== 1. launch"), std::string::npos) << out;
    }
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        kit::testing::TempDir home;
        auto settings = toGone;
        settings.push_back("JORVISTA_TOUR_STEPTIMEOUT=600");
        Program tour({"tour"}, home.path(), settings);
        // Output to a pipe is buffered in blocks; the step arrives only because it was flushed.
        EXPECT_TRUE(tour.readLine().starts_with(
            "== 1. launch: the overlay over the feed, the first page on its way"));
        kill(tour.pid(), signal);
        const std::string rest = tour.out();
        const std::string err = tour.err();
        // As a shell reports a program the signal ended: 130 for SIGINT, 143 for SIGTERM.
        EXPECT_EQ(tour.wait(), 128 + signal);
        EXPECT_NE(err.find("interrupted before step"), std::string::npos) << err;
        EXPECT_NE(rest.find("Window"), std::string::npos) << "the first step's tree";
        // The database was closed on the way out: its log is folded in and empty.
        const auto wal = home.path() / "Documents" / "jorvista.sqlite-wal";
        if (std::filesystem::exists(wal)) {
            EXPECT_EQ(std::filesystem::file_size(wal), 0u);
        }
    }
}

}  // namespace
