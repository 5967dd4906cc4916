#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "demo/IWCommandLine.h"
#include "kit/testing/AppTest.h"

extern char** environ;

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

// The jorvista program run as a person runs it, its output read through pipes.
class Program {
public:
    explicit Program(const std::vector<std::string>& args, const std::filesystem::path& home) {
        int out[2], err[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> argv{JV_JORVISTA};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> env{"JORVISTA_HOME=" + home.string()};
        for (char** e = environ; *e; ++e)
            if (!std::string(*e).starts_with("JORVISTA_")) env.emplace_back(*e);
        std::vector<char*> cenv;
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, JV_JORVISTA, &actions, nullptr, cargv.data(), cenv.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = fdopen(out[0], "r");
        err_ = fdopen(err[0], "r");
    }
    ~Program() {
        if (pid_ > 0) wait();
        if (out_) fclose(out_);
        if (err_) fclose(err_);
    }
    pid_t pid() const { return pid_; }
    std::string readLine() {
        std::string line;
        for (int c; (c = fgetc(out_)) != EOF && c != '\n';)
            line += static_cast<char>(c);
        return line;
    }
    static std::string rest(FILE* f) {
        std::string all;
        for (int c; (c = fgetc(f)) != EOF;)
            all += static_cast<char>(c);
        return all;
    }
    std::string out() { return rest(out_); }
    std::string err() { return rest(err_); }
    // The exit status, or -1 when it ended otherwise (a signal). A program that has not ended
    // within a minute is killed, so a hang fails the test instead of stalling it.
    int wait() {
        std::mutex m;
        std::condition_variable ended;
        bool done = false;
        std::thread watchdog([&, pid = pid_] {
            std::unique_lock lock(m);
            if (!ended.wait_for(lock, std::chrono::seconds(60), [&] { return done; }))
                kill(pid, SIGKILL);
        });
        int status = 0;
        waitpid(pid_, &status, 0);
        {
            std::lock_guard lock(m);
            done = true;
        }
        ended.notify_all();
        watchdog.join();
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
};

TEST(CommandLineProgram, HelpListsTheCommandsAndAWrongArgumentShowsTheUsageAndExits2) {
    kit::testing::TempDir home;
    {
        Program help({"--help"}, home.path());
        const std::string out = help.out();
        EXPECT_EQ(help.wait(), 0);
        for (const char* word : {"usage:", "tour", "--png", "shot SCREEN", "feed", "interrupted"})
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
        // The embedded run keeps its files in a home of its own: its database is whole, its
        // write-ahead log folded in.
        const auto runHome =
            std::filesystem::temp_directory_path() / ("jorvista-embedded-" + std::to_string(pid));
        const auto db = runHome / "Documents" / "jorvista.sqlite";
        EXPECT_TRUE(std::filesystem::exists(db));
        const auto wal = runHome / "Documents" / "jorvista.sqlite-wal";
        if (std::filesystem::exists(wal)) {
            EXPECT_EQ(std::filesystem::file_size(wal), 0u);
        }
        std::error_code ec;
        std::filesystem::remove_all(runHome, ec);
    }
}

}  // namespace
