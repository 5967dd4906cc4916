#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "peer/Peer.h"
#include "peer/UploadHost.h"

extern char** environ;

namespace jvtest {

// The jorvista program run as a person runs it: a process of its own on the given home, with
// settings in its environment (none of the test shell's JORVISTA_ lines), its output read
// through pipes. Both pipes are drained as the program writes, so a long output (the tour's
// view trees) never blocks it while a test waits for something else.
class JorvistaProgram {
public:
    JorvistaProgram(const std::vector<std::string>& args, const std::filesystem::path& home,
                    const std::vector<std::string>& settings = {}) {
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
        env.insert(env.end(), settings.begin(), settings.end());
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
        outReader_ = std::thread([this, fd = out[0]] { drain(fd, out_); });
        errReader_ = std::thread([this, fd = err[0]] { drain(fd, err_); });
    }
    ~JorvistaProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
        outReader_.join();
        errReader_.join();
    }
    JorvistaProgram(const JorvistaProgram&) = delete;
    JorvistaProgram& operator=(const JorvistaProgram&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of the output, without its line break; "" once the output has ended.
    std::string readLine() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return out_.text.find('\n') != std::string::npos || out_.ended; });
        const size_t end = out_.text.find('\n');
        std::string line = out_.text.substr(0, end);
        out_.text.erase(0, end == std::string::npos ? std::string::npos : end + 1);
        return line;
    }
    // Reads lines until one holds text (true), or the output ends (false).
    bool skipToLineWith(const std::string& text) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (out_.ended && out_.text.empty()) return false;
            }
            if (readLine().find(text) != std::string::npos) return true;
        }
    }
    // True once the program has closed its output (it ended, or is ending).
    bool outputEnded() {
        std::lock_guard lock(mutex_);
        return out_.ended;
    }
    // The rest of the output, once the program has closed it.
    std::string out() { return rest(out_); }
    // All of the error output, once the program has closed it.
    std::string err() { return rest(err_); }

    // The exit status, or -1 when the program ended otherwise (signalled() says how). One that
    // has not ended within the limit is killed, so a hang fails the test instead of stalling it.
    int wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::mutex m;
        std::condition_variable ended;
        bool done = false;
        std::thread watchdog([&, pid = pid_] {
            std::unique_lock lock(m);
            if (!ended.wait_for(lock, limit, [&] { return done; })) kill(pid, SIGKILL);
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
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The signal that ended the program, 0 when it exited.
    int signalled() const { return signal_; }

private:
    struct Stream {
        std::string text;
        bool ended = false;
    };
    void drain(int fd, Stream& stream) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard lock(mutex_);
            if (n <= 0) {
                stream.ended = true;
                changed_.notify_all();
                break;
            }
            stream.text.append(buffer, static_cast<size_t>(n));
            changed_.notify_all();
        }
        ::close(fd);
    }
    std::string rest(Stream& stream) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stream.ended; });
        return std::exchange(stream.text, {});
    }

    pid_t pid_ = -1;
    int signal_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    Stream out_, err_;
    std::thread outReader_, errReader_;
};

// The settings that point the program at a peer of the test's own: the API root, both media
// hosts, the store's lookup and the object store's upload host.
inline std::vector<std::string> settingsPointingAt(const jvpeer::Peer& peer) {
    const std::string root = peer.baseUrl();
    return {"JORVISTA_API_ROOT=" + root, "JORVISTA_MEDIA_PRIMARYHOST=" + root + "media/public/",
            "JORVISTA_MEDIA_SECONDARYHOST=" + root + "media/private/",
            "JORVISTA_STORE_LOOKUPROOT=" + root,
            "JORVISTA_OBJECTSTORE_UPLOADHOST=" + root + jvpeer::UploadHost::kPath};
}

}  // namespace jvtest
