#include <gtest/gtest.h>

#include <fstream>

#include "HoldingAudioSource.h"
#include "PlayerFixture.h"
#include "kit/base/ProcessExit.h"
#include "peer/demo/DemoMedia.h"
#include "player/IWAudioPlayer.h"
#include "player/IWSTKHTTPDataSource.h"
#include "storage/IWSTKCache.h"
#include "tests/support/RecordingAudioSource.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using kit::AudioPlayerState;

class MusicTest : public PlayerTest {
protected:
    // Turns the loop and the clock until the player stops or fails, or the time is up.
    AudioPlayerState playOut(IWAudioPlayer& player, double maxSeconds) {
        for (double t = 0; t < maxSeconds; t += 0.25) {
            auto s = player.state();
            if (s == AudioPlayerState::stopped || s == AudioPlayerState::error) break;
            runUntil([&] { return player.state() == AudioPlayerState::error; },
                     std::chrono::milliseconds(20));
            advance(250ms);
        }
        runUntil(
            [&] {
                auto s = player.state();
                return s == AudioPlayerState::stopped || s == AudioPlayerState::error;
            },
            std::chrono::seconds(2));
        return player.state();
    }
    static std::string asString(const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    void writeCache(const kit::Url& url, const std::string& bytes) {
        auto file = IWSTKCache::getCacheFile(url);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Plays the start of the music and stops, as a viewer leaving a show does; returns how much
    // of it the cache then holds.
    int64_t playPartly(const kit::Url& url) {
        {
            auto player = IWAudioPlayer::create();
            player->playURLWithCache(url);
            EXPECT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::playing; }));
            player->stop();
            EXPECT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::stopped; }));
        }
        std::error_code ec;
        auto size = std::filesystem::file_size(IWSTKCache::getCacheFile(url), ec);
        return ec ? 0 : static_cast<int64_t>(size);
    }
};

TEST_F(MusicTest, FirstPlayFillsTheCacheAndKnowsTheDuration) {
    auto tune = jvpeer::DemoMedia::tune(1, 3.0);
    auto url = serveBytes("music/1.wav", tune);
    auto player = IWAudioPlayer::create();
    player->playURLWithCache(url);
    EXPECT_EQ(player->currentItemId(), url.absoluteString());
    EXPECT_EQ(playOut(*player, 10), AudioPlayerState::stopped) << player->lastError().value_or("");
    EXPECT_NEAR(player->duration(), 3.0, 0.01);
    EXPECT_NEAR(player->progress(), 3.0, 0.01);
    EXPECT_EQ(readFile(IWSTKCache::getCacheFile(url)), asString(tune));
    auto requests = peer.requestsTo("media/public/music/1.wav");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].range);
}

TEST_F(MusicTest, AnMp3FileKnowsItsDurationFromItsHeaderAndIsCachedWhole) {
    auto mp3 = jvpeer::DemoMedia::tuneMp3(2, 3.0);
    ASSERT_FALSE(mp3.empty());
    auto url = serveBytes("music/2.mp3", mp3);
    auto player = IWAudioPlayer::create();
    player->playURLWithCache(url);
    EXPECT_EQ(playOut(*player, 10), AudioPlayerState::stopped) << player->lastError().value_or("");
    EXPECT_NEAR(player->duration(), 3.0, 0.2);
    EXPECT_EQ(readFile(IWSTKCache::getCacheFile(url)), asString(mp3));
}

TEST_F(MusicTest, PausedMusicDoesNotAdvanceAndResumesWhereItWas) {
    auto url = serveBytes("music/2.wav", jvpeer::DemoMedia::tune(2, 4.0));
    auto player = IWAudioPlayer::create();
    player->playURLWithCache(url);
    player->pause();
    for (int i = 0; i < 8; ++i) {
        runUntil([] { return false; }, std::chrono::milliseconds(10));
        advance(250ms);
    }
    EXPECT_EQ(player->state(), AudioPlayerState::paused);
    EXPECT_DOUBLE_EQ(player->progress(), 0);
    player->resume();
    ASSERT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::playing; }));
    advance(1s);
    runUntilIdle();
    EXPECT_NEAR(player->progress(), 1.0, 0.11);
}

