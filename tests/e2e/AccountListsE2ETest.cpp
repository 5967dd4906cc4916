/*
 * End-to-end tests of the signed-in user centre's list screens: collected shows, followed users
 * and published shows. Each test starts from the fixture's launched app, with five extra shows
 * collected for the demo account on the peer and the demo account signed in. A list is opened by
 * tapping a row of the user centre's table: row 0 for published shows, row 1 for collections, row
 * 2 for followed users. The tests compare each screen with the peer's own answer for the same
 * list, drive edit mode, selection, alerts and deletions by taps, and check which requests reached
 * the peer. Some tests script the peer's answer for a path (a failure, a delayed stale answer, a
 * record without an id) before the screen asks for it.
 */
#include <gtest/gtest.h>

#include "AccountRoadFixture.h"
#include "kit/ui/AlertView.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "shows/IWMyAttentionTabelViewController.h"
#include "shows/IWMyAttentionTableViewCell.h"
#include "shows/IWMyCollectViewController.h"
#include "shows/IWMyVideosTableViewCell.h"
#include "shows/IWMyVideosViewController.h"

namespace jvtest {
namespace {

// Path the collections screen posts to when uncollecting; the tests count the requests the peer
// logged for it.
constexpr const char* kUncollectPath = "api/jorv/jorv_show/un_collect_jorv_show";

class AccountListsE2ETest : public AccountRoadTest {
protected:
    // Collects are seeded before signing in, so the first collections load already holds at least
    // these five shows.
    void SetUp() override {
        AccountRoadTest::SetUp();
        // ASSERT only returns from the function it fails in, so a failed launch in the base SetUp
        // must be checked here to stop this one too.
        if (HasFatalFailure()) return;
        // The collect time is read from the fixture's clock(), not from wall time.
        const double now = clock().now().timeIntervalSince1970();
        for (const char* id : {"10001", "10002", "10003", "10004", "10005"})
            peer->shows().collect({{"show_id", id}}, kDemoUid, now, true);
        // Kept for the tests, which open their lists from this screen's table; the setup fails if
        // sign-in gave no user centre.
        centre = signInAsDemo();
        ASSERT_TRUE(centre);
    }

    // Takes the "list" array from a peer answer; an answer without one yields an empty array, so
    // size checks see zero instead of throwing.
    nlohmann::json peerList(nlohmann::json answer) {
        return answer.value("list", nlohmann::json::array());
    }

    // Scrolls the row to the middle without animation before asking for its cell, since the table
    // hands out cells only for rows in view; gives null when the cell is not a collect cell.
    std::shared_ptr<IWMyCollectTableViewCell> collectCell(IWMyCollectViewController& screen,
                                                          size_t row) {
        screen.tableView()->scrollToRow({0, row}, kit::TableViewScrollPosition::middle, false);
        return std::dynamic_pointer_cast<IWMyCollectTableViewCell>(
            screen.tableView()->cellForRow({0, row}));
    }

