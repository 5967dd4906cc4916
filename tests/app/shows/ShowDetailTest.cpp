/*
 * End-to-end tests of the show detail screen reached from the feed against the demo peer. Each
 * test launches the demo content, often signs in as the demo account, opens a row through the
 * fixture and then acts with taps, drags and simulated time. Results are checked in three places:
 * the screen's controls, the screen's engine, and the peer's stored relations or request log. That
 * way a control that changed can be told apart from a request that arrived. Peer scripts make
 * single requests fail or answer late.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kit/image/ImageCache.h"
#include "kit/location/LocationManager.h"
#include "kit/media/AudioStreamPlayer.h"
#include "kit/share/ShareData.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "places/IWFootPrintViewController.h"
#include "player/IWPlayer.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWCommentListViewController.h"
#include "shows/IWJorvShowDetailCmntTableViewCell.h"
#include "shows/IWJorvShowDetailRecommendTableViewCell.h"
#include "shows/IWUMengShare.h"
#include "tests/app/shows/ShowDetailFixture.h"
#include "tests/app/shows/ShowPaths.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// Used both to script a refused report and to read back the report requests sent.
constexpr const char* kReportPath = "api/jorv/other/report";

// Compared with a show's "id" field to make sure the show was uploaded by someone other than the
// demo account.
constexpr int64_t kDemoUserId = 20001;

// The opened show must be the first row of the peer's first page. Layout follows the video's
// aspect ratio: the player area's height and the list's top both equal srcHeight = ratio × screen
// width.
TEST_F(ShowDetailTest, OpensFromTheFeedWithItsCoverThenPlaysWithItsMusic) {
    launchWithShows(10);
    const auto row = peerRows(0).at(0);
    auto screen = openRow(0);
    ASSERT_TRUE(screen);
    const auto& show = *screen->engine()->jorvShowDetail();
    EXPECT_EQ(show.show_id, row.at("show_id").get<int64_t>());

    const double width = kit::Screen::main().bounds().size.width;
    const double ratio = screen->engine()->getAVAspectRatio();
    EXPECT_DOUBLE_EQ(screen->srcHeight(), ratio * width);
    EXPECT_DOUBLE_EQ(part<kit::View>(*screen, "playerArea")->frame().size.height,
                     screen->srcHeight());
    EXPECT_DOUBLE_EQ(part<kit::TableView>(*screen, "list")->frame().minY(), screen->srcHeight());
    ASSERT_TRUE(part<kit::ImageView>(*screen, "cover")->image());
    EXPECT_EQ(part<kit::ImageView>(*screen, "coverBackground")->image(),
              part<kit::ImageView>(*screen, "cover")->image());
    // The cover keeps the video's shape: its width is its height divided by the same ratio.
    EXPECT_DOUBLE_EQ(part<kit::ImageView>(*screen, "cover")->frame().size.width,
                     part<kit::ImageView>(*screen, "cover")->frame().size.height / ratio);
    EXPECT_EQ(part<kit::Label>(*screen, "intro")->text(), show.show_intro);
    EXPECT_EQ(part<kit::Button>(*screen, "like")->titleForState(kit::ControlState::normal),
              std::to_string(show.count_like.value_or(0)));
    EXPECT_EQ(part<kit::Label>(*screen, "creatorNickname")->text(), show.nick_name);
    EXPECT_EQ(part<kit::Label>(*screen, "cardNickname")->text(),
              screen->engine()->userInfo()->nick_name);
    EXPECT_EQ(part<kit::Label>(*screen, "commentCount")->text(),
              std::to_string(screen->engine()->cmntList()->count_comments.value_or(-1)));
    EXPECT_EQ(videoPlayer(*screen)->titleLabel->text(), show.show_intro);

    // Loaded, not playing: the cover stays over the video until the play button is tapped.
    auto player = videoPlayer(*screen)->player();
    ASSERT_TRUE(player->url()) << "the video has an address";
    ASSERT_TRUE(videoPlayer(*screen)->audioPlay()) << "the show has music";
    // Readiness alone does not hide the cover. The test waits for the item first, then checks that
    // the cover is still shown and the player is not playing.
    waitForVideo(*screen);
    EXPECT_FALSE(part<kit::View>(*screen, "coverWrapper")->isHidden());
    EXPECT_NE(player->state(), IWPlayer::kStatePlaying);
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "play"));
    // Play takes effect within the tap. The music has its own player and is only waited for
    // afterwards.
    EXPECT_EQ(player->state(), IWPlayer::kStatePlaying);
    EXPECT_TRUE(part<kit::View>(*screen, "coverWrapper")->isHidden());
    auto music = videoPlayer(*screen)->audioPlay();
    EXPECT_TRUE(runUntil([&] { return music->state() == kit::AudioPlayerState::playing; }))
        << "the music follows the video";
    // Pausing puts the cover back over the video.
    player->pause();
    EXPECT_FALSE(part<kit::View>(*screen, "coverWrapper")->isHidden());
}

TEST_F(ShowDetailTest, ListsTheFirstCommentsAndRelatedShowsTwoToARow) {
    launchWithShows(10);
    auto screen = openRow(0);
    ASSERT_TRUE(screen);
    auto& table = *part<kit::TableView>(*screen, "list");
    const auto& engine = *screen->engine();
    const size_t comments = engine.cmntList()->list ? engine.cmntList()->list->size() : 0;
    ASSERT_GT(comments, 0u) << "the demo's newest show has comments";
    ASSERT_EQ(table.numberOfSections(), 2u);
    EXPECT_EQ(table.numberOfRows(0), comments);
    // Comments fill section 0 one per row. The eight related shows go two to a row, so section 1
    // has four rows.
    EXPECT_EQ(table.numberOfRows(1), engine.recommendList()->size() / 2);
    EXPECT_EQ(engine.recommendList()->size(), 8u);

    table.scrollToRow({0, 0}, kit::TableViewScrollPosition::top, false);
    auto first =
        std::dynamic_pointer_cast<IWJorvShowDetailCmntTableViewCell>(table.cellForRow({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cmntLabel()->text(), engine.cmntList()->list->front().comment);

    // A related show opens a new detail screen for it; the current video stops first.
    table.scrollToRow({1, 0}, kit::TableViewScrollPosition::top, false);
    auto related =
        std::dynamic_pointer_cast<IWJorvShowDetailRecommendTableViewCell>(table.cellForRow({1, 0}));
    ASSERT_TRUE(related);
    // The right button of the first related row carries the id of related entry 1. Entries are
    // variants, so show_id is read from whichever alternative the entry holds.
    const int64_t relatedId = related->recommend1Button()->tag();
    EXPECT_EQ(relatedId, std::visit([](const auto& r) { return r.show_id.value_or(0); },
                                    engine.recommendList()->at(1)));
    // The video is made ready and started, so the tap on the related show can be seen to stop it.
    waitForVideo(*screen);
    screen->playBtnClick();
    kit::TouchInjector::tap(*related->recommend1Button());
    advance(kit::ViewController::transitionDuration);
    EXPECT_EQ(videoPlayer(*screen)->player()->state(), IWPlayer::kStateStopped);
    auto next = topDetail();
    ASSERT_TRUE(next);
    // The related show gets a new screen instance rather than the current one reloading.
    ASSERT_NE(next, screen);
    EXPECT_EQ(next->showId(), relatedId);
}

TEST_F(ShowDetailTest, LikeCollectAndFollowFlipOnThePeer) {
    launchWithShows(10);
    signInDemo();
    auto screen = openRow(1);
    ASSERT_TRUE(screen);
    const int64_t showId = screen->showId();
    const auto uploader = peer->shows().show(showId)->at("id").get<int64_t>();
    // The second row's show must come from another uploader, so that following has someone to
    // follow.
    ASSERT_NE(uploader, kDemoUserId) << "the demo account does not upload the second show";
    const bool liked = peer->shows().isLiked(showId, "u-demo");
    EXPECT_EQ(part<kit::Button>(*screen, "like")->isSelected(), liked);
    const int64_t count = screen->engine()->jorvShowDetail()->count_like.value_or(0);

    kit::TouchInjector::tap(*part<kit::Button>(*screen, "like"));
    // The like state flips and the count moves by one on the control at once, before the peer
    // confirms: a count of 5 becomes 6 on a like and 4 on an unlike.
    EXPECT_EQ(part<kit::Button>(*screen, "like")->isSelected(), !liked);
    EXPECT_EQ(part<kit::Button>(*screen, "like")->titleForState(kit::ControlState::normal),
              std::to_string(count + (liked ? -1 : 1)));
    waitUntil([&] { return peer->shows().isLiked(showId, "u-demo") != liked; }, "like");

    const bool collected = peer->shows().isCollected(showId, "u-demo");
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "collect"));
    waitUntil([&] { return peer->shows().isCollected(showId, "u-demo") != collected; }, "collect");
    // The collect button is waited for rather than checked right away; the peer has already
    // changed by then.
    waitUntil([&] { return part<kit::Button>(*screen, "collect")->isSelected() != collected; },
              "refresh");

    // The uploader button toggles the card: the first tap shows it with its follow button, the
    // second hides it.
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "uploader"));
    EXPECT_FALSE(part<kit::View>(*screen, "card")->isHidden());
    // Follows are stored by uid, so the uploader's numeric id is mapped to a uid first.
    const auto uploaderUid = peer->userCentre().uidForId(uploader);
    ASSERT_TRUE(uploaderUid);
    const bool following = peer->shows().isFollowing("u-demo", *uploaderUid);
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "follow"));
    waitUntil([&] { return peer->shows().isFollowing("u-demo", *uploaderUid) != following; },
              "follow");
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "uploader"));
    EXPECT_TRUE(part<kit::View>(*screen, "card")->isHidden());
}

// The relations the screen reads as it opens are answered only after the user has tapped: the
// old state those answers carry must not undo the tap, on the control or in the engine, while
// the peer holds the new one.
TEST_F(ShowDetailTest, ARelationReadAnsweredAfterATapLeavesTheTapStanding) {
    using Relation = IWJorvShowDetailEngine::Relation;
    launchWithShows(10);
    signInDemo();
    // Reads the relation from the peer's store. For follow it maps the show's uploader to a uid
    // and treats an unknown uid as not following.
    auto onPeer = [&](Relation relation, int64_t showId) {
        switch (relation) {
            case Relation::like:
                return peer->shows().isLiked(showId, "u-demo");
            case Relation::collect:
                return peer->shows().isCollected(showId, "u-demo");
            case Relation::follow:
                break;
        }
        const auto uploader = peer->shows().show(showId)->at("id").get<int64_t>();
        const auto uid = peer->userCentre().uidForId(uploader);
        return uid && peer->shows().isFollowing("u-demo", *uid);
    };
    // Reads the same relation from the screen's engine, so the engine as well as the control is
    // checked to keep the tap.
    auto inEngine = [](const IWJorvShowDetailEngine& engine, Relation relation) {
        switch (relation) {
            case Relation::like:
                return engine.showLiked();
            case Relation::collect:
                return engine.showCollected();
            case Relation::follow:
                break;
        }
        return engine.userAttentioned();
    };
    struct Case {
        const char* name;
        Relation relation;
        const char* control;
        const char* readPath;
        int heldReads;  // the screen's reads of that path as it opens (like and collect share one)
        size_t reads;   // of the relation in all: the held one, and any read again after the tap
    };
    // Like and collect each hold two reads of the shared link-check path. Only like expects no
    // read of its relation after the tap.
    const Case cases[] = {
        {"like", Relation::like, "like", kLinkCheckPath, 2, 1},
        {"collect", Relation::collect, "collect", kLinkCheckPath, 2, 2},
        {"follow", Relation::follow, "follow", kFollowCheckPath, 1, 2},
    };
    const auto rows = peerRows(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A show of somebody else's that the demo account does not hold in this relation yet.
        size_t row = 0;
        // The search starts at row 1, and a row of 0 means none was found, so the first row is
        // never picked.
        for (size_t i = 1; i < rows.size() && !row; ++i) {
            const int64_t id = rows[i].at("show_id");
            if (peer->shows().show(id)->at("id").get<int64_t>() != kDemoUserId &&
                !onPeer(c.relation, id))
                row = i;
        }
        ASSERT_TRUE(row) << "every show of the demo's first page is in this relation already";

        // With delayAfterAnswering, the peer builds each answer when the read arrives, capturing
        // the old state, and sends it two seconds later. times limits this to the reads the screen
        // makes as it opens.
        jvpeer::PeerScript held;
        held.delaySeconds = 2;
        held.delayAfterAnswering = true;
        held.times = c.heldReads;
        peer->script(c.readPath, held);
        // Earlier cases leave their own requests in the log, so only reads beyond this count
        // belong to the new screen.
        const size_t readsBefore = peer->requestsTo(c.readPath).size();
        auto screen = openRow(row);
        ASSERT_TRUE(screen);
        const int64_t showId = screen->showId();
        // The peer has taken the reads' answers, the old state, and holds them.
        waitUntil(
            [&] {
                return peer->requestsTo(c.readPath).size() >=
                       readsBefore + static_cast<size_t>(c.heldReads);
            },
            "the reads did not reach the peer");

        // The follow control lives on the uploader card, which has to be opened first.
        if (c.relation == Relation::follow)
            kit::TouchInjector::tap(*part<kit::Button>(*screen, "uploader"));
        auto control = part<kit::Button>(*screen, c.control);
        ASSERT_TRUE(control);
        ASSERT_FALSE(control->isSelected());
        kit::TouchInjector::tap(*control);
        EXPECT_TRUE(control->isSelected());
        waitUntil(
            [&] {
                // Waits until the delayed answers, plus any fresh read, have reached the engine
                // and the peer holds the new relation. Only after that could a stale answer have
                // undone the tap.
                return screen->engine()->relationReads(c.relation).answered() == c.reads &&
                       onPeer(c.relation, showId);
            },
            "the held read was not answered, or the tap did not reach the peer");
        EXPECT_TRUE(control->isSelected()) << "an answer from before the tap undid it";
        EXPECT_TRUE(inEngine(*screen->engine(), c.relation));
        EXPECT_TRUE(onPeer(c.relation, showId));
        // Going back to the feed lets the next case open another row from it.
        nav()->popToRoot(false);
        runUntilIdle();
    }
}

TEST_F(ShowDetailTest, OneLikeControlLikesUnlikesAndShowsTheCountItChanges) {
    launchWithShows(10);
    signInDemo();
    auto screen = openRow(1);
    ASSERT_TRUE(screen);
    const int64_t showId = screen->showId();
    auto like = part<kit::Button>(*screen, "like");
    // The like count is on the like control itself: one heart and count on screen, the one a
    // tap changes.
    std::vector<kit::Button*> hearts;
    // Walks the whole view tree and keeps every button whose normal image is the heart, to show
    // there is exactly one like control.
    std::function<void(kit::View&)> collect = [&](kit::View& v) {
        if (auto* b = dynamic_cast<kit::Button*>(&v)) {
            auto image = b->imageForState(kit::ControlState::normal);
            if (image && image->name() == "detail_like") hearts.push_back(b);
        }
        for (const auto& sub : v.subviews())
            collect(*sub);
    };
    collect(*screen->view());
    ASSERT_EQ(hearts.size(), 1u);
    EXPECT_EQ(hearts[0], like.get());
    auto engineCount = [&] {
        return std::to_string(screen->engine()->jorvShowDetail()->count_like.value_or(0));
    };
    // A missing image appears as "(none)" in a failed comparison.
    auto imageName = [&](uint32_t state) {
        auto image = like->imageForState(state);
        return image ? image->name() : std::string("(none)");
    };
    EXPECT_EQ(imageName(kit::ControlState::normal), "detail_like");
    EXPECT_EQ(imageName(kit::ControlState::selected), "detail_like_selected");
    ASSERT_FALSE(peer->shows().isLiked(showId, "u-demo"));
    ASSERT_FALSE(like->isSelected());
    const int64_t before = screen->engine()->jorvShowDetail()->count_like.value_or(0);
    EXPECT_EQ(like->currentTitle(), std::to_string(before));

    struct Step {
        const char* name;
        bool liked;
        int64_t count;
    };
    // Two taps from an unliked start: the first likes and adds one, the second unlikes and returns
    // to the starting count, for example 7 → 8 → 7.
    const Step steps[] = {{"liked", true, before + 1}, {"unliked", false, before}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        kit::TouchInjector::tap(*like);
        EXPECT_EQ(like->isSelected(), step.liked);
        EXPECT_EQ(like->currentTitle(), std::to_string(step.count));
        EXPECT_EQ(engineCount(), std::to_string(step.count));
        waitUntil([&] { return peer->shows().isLiked(showId, "u-demo") == step.liked; }, "like");
        // Reading the relations again keeps the same count and state on the one control.
        screen->refreshUserAbout();
        waitUntil([&] { return screen->engine()->showLiked() == step.liked; }, "refresh");
        // One more second of simulated time lets any late result of the refresh land before the
        // control is checked again.
        advance(1s);
        EXPECT_EQ(like->isSelected(), step.liked);
        EXPECT_EQ(like->currentTitle(), std::to_string(step.count));
    }

    // The comment count carries its own mark beside the number.
    auto comments = part<kit::Button>(*screen, "comments");
    ASSERT_TRUE(comments->imageForState(kit::ControlState::normal));
    EXPECT_EQ(comments->imageForState(kit::ControlState::normal)->name(), "detail_comment");
    EXPECT_EQ(comments->currentTitle(),
              std::to_string(screen->engine()->jorvShowDetail()->count_comments.value_or(0)));
    // The comment button is a separate control from the like, with its own image and count.
    EXPECT_NE(comments, like);
}

// Each case opens the more menu, taps report and picks an action sheet button. Buttons 0–2 send a
// report with their type and show a toast, and button 3 cancels and sends nothing. One case has
// the peer refuse once, to get the failure toast.
TEST_F(ShowDetailTest, ReportsConfirmBothOutcomes) {
    launchWithShows(10);
    signInDemo();
    auto screen = openRow(0);
    ASSERT_TRUE(screen);
    struct Case {
        const char* name;
        int64_t button;
        const char* title;
        bool fail;
        const char* type;  // nullptr: nothing sent
        const char* toast;
    };
    const Case cases[] = {
        {"other", 2, "其他", false, "99", "举报成功！"},
        {"refused", 0, "色情暴力", true, "1", "举报失败，请重试！"},
        {"false advertising", 1, "虚假广告", false, "2", "举报成功！"},
        {"cancelled", 3, "取消", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so the single-request check counts only this case's
        // report.
        peer->clearRequests();
        if (c.fail) {
            jvpeer::PeerScript script;
            // One scripted answer with a server_status of 500: only the next report is refused,
            // and later ones go through.
            script.body = R"({"server_status":"500","server_error":"举报太多"})";
            script.times = 1;
            peer->script(kReportPath, script);
        }
        screen->navigationItem().rightBarButtonItem()->tap();
        EXPECT_FALSE(part<kit::View>(*screen, "moreMenu")->isHidden());
        kit::TouchInjector::tap(*part<kit::Button>(*screen, "report"));
        EXPECT_TRUE(part<kit::View>(*screen, "moreMenu")->isHidden())
            << "the report closes the menu";
        auto sheets = kit::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0]->buttonTitle(c.button), c.title);
        sheets[0]->tapButton(c.button);
        if (!c.type) {
            runUntilIdle();
            EXPECT_TRUE(peer->requestsTo(kReportPath).empty());
            continue;
        }
        waitUntil([&] { return !kit::ProgressHUD::hudsIn(*screen->view()).empty(); }, "toast");
        auto requests = peer->requestsTo(kReportPath);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].fields.at("report_type"), c.type);
        EXPECT_EQ(requests[0].fields.at("biz_code"), "jv_jorv_show");
        EXPECT_EQ(kit::ProgressHUD::hudsIn(*screen->view()).back()->labelText(), c.toast);
        advance(2s);
    }
}

TEST_F(ShowDetailTest, CommentsAppearAndAFailedOneKeepsItsText) {
    launchWithShows(10);
    signInDemo();
    auto screen = openRow(0);
    ASSERT_TRUE(screen);
    const int64_t before = screen->engine()->cmntList()->count_comments.value_or(0);

    jvpeer::PeerScript refuse;
    refuse.body = R"({"server_status":"500","server_error":"稍后再试"})";
    refuse.times = 1;
    // The first send is refused once. The typed text has to survive the failure so the second tap
    // sends it again.
    peer->script(kCommentPath, refuse);
    part<kit::TextView>(*screen, "commentInput")->setText("风景真好");
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "send"));
    waitUntil([&] { return !kit::ProgressHUD::hudsIn(*screen->view()).empty(); }, "failure toast");
    EXPECT_EQ(kit::ProgressHUD::hudsIn(*screen->view()).back()->labelText(), "评论失败，请重试！");
    EXPECT_EQ(part<kit::TextView>(*screen, "commentInput")->text(), "风景真好")
        << "the typed text stays";
    advance(2s);

    // The second send goes through. The count label and the comment button both move to before +
    // 1, the input is cleared, and the new comment heads the engine's list.
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "send"));
    const std::string count = std::to_string(before + 1);
    waitUntil([&] { return part<kit::Label>(*screen, "commentCount")->text() == count; },
              "the new count");
    EXPECT_EQ(part<kit::TextView>(*screen, "commentInput")->text(), "");
    EXPECT_EQ(part<kit::Button>(*screen, "comments")->titleForState(kit::ControlState::normal),
              count);
    EXPECT_EQ(screen->engine()->cmntList()->list->front().comment, "风景真好");

    // All comments: a reply written there shows here when the list comes back.
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "moreComments"));
    advance(kit::ViewController::transitionDuration);
    auto list = std::dynamic_pointer_cast<IWCommentListViewController>(nav()->topViewController());
    ASSERT_TRUE(list);
    // The comment list opens on the show's comment link id.
    EXPECT_EQ(list->cmntLinkId(), screen->engine()->jorvShowDetail()->cmnt_link_id);
    waitUntil([&] { return list->engine()->cmntList().size() > 0; }, "the comment list");
    auto cellOwner = list->tableView();
    auto first =
        std::dynamic_pointer_cast<IWCommentListTableViewCell>(cellOwner->cellForRow({0, 0}));
    ASSERT_TRUE(first);
    // The first cell holds the comment just sent, and reply_comment below confirms the new text
    // was sent as a reply to it.
    kit::TouchInjector::tap(*first->replyButton());
    list->cmntTextView()->setText("谢谢");
    kit::TouchInjector::tap(*list->sendButton());
    waitUntil([&] { return list->engine()->cmntList().front()->comment == "谢谢"; }, "the reply");
    EXPECT_EQ(list->engine()->cmntList().front()->reply_comment, "风景真好");
    nav()->pop(false);
    // Back on the detail screen, the count also includes the reply, before + 2, and the reply
    // heads the engine's list.
    const std::string after = std::to_string(before + 2);
    waitUntil([&] { return part<kit::Label>(*screen, "commentCount")->text() == after; },
              "the count on return");
    EXPECT_EQ(part<kit::Button>(*screen, "comments")->titleForState(kit::ControlState::normal),
              after);
    EXPECT_EQ(screen->engine()->cmntList()->list->front().comment, "谢谢");
}

TEST_F(ShowDetailTest, SharesTheShowsPageThroughThePanel) {
    launchWithShows(10);
    auto screen = openRow(0);
    ASSERT_TRUE(screen);
    // The share layer is told in advance that the next post succeeds.
    kit::ShareData::shared().scriptOutcomes({kit::ShareOutcome::success});
    kit::TouchInjector::tap(*part<kit::Button>(*screen, "share"));
    std::shared_ptr<IWUMengShare> panel;
    // The panel sits on the window rather than the screen, so it is searched among the window's
    // direct subviews; the last match wins.
    for (const auto& v : delegate->window()->subviews())
        if (auto p = std::dynamic_pointer_cast<IWUMengShare>(v)) panel = p;
    ASSERT_TRUE(panel) << "the panel lies over the window";
    const auto& show = *screen->engine()->jorvShowDetail();
    EXPECT_EQ(panel->shareCnt(), show.show_intro.value_or(""));
    EXPECT_EQ(panel->shareTile(), IWUMengShare::shareTitle(show.show_intro.value_or("")));
    ASSERT_TRUE(panel->shareUrl());
    EXPECT_EQ(panel->shareUrl()->absoluteString(),
              peer->baseUrl() +
                  "wx/share/jorv/share_jorv_one?show_id=" + std::to_string(screen->showId()));
    EXPECT_TRUE(panel->shareIcon()) << "the cover is in the image cache on disk";

    kit::TouchInjector::tap(*panel->buttons().at(4));  // QQ
    // A location fix is delivered right after the tap, before the share's answer is waited for.
    // The post's only target must be "qq".
    kit::LocationSimulator::deliverLocations({{{30.25, 120.15}, kit::Date::now(), 5}});
    waitUntil([&] { return panel->isClosing(); }, "the share's answer");
    const auto& posts = kit::ShareData::shared().posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].targets, std::vector<std::string>{"qq"});
    EXPECT_EQ(posts[0].entries.at("qq").url, panel->shareUrl()->absoluteString());
    ASSERT_TRUE(posts[0].image);
    // The posted image must be 300 by 300.
    EXPECT_EQ(posts[0].image->size(), (kit::Size{300, 300}));
    // Once its close animation has run, the panel has removed itself from the window.
    advance(kit::Duration(IWUMengShare::kCloseDuration));
    EXPECT_FALSE(panel->superview());
}

TEST_F(ShowDetailTest, TheListIsDraggedOverTheVideo) {
    launchWithShows(10);
    auto screen = openRow(0);
    ASSERT_TRUE(screen);
    const double src = screen->srcHeight();
    // A release that keeps the list raised settles at half the video's height, but never below
    // kMinTopHeight. A 211-point video would settle at 105.5 unless the minimum is larger.
    const double released = std::max(src * 0.5, IWJorvShowDetailViewController::kMinTopHeight);
    auto top = [&] { return part<kit::View>(*screen, "playerArea")->frame().size.height; };
    std::shared_ptr<kit::PanGestureRecognizer> pan;
    for (const auto& recognizer : screen->view()->gestureRecognizers())
        if (auto p = std::dynamic_pointer_cast<kit::PanGestureRecognizer>(recognizer)) pan = p;
    ASSERT_TRUE(pan) << "the screen's view carries the drag";
    struct Case {
        const char* name;
        std::vector<double> ys;  // the finger's path in the window; the last point lets go
        bool cancelled;          // a cancelled gesture leaves the height where the finger was
        double want;             // once the release's animation is over
    };
    // The cancelled cases show the raw follow: 400 → 360 raises the top by 40, and the finger
    // reaching 100 from 500 still only raises it by 60. In the released cases, more than 30 up
    // keeps the list raised, while a downward swipe, only 20 up, or ending below the start
    // restores the full video height.
    const Case cases[] = {
        {"the top follows the finger up", {400, 380, 360, 360}, true, src - 40},
        {"but not to 140 or below", {500, 480, 100, 100}, true, src - 60},
        {"released after more than 30 up", {400, 360, 360}, false, released},
        {"a downward swipe restores the full height", {300, 340, 400}, false, src},
        {"released after only 20 up", {400, 380, 380}, false, src},
        {"released below its start", {400, 420, 420}, false, src},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<kit::Point> path;
        for (double y : c.ys)
            path.push_back({100, y});
        // Each drag must be replayed. The release animation is then waited out, and the player
        // area's height and the list's top are both checked against the same value.
        ASSERT_TRUE(pan->drag(path, c.cancelled));
        advance(kit::Duration(IWJorvShowDetailViewController::kReleaseAnimation));
        EXPECT_DOUBLE_EQ(top(), c.want);
        EXPECT_DOUBLE_EQ(part<kit::TableView>(*screen, "list")->frame().minY(), c.want);
    }
}

TEST_F(ShowDetailTest, TheFootprintOpensWithTheTravelOrTheShow) {
    // A show without a travel is required. The travel case runs only if the first page also has a
    // show on one.
    launchWithShows(30);
    // A show on a travel opens the travel (type 0); one without, itself (type 1).
    int64_t withTravel = 0, without = 0;
    size_t rowWith = 0, rowWithout = 0;
    const auto rows = peerRows(0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t id = rows[i].at("show_id");
        auto detail = peer->shows().show(id);
        // A show counts as on a travel when its stored detail has a non-null travels_id.
        const bool onTravel =
            detail && detail->contains("travels_id") && !(*detail)["travels_id"].is_null();
        if (onTravel && !withTravel) withTravel = id, rowWith = i;
        if (!onTravel && !without) without = id, rowWithout = i;
    }
    ASSERT_TRUE(without);
    struct Case {
        size_t row;
        int64_t show;
    };
    std::vector<Case> cases = {{rowWithout, without}};
    if (withTravel) cases.push_back({rowWith, withTravel});
    for (const auto& c : cases) {
        auto screen = openRow(c.row);
        ASSERT_TRUE(screen);
        kit::TouchInjector::tap(*part<kit::Button>(*screen, "footprint"));
        advance(kit::ViewController::transitionDuration);
        auto footprint =
            std::dynamic_pointer_cast<IWFootPrintViewController>(nav()->topViewController());
        ASSERT_TRUE(footprint);
        const auto& show = *screen->engine()->jorvShowDetail();
        // A show on a travel makes the footprint ask the travel path with travels_id. Any other
        // show makes it ask the footprint path with show_id, and footID follows the same choice.
        const std::string path = show.travels_id ? kTravelPath : "api/jorv/travels/footprint";
        // Once no request is outstanding, the footprint's request has been answered, so the peer's
        // log holds it.
        waitUntil([&] { return !footprint->isRequestOutstanding(); }, "the footprint's answer");
        auto asked = peer->requestsTo(path);
        ASSERT_FALSE(asked.empty()) << path;
        if (show.travels_id) {
            EXPECT_EQ(footprint->footID(), std::to_string(*show.travels_id));
            EXPECT_EQ(asked.back().fields.at("travels_id"), std::to_string(*show.travels_id));
        } else {
            EXPECT_EQ(footprint->footID(), std::to_string(c.show));
            EXPECT_EQ(asked.back().fields.at("show_id"), std::to_string(c.show));
        }
        nav()->popToRoot(false);
        runUntilIdle();
    }
}

}  // namespace
}  // namespace jvtest