// A partial cache is continued only when the server confirms it holds the same file (If-Range
// with the ETag it gave); a changed file, a server without ranges, or a cache without its
// record starts over, and the cache then holds exactly the server's file.
TEST_F(MusicTest, APartialCacheIsContinuedOnlyWhenTheServerConfirmsTheSameFile) {
    struct Case {
        const char* name;
        bool recorded;       // the part was cached by an earlier play (with its record)
        bool fileChanges;    // the server holds another file when the music is played again
        bool ignoresRanges;  // the server answers every request with the whole file
    };
    const Case cases[] = {
        {"same file", true, false, false},
        {"file changed on the server", true, true, false},
        {"server without ranges", true, false, true},
        {"part without its record", false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tune = jvpeer::DemoMedia::tune(3 + n, 10.0);
        auto changed = jvpeer::DemoMedia::tune(13 + n, 9.0);
        std::string key = "music/partial" + std::to_string(n++) + ".wav";
        std::string path = "media/public/" + key;
        auto url = serveBytes(key, tune);
        auto file = IWSTKCache::getCacheFile(url);
        int64_t part = 0;
        if (c.recorded) {
            part = playPartly(url);
            ASSERT_GT(part, 4000);
            ASSERT_LT(part, static_cast<int64_t>(tune.size()));
            EXPECT_EQ(readFile(file), asString(tune).substr(0, static_cast<size_t>(part)));
            ASSERT_TRUE(IWSTKHTTPDataSource::readCacheRecord(file));
        } else {
            part = 10000;
            writeCache(url, asString(tune).substr(0, static_cast<size_t>(part)));
        }
        const auto& served = c.fileChanges ? changed : tune;
        if (c.fileChanges) serveBytes(key, changed);
        if (c.ignoresRanges) {
            jvpeer::PeerScript script;
            script.ignoreRange = true;
            peer.script(path, script);
        }
        size_t before = peer.requestsTo(path).size();
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(url);
        EXPECT_EQ(playOut(*player, 20), AudioPlayerState::stopped)
            << player->lastError().value_or("");
        EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(served.size()));
        EXPECT_EQ(readFile(file), asString(served));
        auto record = IWSTKHTTPDataSource::readCacheRecord(file);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->length, static_cast<int64_t>(served.size()));
        auto requests = peer.requestsTo(path);
        ASSERT_EQ(requests.size(), before + 1);
        const auto& asked = requests.back();
        if (c.recorded) {
            EXPECT_EQ(asked.range, "bytes=" + std::to_string(part) + "-");
            EXPECT_TRUE(asked.ifRange && !asked.ifRange->empty());
        } else {
            EXPECT_FALSE(asked.range);
        }
        peer.clearScripts();
    }
}

// A file cached whole by an earlier play is read from the cache: its request only asks beyond
// the cached end. Bytes without the record of the file they came from are fetched again.
TEST_F(MusicTest, AFullyCachedFileIsReadFromTheCache) {
    struct Case {
        const char* name;
        bool byAnEarlierPlay;  // else the bytes were put there without their record
    };
    const Case cases[] = {{"cached by an earlier play", true}, {"bytes without a record", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tune = jvpeer::DemoMedia::tune(6 + n, 2.0);
        std::string key = "music/whole" + std::to_string(n++) + ".wav";
        auto url = serveBytes(key, tune);
        if (c.byAnEarlierPlay) {
            auto first = IWAudioPlayer::create();
            first->playURLWithCache(url);
            ASSERT_EQ(playOut(*first, 8), AudioPlayerState::stopped);
        } else {
            writeCache(url, asString(tune));
        }
        size_t before = peer.requestsTo("media/public/" + key).size();
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(url);
        EXPECT_EQ(playOut(*player, 8), AudioPlayerState::stopped);
        EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(tune.size()));
        EXPECT_EQ(readFile(IWSTKCache::getCacheFile(url)), asString(tune));
        auto requests = peer.requestsTo("media/public/" + key);
        ASSERT_EQ(requests.size(), before + 1);
        if (c.byAnEarlierPlay) {
            EXPECT_EQ(requests.back().range, "bytes=" + std::to_string(tune.size()) + "-");
        } else {
            EXPECT_FALSE(requests.back().range);
        }
    }
}