    std::shared_ptr<IWUserCenterViewController> centre;
};

TEST_F(AccountListsE2ETest, CollectionsUncollectSeveralAtOnceAndKeepEditMode) {
    auto screen = openRow<IWMyCollectViewController>(*centre->tableView(), {0, 1});
    ASSERT_TRUE(screen);
    // Waits for at least the five seeded collects to arrive.
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() >= 5; }));
    auto before = peerList(peer->shows().myCollectList(kDemoUid));
    // Screen and peer must hold the same count, so that row N on screen can be compared with entry
    // N of the peer's list below.
    ASSERT_EQ(screen->dataAry().size(), before.size());
    auto first = collectCell(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->introLabel()->text(), before[0].value("show_intro", ""));
    EXPECT_EQ(first->nicknameLabel()->text(), before[0].value("nick_name", ""));
    // Outside edit mode the select button is hidden and the avatar sits at its normal inset.
    EXPECT_TRUE(first->selectButton()->isHidden());
    EXPECT_EQ(first->avatarInset(), IWMyCollectTableViewCell::kAvatarInset);

    // Delete with nothing chosen sends nothing; select-all with some chosen takes all, then none.
    screen->editBarButtonItem()->tap();
    ASSERT_TRUE(screen->editState());
    EXPECT_EQ(screen->editBarButtonItem()->title(), "完成");
    EXPECT_FALSE(screen->editBarView()->isHidden());
    // Fetched again so the checks read the cell as it is configured in edit mode.
    first = collectCell(*screen, 0);
    EXPECT_FALSE(first->selectButton()->isHidden());
    EXPECT_EQ(first->avatarInset(), IWMyCollectTableViewCell::kAvatarInsetEditing);
    tap(screen->delButton());
    runUntilIdle();
    EXPECT_TRUE(peer->requestsTo(kUncollectPath).empty());
    tap(collectCell(*screen, 1)->selectButton());
    tap(screen->allSelectButton());
    EXPECT_EQ(screen->getSelected().size(), screen->dataAry().size());
    tap(screen->allSelectButton());
    EXPECT_TRUE(screen->getSelected().empty());

    // A row tap in edit mode opens nothing.
    screen->tableView()->tapRow({0, 3});
    // Gives any push a full second to finish before checking that the collections screen is still
    // on top.
    settle(1);
    EXPECT_EQ(topOf<IWMyCollectViewController>(userCenterNav()), screen);

    tap(collectCell(*screen, 0)->selectButton());
    tap(collectCell(*screen, 2)->selectButton());
    // Ids are captured before the delete, since removing the rows shifts the indices.
    const int64_t a = *screen->dataAry()[0].show_id, b = *screen->dataAry()[2].show_id;
    tap(screen->delButton());
    // With only the seeded five collects, this waits for the list to go from 5 to 3 rows.
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() == before.size() - 2; }));
    auto sent = peer->requestsTo(kUncollectPath);
    ASSERT_EQ(sent.size(), 1u);
    // Both ids go in one request as a comma-joined show_id field in row order: rows 0 and 2 give
    // "a,b".
    EXPECT_EQ(sent[0].fields.at("show_id"), std::to_string(a) + "," + std::to_string(b));
    // Deleting keeps the screen in edit mode and clears the selection.
    EXPECT_TRUE(screen->editState());
    EXPECT_TRUE(screen->getSelected().empty());
    for (const auto& row : screen->dataAry()) {
        EXPECT_NE(row.show_id, a);
        EXPECT_NE(row.show_id, b);
    }

    // Out of edit mode a row opens its show.
    screen->editBarButtonItem()->tap();
    // Id read before the tap, from the list as it stands after the delete.
    const int64_t opened = *screen->dataAry()[1].show_id;
    screen->tableView()->tapRow({0, 1});
    auto detail = waitForScreen<IWJorvShowDetailViewController>(On::userCenter);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->showId(), opened);
}

TEST_F(AccountListsE2ETest, AFailedCollectionsLoadEmptiesTheList) {
    auto screen = openRow<IWMyCollectViewController>(*centre->tableView(), {0, 1});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return !screen->dataAry().empty(); }));
    // A 500 with a body that is not JSON for the list path; the reload must drop the rows shown
    // before instead of keeping them.
    jvpeer::PeerScript fail;
    fail.status = 500;
    fail.body = "down";
    peer->script("api/jorv/user/my_jorv_show_collect_list", fail);
    screen->loadData();
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().empty(); }));
    // The table's row count is checked as well, so the table was reloaded and not only the data.
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 0u);
}

