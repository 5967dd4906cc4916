/*
 * Runs the caching video view and the music player against an nginx started on loopback from a
 * config written here. One plain port has locations that switch off ranges, throttle the rate or
 * drop the length, and one TLS port uses a self-signed certificate. SetUp copies the run's media
 * into the work folder, writes the config, starts nginx and waits until both ports accept
 * connections; TearDown stops it. Each test plays an address, then checks the player's end state,
 * the cache, and the requests nginx logged for that path, read back from access.log by requestsTo,
 * whose parsing must match the log_format written in SetUp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "RealServerTest.h"
#include "kit/base/Settings.h"
#include "kit/runtime/NotificationCenter.h"
#include "peer/demo/DemoMedia.h"
#include "player/IWResourceLoader.h"
#include "player/IWResourceLoadingTask.h"
#include "player/IWSTKHTTPDataSource.h"
#include "storage/IWResourceCache.h"
#include "storage/IWSTKCache.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using kit::AudioPlayerState;

// nginx from the distribution, serving a copy of the run's media from a config of the test's
// own: plain http on one port (ranges, ranges switched off, a throttled rate, answers without a
// length), https with a self-signed certificate on another.
class NginxTest : public RealServerTest {
protected:
    void SetUp() override {
        RealServerTest::SetUp();
        // A fatal failure in the base SetUp leaves no work folder to build on, so nothing more is
        // attempted.
        if (HasFatalFailure()) return;
        JV_REQUIRE_PROGRAM("/usr/sbin/nginx");
        const auto& media = realServerMedia();
        root = work() / "media";
        std::filesystem::create_directories(root);
        // Every *_temp_path line in the config points into this folder.
        std::filesystem::create_directories(work() / "temp");
        // Copies keep their file names, so the last component of any request path names both the
        // served copy under root and, through filename(), the bytes the tests compare against.
        for (const auto& file : {media.movie, media.movieIndexLast, media.wav, media.mp3})
            std::filesystem::copy_file(file, root / file.filename());
        certificate = makeCertificate(work());
        port = freeLoopbackPort();
        // Two calls may hand back the same port, and both servers must listen at once, so the TLS
        // port is drawn again until it differs.
        do {
            tlsPort = freeLoopbackPort();
        } while (tlsPort == port);
        const std::string dir = work().string();
        const std::string media_ = root.string();
        std::ofstream conf(work() / "nginx.conf");
        // Each log line has the shape uri status "range" "if-range", and nginx writes - for an
        // absent header; requestsTo parses exactly this. daemon off and master_process off keep
        // nginx a single process in the foreground. alias maps, for example, /slow/movie.mp4 onto
        // media/movie.mp4; max_ranges 0 makes nginx ignore Range and send the whole file with 200,
        // and limit_rate 300k slows the body.
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "pid " << dir << "/nginx.pid;\n"
             << "error_log " << dir << "/error.log warn;\n"
             << "events { worker_connections 64; }\n"
             << "http {\n"
             << "  types { video/mp4 mp4; audio/mpeg mp3; audio/wav wav; }\n"
             << "  default_type application/octet-stream;\n"
             << "  log_format jv '$uri $status \"$http_range\" \"$http_if_range\"';\n"
             << "  access_log " << dir << "/access.log jv;\n"
             << "  client_body_temp_path " << dir << "/temp/body;\n"
             << "  proxy_temp_path " << dir << "/temp/proxy;\n"
             << "  fastcgi_temp_path " << dir << "/temp/fastcgi;\n"
             << "  uwsgi_temp_path " << dir << "/temp/uwsgi;\n"
             << "  scgi_temp_path " << dir << "/temp/scgi;\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << port << ";\n"
             << "    root " << media_ << ";\n"
             << "    location /noranges/ { alias " << media_ << "/; max_ranges 0; }\n"
             << "    location /slow/ { alias " << media_ << "/; limit_rate 300k; }\n"
             << "    location /slow-noranges/ { alias " << media_
             << "/; limit_rate 300k; max_ranges 0; }\n"
             // A body filter that changes nothing still drops the length: the answer is chunked.
             << "    location /nolength/ { alias " << media_
             << "/; sub_filter_types *; sub_filter 'jorvista-never-there' ''; }\n"
             << "  }\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << tlsPort << " ssl;\n"
             << "    ssl_certificate " << certificate.certificate.string() << ";\n"
             << "    ssl_certificate_key " << certificate.key.string() << ";\n"
             << "    root " << media_ << ";\n"
             << "  }\n"
             << "}\n";
        conf.close();
        // -p and -e point nginx's prefix and its startup error log at the work folder; nginx.out
        // is printed below if the ports never open.
        ASSERT_TRUE(nginx.start({"/usr/sbin/nginx", "-p", dir + "/", "-e", dir + "/error.log", "-c",
                                 dir + "/nginx.conf"},
                                work() / "nginx.out"));
        // On a timeout the message carries nginx's output and error log, where a refused config or
        // a busy port would show.
        ASSERT_TRUE(runUntil([&] {
            return acceptsConnections(port) && acceptsConnections(tlsPort);
        })) << readWholeFile(work() / "nginx.out")
            << readWholeFile(work() / "error.log");
    }
    void TearDown() override {
        // nginx is stopped before the base TearDown removes the folder it serves from and logs
        // into.
        nginx.stop();
        RealServerTest::TearDown();
    }

    kit::Url url(const std::string& path, bool tls = false) const {
        return *kit::Url::parse((tls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                                std::to_string(tls ? tlsPort : port) + path);
    }

    // One access.log line as requestsTo splits it.
    struct Logged {
        std::string uri;
        int status = 0;
        std::string range;    // "" when the request had none
        std::string ifRange;  // the same
    };
    // What nginx answered for one path, in order.
    std::vector<Logged> requestsTo(const std::string& uri) const {
        std::vector<Logged> out;
        std::ifstream in(work() / "access.log");
        std::string line;
        while (std::getline(in, line)) {
            Logged l;
            std::istringstream fields(line);
            fields >> l.uri >> l.status;
            // Each call skips past the next quote, then reads up to the closing one; for /a 206
            // "bytes=10-" "-" the first call yields bytes=10- and the second yields -, which is
            // cleared to empty.
            auto quoted = [&](std::string& to) {
                std::string rest;
                std::getline(fields, rest, '"');
                std::getline(fields, to, '"');
                if (to == "-") to.clear();
            };
            quoted(l.range);
            quoted(l.ifRange);
            // The log grows over the whole test, so requests from earlier cases on the same path
            // are returned too.
            if (l.uri == uri) out.push_back(l);
        }
        return out;
    }

    // The setting persists until changed, so every case sets it; trusted points net.caFile at the
    // test's certificate, otherwise it is set to an empty string.
    void trust(bool trusted) {
        kit::Settings::shared().set("net.caFile",
                                    trusted ? certificate.certificate.string() : std::string());
    }

    ServerProcess nginx;
    std::filesystem::path root;
    TestCertificate certificate;
    // port serves plain http and tlsPort the ssl server; both are chosen in SetUp before the
    // config is written.
    int port = 0;
    int tlsPort = 0;
};

TEST_F(NginxTest, TheVideoViewPlaysEachWayTheFileIsServedOrStopsCleanly) {
    struct Case {
        const char* name;
        std::string path;
        bool tls;
        bool trusted;
        bool seeksAhead;  // once playing, jumps to 5.5 s, far beyond the download
        bool plays;
        std::optional<bool> cached;  // unset: the download's timing decides, either is right
    };
    // plays and cached are checked against how the view ends; only the seek cases also look for
    // the restart request in the log.
    const Case cases[] = {
        {"static file with ranges", "/movie.mp4", false, false, false, true, true},
        {"index at the end", "/movie-index-last.mp4", false, false, false, true, std::nullopt},
        {"an answer without a length", "/nolength/movie.mp4", false, false, false, true, true},
        {"throttled, a seek ahead", "/slow/movie.mp4", false, false, true, true, false},
        {"throttled, ranges switched off, a seek ahead", "/slow-noranges/movie.mp4", false, false,
         true, true, false},
        {"throttled, index at the end", "/slow/movie-index-last.mp4", false, false, false, true,
         false},
        {"TLS with an untrusted certificate", "/movie.mp4", true, false, false, false, false},
        {"TLS with a trusted certificate", "/movie.mp4", true, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trust(c.trusted);
        // /movie.mp4 appears in three cases, so the cache is emptied first, and a file cached by
        // an earlier case cannot answer for a later one.
        IWResourceCache::clearCache();
        const auto address = url(c.path, c.tls);
        // For /slow-noranges/movie.mp4 this reads root/movie.mp4, the same bytes nginx serves
        // there.
        const std::string file = readWholeFile(root / std::filesystem::path(c.path).filename());
        // What the download holds when the view stops (its stop then goes back to the start).
        uint64_t offset = 0;
        std::string downloaded;
        auto player = watch(
            address,
            [&](IWPlayer& p) {
                if (c.seeksAhead) p.player()->seekTo(5.5);
            },
            [&](IWPlayer& p) {
                auto task = p.resourceLoader()->loadingTask();
                // offset is where the last download began in the file, and the temp file holds the
                // bytes from there on.
                offset = task->offset();
                downloaded = readWholeFile(task->tmpCacheFile());
            });
        EXPECT_EQ(player->state(), IWPlayer::kStateStopped);
        // hasFailed must match the expected outcome both ways: a failing case may not stop as if
        // finished, nor a playing one report failure.
        EXPECT_EQ(player->hasFailed(), !c.plays);
        if (c.plays) {
            EXPECT_DOUBLE_EQ(player->progress(), 1.0) << "stopped before the end";
        }
        // The presence in the cache is checked only when the case fixes it, but whenever a file is
        // cached it must equal the served one.
        const bool inCache = IWResourceCache::checkCacheURL(address);
        if (c.cached) {
            EXPECT_EQ(inCache, *c.cached);
        }
        // Uncached, the temp file must be a suffix of the file: an offset of 400000 means
        // downloaded equals the file from byte 400000 on.
        if (inCache) {
            EXPECT_EQ(readWholeFile(IWResourceCache::getCacheFile(address)), file);
        } else if (c.plays) {
            // What was downloaded last holds the video's own bytes from where it started.
            EXPECT_EQ(downloaded, file.substr(offset));
        }
        if (c.seeksAhead) {
            // The jump restarted the download there, and the server's answer was used.
            ASSERT_GT(offset, 0u);
            // The restart asks from the offset to the last byte: a 1000000-byte file restarted at
            // 400000 gives bytes=400000-999999.
            const std::string range =
                "bytes=" + std::to_string(offset) + "-" + std::to_string(file.size() - 1);
            auto requests = requestsTo(c.path);
            auto restart = std::find_if(requests.begin(), requests.end(),
                                        [&](const Logged& l) { return l.range == range; });
            ASSERT_NE(restart, requests.end());
            // Under max_ranges 0 nginx ignores that Range and answers 200 with the whole file;
            // elsewhere it answers 206.
            EXPECT_EQ(restart->status, c.path.starts_with("/slow-noranges/") ? 200 : 206);
        }
    }
}

TEST_F(NginxTest, MusicIsCachedAndASecondVisitReadsItFromTheCache) {
    for (const char* name : {"tune.wav", "tune.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/") + name;
        const auto address = url(path);
        const std::string file = readWholeFile(root / name);
        // The cache is not cleared between the two visits, so the second finds what the first
        // left.
        for (int visit = 0; visit < 2; ++visit) {
            SCOPED_TRACE(visit == 0 ? "first visit" : "second visit");
            auto player = IWAudioPlayer::create();
            player->playURLWithCache(address);
            EXPECT_EQ(listen(*player), AudioPlayerState::stopped)
                << player->lastError().value_or("");
            // bytesRead equals the file's size on both visits, whether the bytes came from the
            // network or the cache.
            EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(file.size()));
            EXPECT_NEAR(player->progress(), 6.0, 0.3);
            EXPECT_EQ(readWholeFile(IWSTKCache::getCacheFile(address)), file);
            // The record kept beside the cached data must hold nginx's non-empty etag and the full
            // length.
            auto record = IWSTKHTTPDataSource::readCacheRecord(IWSTKCache::getCacheFile(address));
            ASSERT_TRUE(record);
            EXPECT_FALSE(record->etag.empty());
            EXPECT_EQ(record->length, static_cast<int64_t>(file.size()));
        }
        auto requests = requestsTo(path);
        // One request per visit: the second visit did not fetch the file again.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].status, 200);
        // The second visit only asks beyond the cached end: nothing more comes.
        EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(file.size()) + "-");
        // 416 is nginx's answer to a range that starts at the file's size.
        EXPECT_EQ(requests[1].status, 416);
    }
}

TEST_F(NginxTest, APartOfTheMusicIsContinuedOnlyOnTheSameFile) {
    struct Case {
        const char* name;
        std::string path;
        bool fileChanges;
        int continuationStatus;
    };
    const Case cases[] = {
        {"the same file", "/tune.wav", false, 206},
        {"the file changed on the server", "/changing.wav", true, 200},
        {"ranges switched off", "/noranges/tune.wav", false, 200},
    };
    // changing.wav starts as a copy of tune.wav, so its partial download is made from the same
    // bytes before the file is rewritten.
    std::filesystem::copy_file(root / "tune.wav", root / "changing.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto address = url(c.path);
        const auto served = root / std::filesystem::path(c.path).filename();
        // The asserts below require the partial cache to be neither empty nor the whole file.
        listenPartly(address);
        const auto cacheFile = IWSTKCache::getCacheFile(address);
        const auto part = std::filesystem::file_size(cacheFile);
        ASSERT_GT(part, 0u);
        ASSERT_LT(part, std::filesystem::file_size(served));
        if (c.fileChanges) {
            // After the rewrite the If-Range sent with the continuation no longer matches, so
            // nginx answers 200 with the whole new file.
            auto other = jvpeer::DemoMedia::tune(5, 7.0);
            writeWholeFile(served, std::string(other.begin(), other.end()));
        }
        // Read after any rewrite, so the expectations use what nginx serves now.
        const std::string file = readWholeFile(served);
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(address);
        EXPECT_EQ(listen(*player), AudioPlayerState::stopped) << player->lastError().value_or("");
        EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(file.size()));
        EXPECT_EQ(readWholeFile(cacheFile), file);
        auto requests = requestsTo(c.path);
        ASSERT_EQ(requests.size(), 2u);
        // The continuation asks from the cached length on, for example bytes=50000- for a
        // 50000-byte part, and carries If-Range.
        EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(part) + "-");
        EXPECT_FALSE(requests[1].ifRange.empty());
        // 206 continues the part; 200, when the file changed or ranges are off, still has to leave
        // the cache equal to the served file, as checked above.
        EXPECT_EQ(requests[1].status, c.continuationStatus);
    }
}

TEST_F(NginxTest, MusicWithoutALengthPlaysToItsEndAndIsNotCached) {
    for (const char* name : {"tune.wav", "tune.mp3"}) {
        SCOPED_TRACE(name);
        const auto address = url(std::string("/nolength/") + name);
        const std::string file = readWholeFile(root / name);
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(address);
        EXPECT_EQ(listen(*player), AudioPlayerState::stopped) << player->lastError().value_or("");
        EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(file.size()));
        EXPECT_NEAR(player->progress(), 6.0, 0.3);
        // The player reads every byte, yet without a length the cache file is left empty.
        EXPECT_EQ(std::filesystem::file_size(IWSTKCache::getCacheFile(address)), 0u);
    }
}

TEST_F(NginxTest, MusicOverTlsPlaysOnlyWithATrustedCertificate) {
    const std::string file = readWholeFile(root / "tune.wav");
    for (bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        // The trust setting persists, so it is set again before each visit.
        trust(trusted);
        const auto address = url("/tune.wav", true);
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(address);
        auto ended = listen(*player);
        if (trusted) {
            EXPECT_EQ(ended, AudioPlayerState::stopped) << player->lastError().value_or("");
            EXPECT_EQ(readWholeFile(IWSTKCache::getCacheFile(address)), file);
        } else {
            EXPECT_EQ(ended, AudioPlayerState::error);
            // With an untrusted certificate no bytes are read and nothing is cached.
            EXPECT_EQ(player->bytesRead(), 0);
            EXPECT_EQ(std::filesystem::file_size(IWSTKCache::getCacheFile(address)), 0u);
        }
    }
}

}  // namespace
}  // namespace jvtest