// A station's stream (an ICY answer, with no length) plays to its real end, and is never
// cached: the next visit hears the station again, not a recording of the last one.
TEST_F(MusicTest, AnIcyAnswerPlaysToItsEndAndIsNeverCached) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        double seconds;
    };
    const Case cases[] = {
        {"WAV", jvpeer::DemoMedia::tune(7, 6.0), 6.0},
        // Longer than the player's first look at the header: only the stream's end tells it.
        {"MP3 with no length in it", jvpeer::DemoMedia::tuneMp3(7, 30.0), 30.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        std::string key = "music/icy" + std::to_string(n) + (n == 0 ? ".wav" : ".mp3");
        ++n;
        serveBytes(key, c.bytes);
        auto url = *kit::Url::parse(peer.icyBaseUrl() + "media/public/" + key);
        for (int visit = 0; visit < 2; ++visit) {
            SCOPED_TRACE(visit == 0 ? "first visit" : "second visit");
            auto player = IWAudioPlayer::create();
            player->playURLWithCache(url);
            EXPECT_EQ(playOut(*player, 40), AudioPlayerState::stopped)
                << player->lastError().value_or("");
            EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(c.bytes.size()));
            EXPECT_NEAR(player->progress(), c.seconds, 0.3);
            EXPECT_EQ(std::filesystem::file_size(IWSTKCache::getCacheFile(url)), 0u);
            EXPECT_FALSE(IWSTKHTTPDataSource::readCacheRecord(IWSTKCache::getCacheFile(url)));
        }
    }
}

// A station asked for its titles sends them between its audio bytes; the player must still be
// given the audio alone, byte for byte, and nothing of the station is cached.
TEST_F(MusicTest, AStationAskedForItsTitlesGivesThePlayerTheAudioOnly) {
    struct Case {
        const char* name;
        std::string header;
        std::vector<uint8_t> bytes;
        double seconds;
    };
    const Case cases[] = {
        {"WAV, the usual spelling", "Icy-MetaData", jvpeer::DemoMedia::tune(21, 4.0), 4.0},
        {"WAV, lower case", "icy-metadata", jvpeer::DemoMedia::tune(22, 3.0), 3.0},
        {"MP3, upper case", "ICY-METADATA", jvpeer::DemoMedia::tuneMp3(23, 8.0), 8.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 2 * jvpeer::IcyStation::kMetadataInterval);
        std::string key = "music/titled" + std::to_string(n) + (n < 2 ? ".wav" : ".mp3");
        ++n;
        serveBytes(key, c.bytes);
        auto url = *kit::Url::parse(peer.icyBaseUrl() + "media/public/" + key);
        auto source = IWSTKHTTPDataSource::initWithURLHttpRequestHeaders(url, {{c.header, "1"}});
        auto recorder = std::make_shared<RecordingAudioSource>(source);
        auto player = IWAudioPlayer::create();
        player->playDataSource(recorder, url.absoluteString());
        EXPECT_EQ(playOut(*player, 40), AudioPlayerState::stopped)
            << player->lastError().value_or("");
        // The station did interleave its titles.
        EXPECT_EQ(source->httpHeaders().count("icy-metaint"), 1u);
        const std::string heard = recorder->received();
        EXPECT_EQ(heard.size(), c.bytes.size());
        EXPECT_TRUE(heard == asString(c.bytes)) << "the player was given more than the audio";
        EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_NEAR(player->progress(), c.seconds, 0.3);
        EXPECT_EQ(std::filesystem::file_size(IWSTKCache::getCacheFile(url)), 0u);
    }
}