TEST_F(AccountListsE2ETest, FollowedUsersUnfollowAfterTheAlert) {
    auto screen = openRow<IWMyAttentionTabelViewController>(*centre->tableView(), {0, 2});
    ASSERT_TRUE(screen);
    auto before = peerList(peer->shows().attentionUserList(kDemoUid));
    // At least one followed user is needed for a row to check and unfollow.
    ASSERT_FALSE(before.empty()) << "the demo account follows nobody";
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() == before.size(); }));
    auto cell = std::dynamic_pointer_cast<IWMyAttentionTableViewCell>(
        screen->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    const auto& user = before[0];
    EXPECT_EQ(cell->nickNameLabel()->text(), user.value("nick_name", ""));
    EXPECT_EQ(cell->videosLabel()->text(),
              "视频 " + std::to_string(user.value("count_shows", int64_t{0})));
    EXPECT_EQ(cell->fansLabel()->text(),
              "粉丝 " + std::to_string(user.value("count_fans", int64_t{0})));
    // The button's tag holds the followed user's id.
    EXPECT_EQ(cell->unAttentionButton()->tag(), user.value("id", int64_t{0}));

    tap(cell->unAttentionButton());
    auto alerts = kit::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "是否确定取消关注？");
    EXPECT_EQ(alerts[0]->buttonTitle(0), "确定");
    // Button 1 dismisses the alert, so no unfollow request may follow.
    alerts[0]->tapButton(1);  // "取消"
    runUntilIdle();
    EXPECT_TRUE(peer->requestsTo("uc/user/attention/un_attention_user").empty());

    tap(cell->unAttentionButton());
    // Button 0 confirms; the user must then be gone both from the screen and from the peer's list.
    kit::AlertView::visibleAlerts().front()->tapButton(0);
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() == before.size() - 1; }));
    EXPECT_EQ(peerList(peer->shows().attentionUserList(kDemoUid)).size(), before.size() - 1);
}

// The screen loads the list and, while that answer is held up, an uncollect loads it again:
// the older answer, which comes last, must not bring the uncollected shows back.
TEST_F(AccountListsE2ETest, OverlappingCollectionLoadsShowTheNewestAnswer) {
    auto screen = openRow<IWMyCollectViewController>(*centre->tableView(), {0, 1});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() >= 5; }));
    const size_t all = screen->dataAry().size();
    // The stale answer is the peer's list before the uncollect, marked with server_status "200",
    // held back 2 seconds and used for one request only; the reload after the delete gets the real
    // answer at once, so the stale one arrives last.
    auto stale = peer->shows().myCollectList(kDemoUid);
    stale["server_status"] = "200";
    jvpeer::PeerScript late;
    late.body = stale.dump();
    late.delaySeconds = 2;
    late.times = 1;
    peer->script("api/jorv/user/my_jorv_show_collect_list", late);
    // Answer count before the loads, so the test can wait for both the delayed load and the reload
    // to be answered.
    const size_t answered = screen->listAnswers().answered();
    screen->loadData();

    screen->editBarButtonItem()->tap();
    tap(collectCell(*screen, 0)->selectButton());
    tap(collectCell(*screen, 2)->selectButton());
    tap(screen->delButton());
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() == all - 2; }));
    // The 10-second timeout leaves room for the 2-second delay on the held-back answer.
    ASSERT_TRUE(waitFor([&] { return screen->listAnswers().answered() == answered + 2; },
                        std::chrono::seconds(10)));
    // With the five seeded rows, the screen must still show 3 after the 5-row stale answer has
    // come in.
    EXPECT_EQ(screen->dataAry().size(), all - 2) << "the older answer was shown last";
    EXPECT_EQ(screen->tableView()->numberOfRows(0), all - 2);
}

