#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "PublishingRoadFixture.h"
#include "config/IWConfig.h"
#include "kit/share/ShareData.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshHeader.h"
#include "storage/IWDBService.h"
#include "storage/IWVideoManagerEngine.h"
#include "ui/IWActionSheet.h"

namespace jvtest {
namespace {

using nlohmann::json;

std::vector<uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

json clipsSent(const jvpeer::PeerRequest& request) {
    return json::parse(request.fields.at("videos_json"));
}

// The sheet the music choice slides up over the publisher, or nullptr.
std::shared_ptr<IWActionSheet> musicSheet(const std::shared_ptr<kit::View>& root) {
    for (const auto& view : root->subviews())
        if (auto sheet = std::dynamic_pointer_cast<IWActionSheet>(view)) return sheet;
    for (const auto& view : root->subviews())
        for (const auto& inner : view->subviews())
            if (auto sheet = std::dynamic_pointer_cast<IWActionSheet>(inner)) return sheet;
    return nullptr;
}

}  // namespace

TEST_F(PublishingRoadTest, TwoRecordedClipsBecomeAShowThatTheFeedRecommendsFirst) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    recordClip(kit::Coordinate2D{30.2465, 120.1500});
    const std::string quoted = "他说：\"断桥\\残雪\"，\t真美";
    const std::string blanks = "  雷峰塔\n夕照  ";
    subtitle(0, quoted);
    subtitle(1, blanks);
    const auto ids = [&] {
        std::vector<int64_t> out;
        for (const auto& clip :
             kit::findView<IWVideoEditScrollView>(*recorder()->view(), IWRecordPart::kClips)
                 ->getVideoList())
            out.push_back(*clip.video_id);
        return out;
    }();
    ASSERT_EQ(ids.size(), 2u);

    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    EXPECT_FALSE(pub->backgroundMusicButton()->isSelected()) << "music starts off";
    EXPECT_FALSE(pub->audioPlayer());
    const auto& music = *pub->bkMusicList()->list;
    ASSERT_GE(music.size(), 2u);
    EXPECT_EQ(pub->backgroundMusicChoiceButton()->titleForState(kit::ControlState::normal),
              "背景音乐--" + *music[0].bk_name);
    ASSERT_TRUE(pub->coverSmallImageView()->image()) << "the first clip's cover";