TEST_F(MusicTest, FailingAnswersPutThePlayerInError) {
    struct Case {
        const char* name;
        jvpeer::PeerScript script;
        bool icy;
    };
    jvpeer::PeerScript notFound;
    notFound.status = 404;
    notFound.body = "<html><body>Not Found</body></html>";
    notFound.contentType = "text/html";
    jvpeer::PeerScript endless;
    endless.icyHeaderWithoutEnd = true;
    const Case cases[] = {{"404 with a page", notFound, false},
                          {"an ICY header of 16 KiB without an end", endless, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key = "music/bad" + std::to_string(n++) + ".wav";
        serveBytes(key, jvpeer::DemoMedia::tune(1, 1.0));
        peer.script("media/public/" + key, c.script);
        auto base = c.icy ? peer.icyBaseUrl() : peer.baseUrl();
        auto url = *kit::Url::parse(base + "media/public/" + key);
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(url);
        EXPECT_EQ(playOut(*player, 5), AudioPlayerState::error);
        EXPECT_EQ(std::filesystem::file_size(IWSTKCache::getCacheFile(url)), 0u);
    }
}

// The body of an answer with status 400 or above is a page about the error: it never reaches
// the cache file or the player, also when it answers the continuation of a cached part.
TEST_F(MusicTest, AnErrorAnswersBodyNeverReachesTheCacheOrThePlayer) {
    const std::string page =
        "<html><body><h1>出错了</h1>" + std::string(3000, 'x') + "</body></html>";
    struct Case {
        const char* name;
        int status;
        bool afterAPart;  // the answer is to the continuation of a part cached earlier
        AudioPlayerState ends;
    };
    const Case cases[] = {
        {"404", 404, false, AudioPlayerState::error},
        {"500 to a continuation", 500, true, AudioPlayerState::error},
        {"416 to a continuation", 416, true, AudioPlayerState::stopped},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tune = jvpeer::DemoMedia::tune(20 + n, 10.0);
        std::string key = "music/error" + std::to_string(n++) + ".wav";
        auto url = serveBytes(key, tune);
        auto file = IWSTKCache::getCacheFile(url);
        int64_t part = c.afterAPart ? playPartly(url) : 0;
        jvpeer::PeerScript error;
        error.status = c.status;
        error.body = page;
        error.contentType = "text/html";
        error.times = 1;
        peer.script("media/public/" + key, error);
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(url);
        EXPECT_EQ(playOut(*player, 20), c.ends);
        auto cached = readFile(file);
        EXPECT_EQ(cached.find("<html>"), std::string::npos);
        if (c.ends == AudioPlayerState::error) {
            EXPECT_EQ(player->bytesRead(), 0);
            EXPECT_EQ(cached, asString(tune).substr(0, static_cast<size_t>(part)));
        } else {
            // The server's file is no longer than the part: the music starts over and plays.
            EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(tune.size()));
            EXPECT_EQ(cached, asString(tune));
        }
    }
}

// Only audio is kept: a page served with status 200, or bytes that do not begin like audio,
// are never written into the music cache.
TEST_F(MusicTest, OnlyAudioIsCached) {
    std::string page = "<html><body>请稍后再试</body></html>" + std::string(40000, ' ');
    std::vector<uint8_t> noise(40000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 7 + 3);
    struct Case {
        const char* name;
        std::optional<std::string> scriptedPage;  // answered as text/html with status 200
        std::vector<uint8_t> served;
    };
    const Case cases[] = {
        {"an HTML page", page, {}},
        {"bytes that are not audio, typed as audio", std::nullopt, noise},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key = "music/notaudio" + std::to_string(n++) + ".mp3";
        auto url = serveBytes(key, c.served.empty() ? std::vector<uint8_t>{1} : c.served);
        if (c.scriptedPage) {
            jvpeer::PeerScript script;
            script.body = c.scriptedPage;
            script.contentType = "text/html; charset=utf-8";
            peer.script("media/public/" + key, script);
        }
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(url);
        EXPECT_EQ(playOut(*player, 10), AudioPlayerState::error);
        EXPECT_EQ(std::filesystem::file_size(IWSTKCache::getCacheFile(url)), 0u);
        EXPECT_FALSE(IWSTKHTTPDataSource::readCacheRecord(IWSTKCache::getCacheFile(url)));
    }
    EXPECT_TRUE(IWSTKHTTPDataSource::looksLikeAudio("RIFF\x24\0\0\0WAVE"));
    EXPECT_TRUE(IWSTKHTTPDataSource::looksLikeAudio("ID3\x04"));
    EXPECT_TRUE(IWSTKHTTPDataSource::looksLikeAudio("\xFF\xFB\x90\x64"));
    EXPECT_FALSE(IWSTKHTTPDataSource::looksLikeAudio("<htm"));
    EXPECT_FALSE(IWSTKHTTPDataSource::looksLikeAudio("ID3"));
}

TEST_F(MusicTest, AfterStopAndASeekToTheStartTheMusicPlaysAgain) {
    auto tune = jvpeer::DemoMedia::tune(8, 2.0);
    auto url = serveBytes("music/8.wav", tune);
    auto player = IWAudioPlayer::create();
    player->playURLWithCache(url);
    EXPECT_EQ(playOut(*player, 8), AudioPlayerState::stopped);
    player->seekToTime(0);
    player->resume();
    ASSERT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::playing; }));
    EXPECT_LT(player->progress(), 0.2);
    EXPECT_EQ(playOut(*player, 8), AudioPlayerState::stopped);
    EXPECT_EQ(readFile(IWSTKCache::getCacheFile(url)), asString(tune));
}

