#include <gtest/gtest.h>

#include <fstream>

#include "PlayerFixture.h"
#include "peer/demo/DemoMedia.h"
#include "player/IWAudioPlayer.h"
#include "player/IWSTKHTTPDataSource.h"
#include "storage/IWSTKCache.h"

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

TEST_F(MusicTest, PartlyCachedMusicIsContinuedFromItsCachedEnd) {
    struct Case {
        const char* name;
        bool serverIgnoresRange;
    };
    const Case cases[] = {{"range honoured", false}, {"range ignored", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tune = jvpeer::DemoMedia::tune(3 + n, 3.0);
        std::string key = "music/partial" + std::to_string(n++) + ".wav";
        auto url = serveBytes(key, tune);
        writeCache(url, asString(tune).substr(0, 10000));
        if (c.serverIgnoresRange) {
            jvpeer::PeerScript script;
            script.ignoreRange = true;
            peer.script("media/public/" + key, script);
        }
        auto player = IWAudioPlayer::create();
        player->playURLWithCache(url);
        EXPECT_EQ(playOut(*player, 10), AudioPlayerState::stopped);
        EXPECT_EQ(readFile(IWSTKCache::getCacheFile(url)), asString(tune));
        auto requests = peer.requestsTo("media/public/" + key);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].range, "bytes=10000-");
    }
}

TEST_F(MusicTest, AFullyCachedFileIsReadFromTheCache) {
    auto tune = jvpeer::DemoMedia::tune(6, 2.0);
    auto url = serveBytes("music/6.wav", tune);
    writeCache(url, asString(tune));
    auto player = IWAudioPlayer::create();
    player->playURLWithCache(url);
    EXPECT_EQ(playOut(*player, 8), AudioPlayerState::stopped);
    EXPECT_EQ(player->bytesRead(), static_cast<int64_t>(tune.size()));
    EXPECT_EQ(readFile(IWSTKCache::getCacheFile(url)), asString(tune));
}

TEST_F(MusicTest, AnIcyAnswerIsParsedFromTheBody) {
    auto tune = jvpeer::DemoMedia::tune(7, 2.0);
    serveBytes("music/7.wav", tune);
    auto url = *kit::Url::parse(peer.icyBaseUrl() + "media/public/music/7.wav");
    auto player = IWAudioPlayer::create();
    player->playURLWithCache(url);
    EXPECT_EQ(playOut(*player, 8), AudioPlayerState::stopped) << player->lastError().value_or("");
    EXPECT_EQ(readFile(IWSTKCache::getCacheFile(url)), asString(tune));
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