    const std::string intro = "西湖边的一个清晨，雾还没有散去";
    EXPECT_TRUE(pub->showIntrTextView()->type(intro));
    tap(pub->backgroundMusicButton());
    EXPECT_TRUE(pub->backgroundMusicButton()->isSelected());
    EXPECT_TRUE(pub->audioPlayer()) << "the chosen music plays while choosing";
    tap(pub->backgroundMusicChoiceButton());
    auto sheet = musicSheet(pub->view());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->buttonAry().size(), music.size());
    tap(sheet->buttonAry()[1]);
    settle(1.5);
    EXPECT_EQ(pub->backgroundMusicChoiceButton()->tag(), *music[1].bk_id);
    ASSERT_TRUE(pub->audioPlayer());

    publishAndWait();
    ASSERT_TRUE(waitFor([&] {
        auto share = shareScreen();
        return share && share->appearanceState() == kit::AppearanceState::appeared;
    })) << "the share screen did not come up";

    // The peer got one publication, with both clips in strip order.
    auto sent = publications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.at("show_intro"), intro);
    EXPECT_EQ(sent[0].fields.at("bk_id"), std::to_string(*music[1].bk_id));
    const json clips = clipsSent(sent[0]);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]["video_subtitle"], quoted);
    EXPECT_EQ(clips[1]["video_subtitle"], blanks);
    EXPECT_DOUBLE_EQ(clips[0]["lat"].get<double>(), 30.2590);
    EXPECT_DOUBLE_EQ(clips[0]["lng"].get<double>(), 120.1388);
    EXPECT_DOUBLE_EQ(clips[1]["lat"].get<double>(), 30.2465);
    EXPECT_DOUBLE_EQ(clips[1]["lng"].get<double>(), 120.1500);

    // Each clip sits in the private bucket byte for byte, under a key of the month and a unique
    // part, and its row holds that key.
    const std::regex keyShape(R"(jorv_show/2026/06/[0-9a-f]{32}[0-9]+-?[0-9]+\.mp4)");
    std::set<std::string> keys;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string key = clips[i]["video"].get<std::string>();
        EXPECT_TRUE(std::regex_match(key, keyShape)) << key;
        keys.insert(key);
        auto row = storedClip(ids[i]);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->qn_key, key);
        EXPECT_EQ(row->qn_bucket, 1);
        auto stored = peer->media().body(jvpeer::MediaLibrary::Host::Secondary, key);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored->bytes,
                  bytesOf(IWVideoManagerEngine::getVideoDocument() / *row->video_name));
    }
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(uploadCount(), 2u);

    // The share screen: the new show's link with its identifier in full, and the title cut to
    // ten characters.
    auto share = shareScreen();
    const int64_t showId = share->showId();
    EXPECT_GT(showId, 0);
    const std::string link =
        IWConfig::apiRoot() + "wx/share/jorv/share_jorv_one?show_id=" + std::to_string(showId);
    EXPECT_EQ(share->linkLabel()->text(), link);
    ASSERT_TRUE(share->share());
    ASSERT_TRUE(share->share()->shareUrl());
    EXPECT_EQ(share->share()->shareUrl()->absoluteString(), link);
    EXPECT_EQ(share->share()->shareTile(), "西湖边的一个清晨，雾");
    EXPECT_EQ(share->titleLabel()->text(), "西湖边的一个清晨，雾");
    EXPECT_EQ(share->share()->shareCnt(), intro);
    EXPECT_TRUE(share->shareImg());

    // "分享成功" only for a share that succeeded.
    kit::ShareData::shared().scriptOutcomes({kit::ShareOutcome::failure});
    tap(share->share()->buttons()[0]);
    settle(3);
    EXPECT_EQ(toastText(share->view()), "");
    EXPECT_TRUE(peer->shows().show(showId));

    // Done closes the capture road; the refreshed feed leads with the new show.
    tap(share->closeButton());
    ASSERT_TRUE(waitFor([&] { return !recordingNav(); }));
    feed()->refreshAction();
    ASSERT_TRUE(waitFor([&] {
        return !feed()->dataAry().empty() && feed()->dataAry().front().show_id == showId;
    })) << "the feed does not lead with the new show";
    EXPECT_EQ(feed()->dataAry().front().show_intro, quoted)
        << "the peer shows a show's first subtitle as its text";
}

TEST_F(PublishingRoadTest, ASucceededShareSaysSo) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    publishAndWait();
    ASSERT_TRUE(waitFor([&] { return shareScreen() != nullptr; }));
    auto share = shareScreen();
    kit::ShareData::shared().scriptOutcomes({kit::ShareOutcome::success});
    tap(share->share()->buttons()[1]);
    ASSERT_TRUE(waitFor([&] { return toastText(share->view()) == "分享成功"; }));
}

TEST_F(PublishingRoadTest, AFailedUploadSendsTheWholeAttemptAgainAndAFailedRequestNoneOfIt) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    recordClip(kit::Coordinate2D{30.2465, 120.1500});
    auto pub = openPublisher();
    ASSERT_TRUE(pub);

    // The second file fails: neither clip keeps a key, nothing is published.
    jvpeer::PeerScript refuse;
    refuse.status = 500;
    refuse.body = R"({"error":"refused"})";
    refuse.times = 1;
    refuse.skip = 1;
    peer->script("upload/", refuse);
    publishAndWait();
    EXPECT_EQ(uploadCount(), 2u);
    EXPECT_EQ(toastText(pub->view()), "上传失败，请重试！");
    EXPECT_TRUE(publications().empty());
    EXPECT_TRUE(pub->pubButton()->isEnabled());
    for (const auto& clip : pub->videos()) {
        EXPECT_FALSE(clip.qn_key);
        EXPECT_FALSE(storedClip(*clip.video_id)->qn_key);
    }
    settle(2);

    // Both go up again; the request fails: the keys stay, in memory and in the rows.
    jvpeer::PeerScript down;
    down.status = 200;
    down.body = R"({"server_status":"500","server_error":"服务器忙"})";
    down.times = 1;
    peer->script("api/jorv/jorv_show/pub_jorv_show", down);
    publishAndWait();
    EXPECT_EQ(uploadCount(), 4u);
    EXPECT_EQ(publications().size(), 1u);
    EXPECT_TRUE(pub->pubButton()->isEnabled());
    EXPECT_FALSE(shareScreen());
    for (const auto& clip : pub->videos()) {
        ASSERT_TRUE(clip.qn_key);
        EXPECT_EQ(storedClip(*clip.video_id)->qn_key, clip.qn_key);
    }

    // Once more (the progress display gone): nothing is uploaded, the show goes at once.
    settle(2);
    publishAndWait();
    ASSERT_TRUE(waitFor([&] { return shareScreen() != nullptr; }));
    EXPECT_EQ(uploadCount(), 4u);
    EXPECT_EQ(publications().size(), 2u);
    EXPECT_EQ(clipsSent(publications().back()).size(), 2u);
}