// The player goes while its thread is reporting the source's end into it: the thread is stopped
// and joined, and lets go of the source, before any part of the player goes (ThreadSanitizer
// sees the thread's call into a half-destroyed player otherwise).
TEST_F(MusicTest, ThePlayerGoesWhileItsThreadReportsTheEnd) {
    auto url = serveBytes("music/end.wav", jvpeer::DemoMedia::tune(10, 0.5));
    auto source = std::make_shared<HoldingAudioSource>(IWSTKHTTPDataSource::initWithURL(url),
                                                       HoldingAudioSource::Point::end);
    auto player = IWAudioPlayer::create();
    player->playDataSource(source, url.absoluteString());
    ASSERT_TRUE(runUntil([&] { return source->reached(); })) << "the end was not reported";
    source->release();
    player.reset();
    EXPECT_EQ(source.use_count(), 1) << "the player's thread still holds its source";
}

// The program ends while a player is still held (by a screen that was never let go of): its
// orderly end stops and joins the player's thread, which closes the source (and joins the
// source's transfer), and the player is disposed.
TEST_F(MusicTest, TheProgramsEndStopsAPlayerStillHeld) {
    auto url = serveBytes("music/held.wav", jvpeer::DemoMedia::tune(11, 4.0));
    auto inner = IWSTKHTTPDataSource::initWithURL(url);
    auto source = std::make_shared<RecordingAudioSource>(inner);
    auto player = IWAudioPlayer::create();
    player->playDataSource(source, url.absoluteString());
    ASSERT_TRUE(runUntil([&] { return player->state() == AudioPlayerState::playing; }));
    kit::endProcessServices();
    EXPECT_EQ(player->state(), AudioPlayerState::disposed);
    EXPECT_EQ(source.use_count(), 1) << "the player's thread still holds its source";
    EXPECT_FALSE(inner->hasBytesAvailable());
    player->resume();  // nothing runs any more
    advance(1s);
    runUntilIdle();
    EXPECT_EQ(player->state(), AudioPlayerState::disposed);
}

TEST(IWSTKHTTPDataSourceHeaders, ContentTypesMapOntoFileTypeCodes) {
    struct Case {
        const char* type;
        uint32_t code;
    };
    const Case cases[] = {
        {"audio/mpeg", kit::fourCharCode("MPG3")},
        {"audio/mp3", kit::fourCharCode("MPG3")},
        {"audio/x-wav", kit::fourCharCode("WAVE")},
        {"video/mp4", kit::fourCharCode("mp4f")},
        {"audio/ac3", kit::fourCharCode("ac-3")},
        {"video/3gp2", kit::fourCharCode("3gp2")},
        {"audio/mpeg; charset=x", 0},
        {"Audio/MPEG", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(IWSTKHTTPDataSource::audioFileTypeHintFromMimeType(c.type), c.code);
    }
    EXPECT_EQ(kit::fourCharCode("MPG3"), 0x4D504733u);
}

TEST(IWSTKHTTPDataSourceHeaders, IcyHeaderLines) {
    uint32_t status = 0;
    auto fields = IWSTKHTTPDataSource::parseIceHeader(
        "ICY 200 OK\r\nicy-name: Radio\r\ncontent-type:audio/mpeg\nicy-name: Later\r\n\r\n",
        &status);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(fields["icy-name"], " Later");
    EXPECT_EQ(fields["content-type"], "audio/mpeg");
    EXPECT_EQ(fields.size(), 2u);
}

TEST_F(MusicTest, ASecondSourceForTheSameAddressReadsThrough) {
    auto url = serveBytes("music/9.wav", jvpeer::DemoMedia::tune(9, 1.0));
    auto first = IWSTKHTTPDataSource::initWithURL(url);
    auto second = IWSTKHTTPDataSource::initWithURL(url);
    EXPECT_TRUE(first->isCaching());
    EXPECT_FALSE(second->isCaching());
    EXPECT_EQ(first->length(), 0);
    EXPECT_EQ(first->description(), "HTTP data source with file length: 0 and position: 0");
    first.reset();
    auto third = IWSTKHTTPDataSource::initWithURL(url);
    EXPECT_TRUE(third->isCaching());
}

}  // namespace
}  // namespace jvtest
