#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/testing/AppTest.h"

namespace {

#if defined(JV_PEER_EXE) && defined(JV_APP_EXE)

// A child process with its standard output on a pipe (or a file).
struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& outputFile = "") {
    int pipeFds[2] = {-1, -1};
    if (outputFile.empty() && ::pipe(pipeFds) != 0) return {};
    // Everything the child needs is made before the fork: other threads may hold locks then.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e) {
        // A variable given here replaces the inherited one (the first of a name wins).
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& given : env)
            replaced = replaced || given.rfind(name, 0) == 0;
        if (!replaced) environment.push_back(*e);
    }
    for (const auto& e : env)
        environment.push_back(const_cast<char*>(e.c_str()));
    environment.push_back(nullptr);
    int file = -1;
    if (!outputFile.empty()) {
        file = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0) return {};
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        if (outputFile.empty()) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        } else {
            ::dup2(file, STDOUT_FILENO);
            ::dup2(file, STDERR_FILENO);
            ::close(file);
        }
        ::execve(args[0], args.data(), environment.data());
        ::_exit(127);
    }
    if (outputFile.empty()) ::close(pipeFds[1]);
    if (file >= 0) ::close(file);
    return {pid, outputFile.empty() ? pipeFds[0] : -1};
}

// Lines from the pipe until one starts with stop, or the time runs out.
std::vector<std::string> readLinesUntil(int fd, const std::string& stop,
                                        std::chrono::seconds limit) {
    std::vector<std::string> lines;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buffer[512];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (lines.back().rfind(stop, 0) == 0) return lines;
        }
    }
    return lines;
}

int waitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the README says: start the peer with --demo, export what it printed, run the tour.
TEST(StandAlonePeerE2ETest, TheTourShowsTheFeedWithCoversFromAPeerOfItsOwn) {
    kit::testing::TempDir dir;
    Child peer = spawn({JV_PEER_EXE, "--demo", (dir.path() / "media").string()}, {});
    ASSERT_GT(peer.pid, 0);
    auto lines = readLinesUntil(peer.out, "# The demo account", std::chrono::seconds(60));
    std::vector<std::string> env;
    for (const auto& line : lines) {
        if (line.rfind("export ", 0) == 0) env.push_back(line.substr(7));
    }
    std::ostringstream printed;
    for (const auto& line : lines)
        printed << line << "\n";
    const std::vector<std::string> wanted = {"JORVISTA_API_ROOT=",
                                             "JORVISTA_MEDIA_PRIMARYHOST=",
                                             "JORVISTA_MEDIA_SECONDARYHOST=",
                                             "JORVISTA_OBJECTSTORE_UPLOADHOST=",
                                             "JORVISTA_UC_CLIENTID=",
                                             "JORVISTA_UC_CLIENTSECRET="};
    for (const auto& w : wanted)
        EXPECT_NE(printed.str().find("export " + w), std::string::npos) << printed.str();

    env.push_back("JORVISTA_HOME=" + (dir.path() / "home").string());
    // A slow runner (a memory checker) makes the demo's clips slowly; the covers wait for them.
    env.push_back("JORVISTA_TOUR_STEPTIMEOUT=240");
    // This test is about the road between two processes. The whole tour leaks a few views at
    // exit in its scenic leg (IWScenicShowsViewController's loading view), which a sanitizer
    // build would report as this road failing; that leak is tracked on its own.
    env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    const std::string output = (dir.path() / "tour.txt").string();
    Child tour = spawn({JV_APP_EXE, "tour"}, env, output);
    ASSERT_GT(tour.pid, 0);
    const int tourResult = waitFor(tour.pid);
    ::kill(peer.pid, SIGTERM);
    EXPECT_EQ(waitFor(peer.pid), 0);
    ::close(peer.out);

    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(tourResult, 0) << text;
    EXPECT_NE(text.find("(10 rows, next page 1)"), std::string::npos) << text;
    EXPECT_NE(text.find("== 5. pulled to refresh"), std::string::npos) << text;
    // The covers came from the peer's media host.
    EXPECT_NE(text.find("ImageView (0,0,375,290) image=(unnamed)"), std::string::npos) << text;
}

#endif

}  // namespace
