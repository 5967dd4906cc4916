#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jvtest {

// Real servers from the distribution (nginx, icecast2) and the ffmpeg command line, run by the
// tests from their own config files on free loopback ports.
//
// Outside CI a missing program skips the test with a message; in CI (the environment variable
// CI set, or JORVISTA_REAL_SERVERS=required, which scripts/test sets since it installs them) it
// fails the test.
bool realServersRequired();

// A loopback TCP port nothing listens on right now.
int freeLoopbackPort();
// A socket connected to 127.0.0.1:port, or -1 with errno saying why.
int connectToLoopback(int port);
// Whether something accepts connections on 127.0.0.1:port.
bool acceptsConnections(int port);
// The whole answer (status line, header and body) of a server on 127.0.0.1:port to a GET of the
// path, read until it closes the connection (the request asks it to); "" when it cannot be
// reached or stays silent for a few seconds.
std::string httpGet(int port, const std::string& path);

// One child process, started from an argument list with its output going to a log file, and
// stopped by its pid (SIGTERM, then SIGKILL if it lingers). As root, a program that refuses to
// run as root is started as "nobody" (setpriv drops the user and groups and then runs it, under
// the same pid).
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool start(const std::vector<std::string>& argv, const std::filesystem::path& log,
               bool asUnprivilegedUser = false);
    pid_t pid() const { return pid_; }
    bool running();  // reaps it when it has ended
    void stop();

private:
    pid_t pid_ = -1;
};

// A self-signed certificate (CA:TRUE, for 127.0.0.1) and its key, as PEM files in the folder.
struct TestCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
};
TestCertificate makeCertificate(const std::filesystem::path& folder);

// The media the real-server tests serve, made once per run (the first test program to ask makes
// them in the build folder; the others wait for it and take them).
struct RealServerMedia {
    std::filesystem::path folder;
    std::filesystem::path movie;           // 6 s of noise, index first (~600 KB)
    std::filesystem::path movieIndexLast;  // the same, index at the end
    std::filesystem::path wav;             // a 6 s tune
    std::filesystem::path mp3;             // the same tune, 32 kbit/s
    std::filesystem::path station;         // 20 s, 128 kbit/s MP3 for the live station
};
const RealServerMedia& realServerMedia();

std::string readWholeFile(const std::filesystem::path& file);
void writeWholeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace jvtest

// Skips (or, in CI, fails) the test when a program is not installed.
#define JV_REQUIRE_PROGRAM(path)                                                          \
    do {                                                                                  \
        if (!std::filesystem::exists(path)) {                                             \
            if (::jvtest::realServersRequired()) FAIL() << (path) << " is not installed"; \
            GTEST_SKIP() << (path) << " is not installed (scripts/setup installs it)";    \
        }                                                                                 \
    } while (0)