// The show is registered only with its clip list, and it is published only when the server
// names it: otherwise the attempt fails, says so, and can be made again.
TEST_F(PublishingRoadTest, AClipListThatCannotBeWrittenOrAnAnswerWithoutAShowIsAFailure) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    const int64_t clip = *pub->videos().at(0).video_id;

    // A subtitle that is not UTF-8 cannot be put into the JSON list.
    pub->setSubtitles({{clip, std::string("\xff\xfe断桥")}});
    publishAndWait();
    EXPECT_EQ(uploadCount(), 1u);
    EXPECT_TRUE(publications().empty()) << "the show went without its clips";
    EXPECT_EQ(toastText(pub->view()), "发布失败，请重试！");
    EXPECT_FALSE(shareScreen());
    EXPECT_TRUE(pub->pubButton()->isEnabled());
    settle(2);

    // The server takes the show but names none.
    pub->setSubtitles({{clip, std::string("断桥")}});
    jvpeer::PeerScript nameless;
    nameless.body = R"({"server_status":"200"})";
    nameless.times = 1;
    peer->script("api/jorv/jorv_show/pub_jorv_show", nameless);
    publishAndWait();
    EXPECT_EQ(publications().size(), 1u);
    EXPECT_EQ(toastText(pub->view()), "发布失败，请重试！");
    EXPECT_FALSE(shareScreen()) << "a share screen for no show";
    EXPECT_TRUE(pub->pubButton()->isEnabled());
    settle(2);

    // Once more: the show is registered and shared under the identifier the server gave.
    publishAndWait();
    ASSERT_TRUE(waitFor([&] { return shareScreen() != nullptr; }));
    EXPECT_EQ(uploadCount(), 1u);
    ASSERT_EQ(publications().size(), 2u);
    EXPECT_EQ(clipsSent(publications().back()).at(0).at("video_subtitle"), "断桥");
    EXPECT_GT(shareScreen()->showId(), 0);
}

TEST_F(PublishingRoadTest, KeysFromAnEarlierAttemptCountWhenTheRecordingScreenHandsOverAgain) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    recordClip(kit::Coordinate2D{30.2465, 120.1500});
    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    jvpeer::PeerScript down;
    down.body = R"({"server_status":"500","server_error":"服务器忙"})";
    down.times = 1;
    peer->script("api/jorv/jorv_show/pub_jorv_show", down);
    publishAndWait();
    ASSERT_EQ(uploadCount(), 2u);

    // Back to the strip and on again: a new publisher, whose rows come from the table.
    recordingNav()->pop(false);
    settle(1);
    recordClip(kit::Coordinate2D{30.25, 120.16});
    auto again = openPublisher();
    ASSERT_TRUE(again);
    ASSERT_NE(again, pub);
    publishAndWait();
    ASSERT_TRUE(waitFor([&] { return shareScreen() != nullptr; }));
    EXPECT_EQ(uploadCount(), 3u) << "only the new clip goes up";
    EXPECT_EQ(clipsSent(publications().back()).size(), 3u);
}

