#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string_view>

#include "RealServerTest.h"
#include "kit/media/Mp3Encoder.h"
#include "player/IWSTKHTTPDataSource.h"
#include "storage/IWSTKCache.h"
#include "tests/support/RecordingAudioSource.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using kit::AudioPlayerState;

// icecast2 from the distribution, run as an unprivileged user from a config of the test's own.
// A test feeds its mount either with the ffmpeg command line at the pace of the music, or with
// bytes of its own through a source connection it holds (StationSource).
class IcecastTest : public RealServerTest {
protected:
    static constexpr const char* kMount = "/live.mp3";

    void SetUp() override {
        RealServerTest::SetUp();
        if (HasFatalFailure()) return;
        JV_REQUIRE_PROGRAM("/usr/bin/icecast2");
        JV_REQUIRE_PROGRAM("/usr/bin/ffmpeg");
        // The server drops to "nobody": its folder must be its to write.
        const auto logs = work() / "log";
        std::filesystem::create_directories(logs);
        ::chmod(logs.c_str(), 0777);
        // Started again on another port when a test beside this one takes the port between
        // finding it free and the server binding it.
        std::string why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            why = startServer();
            if (why.empty()) return;
            icecast.stop();
        }
        FAIL() << why;
    }

    // The server on a fresh port: "" once it serves, else why not.
    std::string startServer() {
        port = freeLoopbackPort();
        // Its own status page names this, so that the server found on the port is known to be
        // this one (a test beside this one may take the port between finding it free and the
        // server binding it).
        const std::string location =
            "jorvista-test-" + std::to_string(::getpid()) + "-" + std::to_string(port);
        const auto logs = work() / "log";
        const auto conf = work() / "icecast.xml";
        std::ofstream(conf)
            << "<icecast>\n"
            << "  <location>" << location << "</location>\n"
            << "  <limits><clients>8</clients><sources>2</sources>"
            << "<source-timeout>10</source-timeout><burst-size>65536</burst-size></limits>\n"
            << "  <authentication><source-password>" << kPassword << "</source-password>"
            << "<admin-user>admin</admin-user><admin-password>" << kPassword
            << "</admin-password></authentication>\n"
            << "  <hostname>127.0.0.1</hostname>\n"
            << "  <listen-socket><port>" << port
            << "</port><bind-address>127.0.0.1</bind-address></listen-socket>\n"
            << "  <fileserve>0</fileserve>\n"
            << "  <paths><logdir>" << logs.string() << "</logdir>"
            << "<webroot>/usr/share/icecast2/web</webroot>"
            << "<adminroot>/usr/share/icecast2/admin</adminroot></paths>\n"
            << "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
            << "<loglevel>3</loglevel></logging>\n"
            << "  <security><chroot>0</chroot></security>\n"
            << "</icecast>\n";
        ::chmod(conf.c_str(), 0644);
        if (!icecast.start({"/usr/bin/icecast2", "-c", conf.string()}, work() / "icecast.out",
                           true))
            return "icecast2 did not start";
        // Started once it serves its own status page, with this server's location in it: an
        // answer on the port alone may come from another server, or from this one before it
        // takes sources (the server of the distribution sometimes falls over on a connection
        // that comes while it is still starting, hence the check that it is still there).
        const std::string own = "\"location\":\"" + location + "\"";
        const bool serves = runUntil(
            [&] {
                if (!icecast.running()) return true;
                const auto answer = httpGet(port, "/status-json.xsl");
                return answer.rfind("HTTP/1.", 0) == 0 && answer.compare(8, 5, " 200 ") == 0 &&
                       answer.find(own) != std::string::npos;
            },
            20s);
        if (!serves || !icecast.running())
            return "icecast2 did not serve its status page: " +
                   readWholeFile(work() / "icecast.out") + readWholeFile(logs / "error.log");
        return "";
    }

    // The ffmpeg command line feeding the station's MP3 to the mount, looped, at the pace of the
    // music: "" once the mount is live, else why not.
    std::string feedWithFfmpeg() {
        const auto& media = realServerMedia();
        if (media.station.empty()) return "ffmpeg could not make the station's MP3";
        if (!feeder.start({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-re",
                           "-stream_loop", "-1", "-i", media.station.string(), "-c", "copy",
                           "-content_type", "audio/mpeg", "-f", "mp3",
                           "icecast://source:" + std::string(kPassword) +
                               "@127.0.0.1:" + std::to_string(port) + kMount},
                          work() / "ffmpeg.out"))
            return "ffmpeg did not start";
        // The mount is live once the server says so in its log.
        const auto logs = work() / "log";
        runUntil(
            [&] {
                return readWholeFile(logs / "error.log").find("Source logging in") !=
                           std::string::npos ||
                       !feeder.running();
            },
            20s);
        if (!feeder.running()) return "the feeder stopped: " + readWholeFile(work() / "ffmpeg.out");
        return "";
    }

    void TearDown() override {
        feeder.stop();
        icecast.stop();
        RealServerTest::TearDown();
    }

    static constexpr const char* kPassword = "jv-station";
    ServerProcess icecast;
    ServerProcess feeder;
    int port = 0;
};

