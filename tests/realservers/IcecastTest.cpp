#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "RealServerTest.h"
#include "player/IWSTKHTTPDataSource.h"
#include "storage/IWSTKCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using kit::AudioPlayerState;

// icecast2 from the distribution, run as an unprivileged user from a config of the test's own,
// with a live MP3 mount fed by the ffmpeg command line at the pace of the music.
class IcecastTest : public RealServerTest {
protected:
    static constexpr const char* kMount = "/live.mp3";

    void SetUp() override {
        RealServerTest::SetUp();
        if (HasFatalFailure()) return;
        JV_REQUIRE_PROGRAM("/usr/bin/icecast2");
        JV_REQUIRE_PROGRAM("/usr/bin/ffmpeg");
        const auto& media = realServerMedia();
        ASSERT_FALSE(media.station.empty()) << "ffmpeg could not make the station's MP3";
        // The server drops to "nobody": its folder must be its to write.
        const auto logs = work() / "log";
        std::filesystem::create_directories(logs);
        ::chmod(logs.c_str(), 0777);
        // Started again on another port when a test beside this one takes the port between
        // finding it free and the server binding it.
        std::string why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            why = startStation();
            if (why.empty()) return;
            feeder.stop();
            icecast.stop();
        }
        FAIL() << why;
    }

    // The server and its live mount on a fresh port: "" when the mount is live, else why not.
    std::string startStation() {
        const auto& media = realServerMedia();
        port = freeLoopbackPort();
        const auto logs = work() / "log";
        const auto conf = work() / "icecast.xml";
        std::ofstream(conf)
            << "<icecast>\n"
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
        // Listening, and the server that listens is ours (a test beside this one may have taken
        // the port the moment it was found free).
        if (!runUntil([&] { return acceptsConnections(port) || !icecast.running(); }) ||
            !icecast.running())
            return "icecast2 did not listen: " + readWholeFile(work() / "icecast.out") +
                   readWholeFile(logs / "error.log");
        if (!feeder.start({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-re",
                           "-stream_loop", "-1", "-i", media.station.string(), "-c", "copy",
                           "-content_type", "audio/mpeg", "-f", "mp3",
                           "icecast://source:" + std::string(kPassword) +
                               "@127.0.0.1:" + std::to_string(port) + kMount},
                          work() / "ffmpeg.out"))
            return "ffmpeg did not start";
        // The mount is live once the server says so in its log.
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
    const auto station = *kit::Url::parse("http://127.0.0.1:" + std::to_string(port) + kMount);
    const auto cacheFile = IWSTKCache::getCacheFile(station);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "first visit" : "second visit");
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(station);
        ASSERT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::playing; }, 30s))
            << player->lastError().value_or("");
        // A stream that never ends: two seconds of it, then the viewer leaves.
        for (int i = 0; i < 8; ++i) {
            runUntil([] { return false; }, 20ms);
            advance(250ms);
        }
        const auto heard = player->bytesRead();
        EXPECT_GT(heard, 32 * 1024) << "the header and the first seconds of the stream";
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

}  // namespace
}  // namespace jvtest