TEST_F(PublishingRoadTest, ADoubleTapRegistersOneShow) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    tap(pub->pubButton());
    EXPECT_FALSE(pub->pubButton()->isEnabled());
    pub->pubBtnClick();  // even an action that reaches the screen is ignored
    ASSERT_TRUE(waitFor([&] { return shareScreen() != nullptr; }));
    settle(1);
    EXPECT_EQ(publications().size(), 1u);
    EXPECT_EQ(uploadCount(), 1u);
    EXPECT_FALSE(pub->pubButton()->isEnabled()) << "the published show stays published";
}

TEST_F(PublishingRoadTest, AClipWithoutAPositionIsSentWithoutOneAndNoMusicWithoutAnEntry) {
    openRecording();
    recordClip(std::nullopt);
    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    // Music on, but the choice names no entry of the list: nothing plays, nothing is claimed.
    pub->backgroundMusicChoiceButton()->setTag(987654321);
    tap(pub->backgroundMusicButton());
    EXPECT_FALSE(pub->audioPlayer());
    publishAndWait();
    ASSERT_TRUE(waitFor([&] { return shareScreen() != nullptr; }));
    auto sent = publications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].fields.count("bk_id"));
    const json clips = clipsSent(sent[0]);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_FALSE(clips[0].contains("lat"));
    EXPECT_FALSE(clips[0].contains("lng"));
    EXPECT_FALSE(clips[0].contains("video_subtitle"));
    auto shown = peer->shows().show(shareScreen()->showId());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->contains("lat"));
}

TEST_F(PublishingRoadTest, KeysAreRecordedWhenTheUploadEndsAfterThePublisherHasGone) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    const int64_t id = *pub->videos().front().video_id;
    jvpeer::PeerScript slow;
    slow.delaySeconds = 0.5;
    peer->script("upload/", slow);
    tap(pub->pubButton());
    recordingNav()->pop(false);
    std::weak_ptr<IWJorvShowPubViewController> gone = pub;
    pub.reset();
    settle(1);
    EXPECT_TRUE(gone.expired()) << "the publisher is not kept by its upload";
    ASSERT_TRUE(waitFor([&] { return uploadCount() == 1 && storedClip(id)->qn_key; }));
    EXPECT_TRUE(publications().empty()) << "nothing is published for a screen that has gone";
}

// The clips went up, but their rows would not take their keys: the user is told so with its own
// text, nothing is registered, and the next press writes the rows and publishes without sending
// a file again.
TEST_F(PublishingRoadTest, UploadedClipsWhoseRowsWillNotTakeTheirKeysAreNotPublishedUntilTheyDo) {
    openRecording();
    recordClip(kit::Coordinate2D{30.2590, 120.1388});
    auto pub = openPublisher();
    ASSERT_TRUE(pub);
    const int64_t id = *pub->videos().at(0).video_id;
    auto& database = IWDBService::sharedInstance().db()->database();
    ASSERT_TRUE(
        database.executeStatements("CREATE TRIGGER refuse_key BEFORE UPDATE ON jv_videos "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    publishAndWait();
    EXPECT_EQ(uploadCount(), 1u);
    EXPECT_EQ(toastText(pub->view()), IWJorvShowPubViewController::kKeysNotStoredText);
    EXPECT_TRUE(publications().empty());
    EXPECT_FALSE(shareScreen());
    EXPECT_TRUE(pub->pubButton()->isEnabled());
    EXPECT_FALSE(storedClip(id)->qn_key);
    settle(2);

    // Still refused: said again, still nothing registered, no file sent again.
    publishAndWait();
    EXPECT_EQ(toastText(pub->view()), IWJorvShowPubViewController::kKeysNotStoredText);
    EXPECT_TRUE(publications().empty());
    EXPECT_EQ(uploadCount(), 1u);
    settle(2);

    ASSERT_TRUE(database.executeStatements("DROP TRIGGER refuse_key"));
    publishAndWait();
    ASSERT_TRUE(waitFor([&] { return shareScreen() != nullptr; }));
    EXPECT_EQ(uploadCount(), 1u);
    ASSERT_EQ(publications().size(), 1u);
    ASSERT_TRUE(storedClip(id)->qn_key);
    EXPECT_EQ(clipsSent(publications()[0]).at(0).at("video"), *storedClip(id)->qn_key);
}

}  // namespace jvtest