TEST_F(IcecastTest, ALiveMountPlaysStopsAndASecondVisitHearsTheStationAgain) {
    ASSERT_EQ(feedWithFfmpeg(), "");
    const auto station = *kit::Url::parse("http://127.0.0.1:" + std::to_string(port) + kMount);
    const auto cacheFile = IWSTKCache::getCacheFile(station);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "first visit" : "second visit");
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(station);
        ASSERT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::playing; }, 30s))
            << player->lastError().value_or("");
        // A stream that never ends: two seconds of it, then the viewer leaves. The bytes come
        // on the station's pace, not the manual clock's, so the test waits for them.
        advance(2s);
        EXPECT_TRUE(runUntil([&] { return player->bytesRead() > 32 * 1024; }, 30s))
            << "the header and the first seconds of the stream";
        EXPECT_NE(player->state(), AudioPlayerState::error) << player->lastError().value_or("");
        EXPECT_EQ(player->duration(), 0) << "a live stream has no end to know";
        player->stop();
        ASSERT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::stopped; }));
        // Played, never kept: the next visit must hear the station, not this recording.
        EXPECT_EQ(std::filesystem::file_size(cacheFile), 0u);
        EXPECT_FALSE(IWSTKHTTPDataSource::readCacheRecord(cacheFile));
    }
    // Both visits were listeners of the station itself.
    EXPECT_TRUE(runUntil(
        [&] {
            auto log = readWholeFile(work() / "log" / "access.log");
            size_t listeners = 0;
            for (size_t at = log.find(kMount); at != std::string::npos;
                 at = log.find(kMount, at + 1))
                ++listeners;
            return listeners >= 2;
        },
        10s))
        << readWholeFile(work() / "log" / "access.log");
}

// A source connection of the test's own to a mount: every byte the station relays is one the
// test sent. The mount is live from the server's "200" until the connection closes.
class StationSource {
public:
    ~StationSource() {
        if (fd_ >= 0) ::close(fd_);
    }

    // "" once the server has taken the mount, else why not.
    std::string connect(int port, const std::string& mount, const std::string& password) {
        fd_ = connectToLoopback(port);
        if (fd_ < 0) return "no connection to the server: " + std::string(std::strerror(errno));
        const std::string request =
            "PUT " + mount + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
            base64("source:" + password) +
            "\r\nContent-Type: audio/mpeg\r\nIce-Public: 0\r\nIce-Name: Jorvista test\r\n\r\n";
        if (!send(request)) return "the request did not go out";
        std::string answer;
        char buffer[512];
        while (answer.find("\r\n\r\n") == std::string::npos && answer.size() < 4096) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return "no answer to the source: " + answer;
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return "the server hung up on the source: " + answer;
            answer.append(buffer, static_cast<size_t>(n));
        }
        if (answer.find(" 200 ") == std::string::npos) return "the mount was refused: " + answer;
        return "";
    }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

private:
    static std::string base64(const std::string& text) {
        std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
        out.resize(static_cast<size_t>(n));
        return out;
    }

    int fd_ = -1;
};

std::map<std::string, std::string> loweredKeys(const std::map<std::string, std::string>& fields) {
    std::map<std::string, std::string> out;
    for (const auto& [field, value] : fields) {
        std::string name = field;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        out[name] = value;
    }
    return out;
}

