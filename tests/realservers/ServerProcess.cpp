/*
 * Helpers for tests that run real server programs: probing and talking to loopback TCP ports,
 * running one child process with its output in a log file, writing a self-signed certificate, and
 * making the shared test media. freeLoopbackPort yields a port for a server's config,
 * acceptsConnections can be polled until the child listens, and httpGet fetches from it. stop,
 * which the destructor also calls, ends and reaps the child. realServerMedia builds its files
 * under a file lock, so test programs running at the same time share one set.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>

#include "kit/media/MovieWriter.h"
#include "peer/demo/DemoMedia.h"

namespace jvtest {

bool realServersRequired() {
    // A variable counts as set only when it is non-empty and neither "0" nor "false", so CI=false
    // does not require the servers; JORVISTA_REAL_SERVERS must be exactly "required".
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value && std::string(value) != "0" && std::string(value) != "false";
    };
    const char* mode = std::getenv("JORVISTA_REAL_SERVERS");
    return set("CI") || (mode && std::string(mode) == "required");
}

// Binding port 0 makes the kernel pick a free port. The socket is closed before returning, so the
// port is only free at that moment and can be taken before the server binds it. Returns 0 when
// bind or getsockname fails.
int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

int connectToLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved because close may change it; the caller then sees connect's own reason,
        // such as ECONNREFUSED.
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

bool acceptsConnections(int port) {
    const int fd = connectToLoopback(port);
    if (fd < 0) return false;
    // With nothing listening, a connection to a port of the ephemeral range can meet itself
    // (the kernel picks that very port as its source): that is no server.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // A failed getsockname is not taken as a self-connection; only a local port equal to the
    // target port is.
    const bool ok = ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
                    local.sin_port != htons(static_cast<uint16_t>(port));
    ::close(fd);
    return ok;
}

std::string httpGet(int port, const std::string& path) {
    const int fd = connectToLoopback(port);
    if (fd < 0) return "";
    std::string answer;
    const std::string request =
        "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE. A short send counts
    // as failure and yields "".
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Each wait lasts at most 5000 ms. A pause that long, an error or the peer's close
            // ends reading, and whatever arrived so far is returned.
            if (::poll(&p, 1, 5000) <= 0) break;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

ServerProcess::~ServerProcess() {
    stop();
}

bool ServerProcess::start(const std::vector<std::string>& argv, const std::filesystem::path& log,
                          bool asUnprivilegedUser) {
    std::vector<std::string> command;
    // The setpriv prefix is added only for root; otherwise argv runs as given. execv does not
    // search PATH, so the first element must be a full path.
    if (asUnprivilegedUser && ::geteuid() == 0) {
        // The server refuses root: drop to nobody first; setpriv runs it in its own place.
        command = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    // The pointers refer to the strings in command, which stays alive in the child until execv
    // replaces it.
    for (auto& a : command)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string logPath = log.string();
    // Everything the child needs is ready before the fork: after it, only plain system calls.
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Append mode keeps the output of earlier runs in the same log. If the log cannot be
        // opened, output goes to the inherited stdout and stderr.
        int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    pid_ = pid;
    return true;
}

bool ServerProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG returns 0 while the child lives. Once it is reaped, pid_ is reset so that stop never
    // signals a reused pid. An error return of -1 also counts as running.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    // The pidfd is opened before the signal so there is a descriptor to wait on with a timeout.
    // Without one, the timed wait is skipped and waitpid blocks with no SIGKILL.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    ::kill(pid_, SIGTERM);
    if (pidfd >= 0) {
        // Waits for the process to end (the descriptor becomes readable), at most 5 s.
        pollfd p{pidfd, POLLIN, 0};
        // poll returns 0 only on timeout. The child then gets SIGKILL, and the waitpid below reaps
        // it either way.
        if (::poll(&p, 1, 5000) == 0) ::kill(pid_, SIGKILL);
        ::close(pidfd);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

TestCertificate makeCertificate(const std::filesystem::path& folder) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = X509_new();
    std::random_device random;
    // The serial is a random positive 31-bit number.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(random() & 0x7fffffff));
    // The certificate is valid from one hour before now to one hour after.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, and the context names cert as both issuer and subject: the
    // certificate signs itself.
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // The IP subject alternative name covers clients that check 127.0.0.1. CA:TRUE lets the
    // certificate serve as its own trust root.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    TestCertificate out{folder / "server.pem", folder / "server.key"};
    FILE* f = std::fopen(out.certificate.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(out.key.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that is missing or unreadable gives "".
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWholeFile(const std::filesystem::path& file, const std::string& bytes) {
    // The temporary stream truncates the file and is flushed and closed at the end of the
    // statement.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

namespace {

void writeNoisyMovie(const std::filesystem::path& file, bool indexFirst) {
    kit::MovieWriter::Options options;
    options.width = 320;
    options.height = 240;
    options.framesPerSecond = 10;
    options.bitRate = 800000;
    options.indexFirst = indexFirst;
    // The fixed seed gives the same noise on every run. Noise barely compresses, so 60 frames at
    // 10 frames a second, 6 s at 800000 bit/s, come to about 600 KB.
    std::mt19937 random(7);
    auto written = kit::writeMovie(file, options, 60, [&](int) {
        kit::RgbaFrame frame{options.width, options.height, {}};
        // 320 × 240 × 4 = 307200 RGBA bytes per frame.
        frame.pixels.resize(static_cast<size_t>(options.width) * options.height * 4);
        for (auto& p : frame.pixels)
            p = static_cast<uint8_t>(random());
        return frame;
    });
    if (!written) throw std::runtime_error("cannot write " + file.string());
}

void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    writeWholeFile(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

const RealServerMedia& realServerMedia() {
    static RealServerMedia media;
    static std::once_flag made;
    // call_once guards a single process; the flock below guards the separate test programs that
    // share the folder.
    std::call_once(made, [] {
        // One folder for the whole run: every test program (ctest runs each test in one of its
        // own) takes the media made by the first, under a lock.
        media.folder = JV_REALSERVER_MEDIA_DIR;
        media.movie = media.folder / "movie.mp4";
        media.movieIndexLast = media.folder / "movie-index-last.mp4";
        media.wav = media.folder / "tune.wav";
        media.mp3 = media.folder / "tune.mp3";
        media.station = media.folder / "station.mp3";
        std::filesystem::create_directories(media.folder);
        int lock = ::open((media.folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // The exclusive lock blocks until the program making the media finishes. If the lock file
        // cannot be opened, the work goes on unlocked.
        if (lock >= 0) ::flock(lock, LOCK_EX);
        // The "made" marker is written last, so a run killed midway leaves no marker and the next
        // run remakes everything.
        if (!std::filesystem::exists(media.folder / "made")) {
            writeNoisyMovie(media.movie, true);
            writeNoisyMovie(media.movieIndexLast, false);
            writeBytes(media.wav, jvpeer::DemoMedia::tune(1, 6.0));
            writeBytes(media.mp3, jvpeer::DemoMedia::tuneMp3(1, 6.0));
            if (std::filesystem::exists("/usr/bin/ffmpeg")) {
                // A denser stream for the station: 128 kbit/s, as radio stations send.
                std::string command =
                    "/usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                    "sine=frequency=440:duration=20:sample_rate=44100 -c:a "
                    "libmp3lame -b:a 128k '" +
                    media.station.string() + "'";
                // A failed ffmpeg run removes its partial output, so the station path is cleared
                // below.
                if (std::system(command.c_str()) != 0) std::filesystem::remove(media.station);
            }
            writeWholeFile(media.folder / "made", "");
        }
        if (lock >= 0) ::close(lock);
        // An empty station path tells tests that no station stream exists, whether ffmpeg is
        // missing or failed, in this run or an earlier one.
        if (!std::filesystem::exists(media.station)) media.station.clear();
    });
    return media;
}

}  // namespace jvtest