// A followed user that the answer gives without an identifier has nobody to unfollow: its
// button does nothing and nothing is sent for user 0.
TEST_F(AccountListsE2ETest, AFollowedUserWithoutAnIdCannotBeUnfollowed) {
    auto answer = peer->shows().attentionUserList(kDemoUid);
    ASSERT_GE(peerList(answer).size(), 2u) << "the demo account follows fewer than two users";
    // Only the first record loses its "id"; the others keep theirs.
    answer["list"][0].erase("id");
    answer["server_status"] = "200";
    jvpeer::PeerScript nameless;
    nameless.body = answer.dump();
    nameless.times = 1;
    // Used once, for the attention list's first load, which the screen opened next makes.
    peer->script("uc/user/attention/get_attention_user_list", nameless);
    auto screen = openRow<IWMyAttentionTabelViewController>(*centre->tableView(), {0, 2});
    ASSERT_TRUE(screen);
    // The nameless user is still listed; only its button is disabled and hidden.
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() == answer["list"].size(); }));
    auto cell = [&](size_t row) {
        return std::dynamic_pointer_cast<IWMyAttentionTableViewCell>(
            screen->tableView()->cellForRow({0, row}));
    };
    ASSERT_TRUE(cell(0) && cell(1));
    EXPECT_FALSE(cell(0)->unAttentionButton()->isEnabled());
    EXPECT_TRUE(cell(0)->unAttentionButton()->isHidden());
    tap(cell(0)->unAttentionButton());
    screen->unAttentionBtnClick(*cell(0)->unAttentionButton());  // even an action that gets there
    // Neither the tap nor the direct call may bring up the confirm alert.
    EXPECT_TRUE(kit::AlertView::visibleAlerts().empty());
    runUntilIdle();
    EXPECT_TRUE(peer->requestsTo("uc/user/attention/un_attention_user").empty());

    // The others still can be.
    EXPECT_TRUE(cell(1)->unAttentionButton()->isEnabled());
    EXPECT_FALSE(cell(1)->unAttentionButton()->isHidden());
    tap(cell(1)->unAttentionButton());
    ASSERT_EQ(kit::AlertView::visibleAlerts().size(), 1u);
    kit::AlertView::visibleAlerts().front()->tapButton(0);
    ASSERT_TRUE(
        waitFor([&] { return !peer->requestsTo("uc/user/attention/un_attention_user").empty(); }));
    // The request names the second user by the id the peer's answer gave it.
    EXPECT_EQ(peer->requestsTo("uc/user/attention/un_attention_user")[0].fields.at("followed_id"),
              std::to_string(answer["list"][1].value("id", int64_t{0})));
}

TEST_F(AccountListsE2ETest, PublishedShowsListWithTheirMonthAndDay) {
    // The seeded show's id and view count lie beyond the 32-bit range (5000000001 and 3000000000),
    // so they must come through as 64-bit values.
    peer->seed({{"shows",
                 {{{"show_id", int64_t{5000000001}},
                   {"uid", kDemoUid},
                   {"show_intro", "三月的西湖"},
                   {"scenic_id", 101},
                   {"video", "jorv_show/2016/03/demo.mp4"},
                   {"video_cover_290x190", "cover/demo_290x190.jpg"},
                   {"create_time", "2016-03-05 10:00:00"},
                   {"count_view", 3000000000}}}}});
    auto screen = openRow<IWMyVideosViewController>(*centre->tableView(), {0, 0});
    ASSERT_TRUE(screen);
    auto mine = peerList(peer->shows().myShowList(kDemoUid));
    ASSERT_FALSE(mine.empty()) << "the demo account has published nothing";
    ASSERT_TRUE(waitFor([&] { return screen->dataAry().size() == mine.size(); }));
    auto cell =
        std::dynamic_pointer_cast<IWMyVideosTableViewCell>(screen->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    const std::string created = mine[0].value("create_time", "");  // "yyyy-MM-dd HH:mm:ss"
    // Month label is the first seven characters: "2016-03-05 10:00:00" gives "2016-03".
    EXPECT_EQ(cell->monthLabel()->text(), created.substr(0, 7));
    // Day label drops the leading zero through stoi: "05" gives "5".
    EXPECT_EQ(cell->dayLabel()->text(), std::to_string(std::stoi(created.substr(8, 2))));
    EXPECT_EQ(cell->countViewLabel()->text(),
              std::to_string(mine[0].value("count_view", int64_t{0})));
    EXPECT_TRUE(cell->transcodingImageView()->isHidden());
    // The show seeded in this test ends up last in the screen's list.
    const auto& seeded = screen->dataAry().back();
    EXPECT_EQ(seeded.show_id, int64_t{5000000001});
    EXPECT_EQ(seeded.count_view, int64_t{3000000000});

    screen->tableView()->tapRow({0, 0});
    auto detail = waitForScreen<IWJorvShowDetailViewController>(On::userCenter);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->showId(), mine[0].value("show_id", int64_t{0}));
}

}  // namespace
}  // namespace jvtest
