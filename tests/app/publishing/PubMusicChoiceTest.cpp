/*
 * Tests the background-music button on the show publisher and on the travel-note publisher, which
 * is used through a pointer to the show publisher. SetUp seeds the peer with two tracks and an
 * OAuth client but no user, starts it, and records one clip, keeping only its id in clip. Each
 * case makes a fresh screen, scripts the music-list answer or leaves the peer's own list, loads
 * the view, and checks the button's title and tag first while the list is still loading and again
 * once the single answer has been applied.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "config/IWConfig.h"
#include "kit/testing/AppTest.h"
#include "peer/Peer.h"
#include "publishing/IWJorvShowPubViewController.h"
#include "publishing/IWLookUpMarkUploadPubViewController.h"
#include "storage/IWVideoManagerEngine.h"
#include "tests/support/NumberedMovie.h"
#include "tests/support/PointAppAt.h"
#include "ui/JsonDateInstaller.h"

namespace jvtest {
namespace {

using nlohmann::json;

// The request each case scripts to make the music list succeed, fail or come back empty.
constexpr const char* kMusicListPath = "api/jorv/jorv_show/get_bkmusiclist";

// The publishers opened on one recorded clip against a peer with two tracks of music.
class PubMusicChoiceTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        IWInstallJsonDateConversion();
        peer.seed({{"now", clock().now().timeIntervalSince1970()},
                   {"clients",
                    {{{"client_id", IWConfig::oauthClientId()},
                      {"client_secret", IWConfig::oauthClientSecret()}}}},
                   {"bk_music",
                    {{{"bk_id", 11}, {"bk_name", "湖上"}, {"bk_url", "music/11.mp3"}},
                     {{"bk_id", 12}, {"bk_name", "晚钟"}, {"bk_url", "music/12.mp3"}}}}});
        peer.start();
        jvtest::pointAppAt(peer);
        writeNumberedMovie(IWVideoManagerEngine::getVideoDocument() / "a.mp4", 64, 48, 10, 5);
        IWDBJvVideos row;
        row.video_name = "a.mp4";
        row.create_time = clock().now();
        // Only the id is kept; the screen gets the clip by its id alone.
        clip.video_id = IWVideoManagerEngine().insert(row);
        ASSERT_GT(*clip.video_id, 0);
    }
    void TearDown() override {
        peer.stop();
        AppTest::TearDown();
    }

    jvpeer::Peer peer;
    IWDBJvVideos clip;
};

// What the music choice says while the server's list is on its way and once it has answered.
// The travel note names a track by its name alone, so it never shows the show's "背景音乐--".
TEST_F(PubMusicChoiceTest, TheMusicChoiceWhileTheListLoadsAndOnceItHasAnswered) {
    jvpeer::PeerScript failing;
    // A failure without a list field, so no list is kept.
    failing.body = R"({"server_status":500,"server_error":"维护中"})";
    jvpeer::PeerScript empty;
    empty.fields = {{"list", json::array()}};
    struct Case {
        const char* name;
        bool travelNote;
        std::optional<jvpeer::PeerScript> answer;  // none: the peer's own list
        std::string loading;
        std::string answered;
        // The chosen track's bk_id, 0 while none is chosen.
        int64_t tag;
    };
    const Case cases[] = {
        {"travel note, list comes", true, std::nullopt, "", "湖上", 11},
        {"travel note, list fails", true, failing, "", "", 0},
        {"travel note, list empty", true, empty, "", "", 0},
        {"show, list comes", false, std::nullopt, "背景音乐--", "背景音乐--湖上", 11},
        {"show, list fails", false, failing, "背景音乐--", "背景音乐--", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts from the previous case are dropped, so a case with no script gets the peer's own
        // list.
        peer.clearScripts();
        if (c.answer) peer.script(kMusicListPath, *c.answer);
        std::shared_ptr<IWJorvShowPubViewController> screen;
        if (c.travelNote)
            screen = std::make_shared<IWLookUpMarkUploadPubViewController>();
        else
            screen = std::make_shared<IWJorvShowPubViewController>();
        screen->setVideos({clip});
        // Loading the view starts the music-list request, so the title read just below is the
        // loading one.
        ASSERT_TRUE(screen->view());
        const auto& choice = *screen->backgroundMusicChoiceButton();
        EXPECT_EQ(choice.titleForState(kit::ControlState::normal), c.loading) << "loading";
        EXPECT_EQ(choice.tag(), 0);
        ASSERT_TRUE(runUntil([&] { return screen->engine()->musicListAnswers() == 1; }))
            << "the music list was not answered";
        // Lets the screen apply the answer to the button before it is read.
        runUntilIdle();
        // A list is kept whenever the answer had a list field, even an empty one; an empty list
        // still leaves the title empty and the tag 0.
        EXPECT_EQ(screen->bkMusicList().has_value(),
                  !c.answer || c.answer->fields.contains("list"));
        EXPECT_EQ(choice.titleForState(kit::ControlState::normal), c.answered) << "answered";
        EXPECT_EQ(choice.tag(), c.tag);
    }
}

}  // namespace
}  // namespace jvtest