// Noise encoded as MP3 at a radio station's rate: no stretch of it repeats, so where a run of
// received bytes lies in it is beyond doubt.
std::string noiseMp3(double seconds) {
    constexpr int kRate = 44100;
    std::mt19937 random(20260613);
    std::uniform_int_distribution<int> sample(-12000, 12000);
    std::vector<int16_t> samples(static_cast<size_t>(seconds * kRate));
    for (auto& s : samples)
        s = static_cast<int16_t>(sample(random));
    auto mp3 = kit::encodeMp3(samples, kRate, 128000);
    if (!mp3) return "";
    return std::string(mp3->begin(), mp3->end());
}

// Asked for the station's titles, icecast2 puts a metadata block after every "icy-metaint"
// bytes of what its source sends. The player must be given the source's bytes alone: one
// unbroken run of them, from wherever the listener joined.
TEST_F(IcecastTest, AStationAskedForItsTitlesGivesThePlayerExactlyTheBytesItsSourceSent) {
    const std::string fed = noiseMp3(16);
    ASSERT_GT(fed.size(), 240u * 1024) << "no MP3 encoder";
    const std::string mount = "/titled.mp3";
    StationSource source;
    ASSERT_EQ(source.connect(port, mount, kPassword), "")
        << readWholeFile(work() / "icecast.out") << readWholeFile(work() / "log" / "error.log");
    // Enough for the listener's first burst; the rest goes out while it listens.
    constexpr size_t kFirst = 80 * 1024;
    constexpr size_t kPiece = 32 * 1024;
    ASSERT_TRUE(source.send(std::string_view(fed).substr(0, kFirst)));
    size_t sent = kFirst;

    const auto station = *kit::Url::parse("http://127.0.0.1:" + std::to_string(port) + mount);
    auto music =
        IWSTKHTTPDataSource::initWithURLHttpRequestHeaders(station, {{"Icy-MetaData", "1"}});
    auto recorder = std::make_shared<RecordingAudioSource>(music);
    auto player = IWAudioPlayer::create();
    player->playDataSource(recorder, station.absoluteString());
    // Once it plays, each step of the clock lets it read further.
    ASSERT_TRUE(runUntil(
        [&] {
            const auto state = player->state();
            return state == AudioPlayerState::playing || state == AudioPlayerState::error;
        },
        30s))
        << "the listener heard too little to play: " << recorder->receivedSize() << " bytes";
    ASSERT_NE(player->state(), AudioPlayerState::error) << player->lastError().value_or("");

    // Ten intervals of the server's and more.
    constexpr size_t kWanted = 170 * 1024;
    for (int step = 0; step < 200 && recorder->receivedSize() < kWanted; ++step) {
        if (sent < fed.size()) {
            const size_t n = std::min(kPiece, fed.size() - sent);
            ASSERT_TRUE(source.send(std::string_view(fed).substr(sent, n)));
            sent += n;
        }
        const size_t before = recorder->receivedSize();
        advance(2s);
        runUntil(
            [&] {
                return recorder->receivedSize() > before ||
                       player->state() == AudioPlayerState::error;
            },
            10s);
        ASSERT_NE(player->state(), AudioPlayerState::error) << player->lastError().value_or("");
    }
    player->stop();
    ASSERT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::stopped; }));

    const std::string heard = recorder->received();
    ASSERT_GE(heard.size(), kWanted);
    EXPECT_EQ(loweredKeys(music->httpHeaders()).count("icy-metaint"), 1u)
        << "the server was not asked for its titles";
    const size_t at = fed.find(heard.substr(0, 4096));
    ASSERT_NE(at, std::string::npos) << "the first bytes the player was given were not sent";
    EXPECT_LE(at + heard.size(), fed.size());
    EXPECT_TRUE(fed.compare(at, heard.size(), heard) == 0)
        << "the player was given bytes the source never sent";
    // A station is played, never kept.
    EXPECT_EQ(std::filesystem::file_size(IWSTKCache::getCacheFile(station)), 0u);
}

}  // namespace
}  // namespace jvtest
