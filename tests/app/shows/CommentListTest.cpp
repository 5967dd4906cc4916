/*
 * Tests the comment list screen, its row cell and its engine against a peer fixture that serves
 * seeded shows and comments. CommentRowTest builds cells on their own to check layout, rendering
 * and what the useful button sends to its delegate. CommentListTest puts the screen in a
 * navigation controller inside a key window, seeds comments and opens the screen for one link. It
 * then drives the screen through the refresh header, the auto-refresh footer, taps and the text
 * input. Every step waits, with settle or waitFor, until loads have been applied before checking
 * rows, request fields or HUDs, so no check races a network answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/IWBaseNavigationViewController.h"
#include "kit/render/Renderer.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TextMetrics.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "root/IWAppScenes.h"
#include "shows/IWCommentListEngine.h"
#include "shows/IWCommentListTableViewCell.h"
#include "shows/IWCommentListViewController.h"
#include "storage/IWDBService.h"
#include "tests/app/shows/ShowPaths.h"
#include "tests/app/shows/ShowsPeerFixture.h"
#include "ui/TextViewPlaceholder.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

using nlohmann::json;

// Path of the useful-vote endpoint; the number of peer requests to it is how the tests count the
// votes sent.
constexpr const char* kUsefulPath = "uc/user/cmnt/comment_userful";
// Link id that every seeded comment and every opened screen use; it shows up as "1010" in request
// fields.
constexpr int64_t kLink = 1010;

// Used for the 130-character text that must wrap past the row's four-line limit.
std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Cells need only the app environment for layout and rendering, not the peer.
class CommentRowTest : public kit::testing::AppTest {};

// In a reply row the label draws the quoted name, and the button over it supplies only the tap
// target.
TEST_F(CommentRowTest, AReplyRowDrawsTheQuotedNameOnceUnderATapTargetOverIt) {
    auto cell = IWCommentListTableViewCell::make(IWCommentListTableViewCell::kReplyIdentifier);
    auto model = std::make_shared<IWCommentListDetailModel>();
    model->cmnt_id = 7;
    model->nick_name = "鲍勃";
    model->comment = "说得对";
    model->reply_id = 3;
    model->reply_nick_name = "爱丽丝";
    model->reply_comment = "这里的日落最好看";
    // false means the comment is not marked useful on this device.
    cell->setData(model, false);
    // Lays out now so the frames read below reflect the data just set.
    cell->layoutIfNeeded();

    auto label = cell->replyLabel();
    auto button = cell->replyNicknameButton();
    ASSERT_TRUE(label && button);
    EXPECT_EQ(label->text(), "//爱丽丝：这里的日落最好看");
    EXPECT_EQ(button->currentTitle(), "//爱丽丝：");
    // The button covers the name as the label draws it: same place, same font, its width.
    const kit::Size name = kit::TextMetrics::size("//爱丽丝：", label->font(), 0);
    EXPECT_DOUBLE_EQ(button->frame().minX(), label->frame().minX());
    EXPECT_DOUBLE_EQ(button->frame().minY(), label->frame().minY());
    // Half a point of tolerance allows for rounding of the frame; the height may be larger, since
    // only a minimum size is required.
    EXPECT_NEAR(button->frame().size.width, name.width, 0.5);
    EXPECT_GE(button->frame().size.height, name.height - 0.5);

    // And it adds no ink of its own: the row looks the same with it and without it.
    auto& renderer = kit::Renderer::shared();
    // Renders at scale 2 with the button shown and then hidden. Any pixel the button drew, such as
    // its title or a background, would make the two buffers differ.
    auto with = renderer.render(*cell, 2);
    button->setHidden(true);
    auto without = renderer.render(*cell, 2);
    // Sizes are asserted first so std::equal never reads past the end of the shorter buffer.
    ASSERT_EQ(with->bytes().size(), without->bytes().size());
    EXPECT_TRUE(std::equal(with->bytes().begin(), with->bytes().end(), without->bytes().begin()));

    // The useful mark is drawn in both states.
    auto useful = cell->usefulButton();
    // Both images must be set, so the mark stays visible when the button is selected.
    EXPECT_TRUE(useful->imageForState(kit::ControlState::normal));
    EXPECT_TRUE(useful->imageForState(kit::ControlState::selected));
}

// What a row sends its screen, in order.
struct RowActions : IWCommentListTableViewCellDelegate {
    // Each callback appends one string in arrival order, so a whole sequence is checked with one
    // EXPECT_EQ.
    std::vector<std::string> sent;
    void replyBtnClick(IWCommentListTableViewCell&, kit::Button&) override {
        sent.push_back("reply");
    }
    void showAllCmntBtnClick(IWCommentListTableViewCell&, kit::Button&) override {
        sent.push_back("all");
    }
    void showAllReplyBtnClick(IWCommentListTableViewCell&, kit::Button&) override {
        sent.push_back("all reply");
    }
    // useful is the new state and sendVote says whether this tap should send the server vote;
    // together they give strings like "useful +vote".
    void usefulBtnClick(IWCommentListTableViewCell&, bool useful, bool sendVote) override {
        sent.push_back(std::string(useful ? "useful" : "not useful") + (sendVote ? " +vote" : ""));
    }
};

// The row keeps nothing and sends nothing itself: its useful mark changes what it shows and goes
// to its screen, which decides what is stored and sent.
TEST_F(CommentRowTest, TheUsefulMarkGoesToTheScreenWithOneVotePerFilling) {
    auto cell = IWCommentListTableViewCell::make(IWCommentListTableViewCell::kIdentifier);
    auto actions = std::make_shared<RowActions>();
    cell->setDelegate(actions);
    auto model = std::make_shared<IWCommentListDetailModel>();
    model->cmnt_id = 9;
    model->comment = "有用";
    model->count_useful = 4;
    struct Case {
        const char* name;
        bool markedUseful;
        std::vector<std::string> want;  // after three taps
        std::vector<std::string> counts;
    };
    // Not marked: the first tap selects (4 to 5) and alone carries the vote; deselecting and
    // reselecting sends none. Marked: the first tap deselects (to 3), and the reselect (back to 4)
    // carries the vote, since this filling has not sent one yet.
    const Case cases[] = {
        {"not marked yet", false, {"useful +vote", "not useful", "useful"}, {"5", "4", "5"}},
        {"marked on this device before",
         true,
         {"not useful", "useful +vote", "not useful"},
         {"3", "4", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the log and the count are reset, so each case starts from the same model; setData
        // then refills the row, which the cases show rearms the single vote.
        actions->sent.clear();
        model->count_useful = 4;
        cell->setData(model, c.markedUseful);
        EXPECT_EQ(cell->usefulButton()->isSelected(), c.markedUseful);
        std::vector<std::string> counts;
        for (int i = 0; i < 3; ++i) {
            kit::TouchInjector::tap(*cell->usefulButton());
            // value_or("") turns a label with no text into an empty string, so the comparison
            // never reads an empty optional.
            counts.push_back(cell->countUsefullLabel()->text().value_or(""));
        }
        EXPECT_EQ(actions->sent, c.want);
        EXPECT_EQ(counts, c.counts);
        // The cell writes the new count back into the shared model, so a refilled row shows it.
        EXPECT_EQ(model->count_useful, std::stoi(c.counts.back()));
        EXPECT_FALSE(IWDBService::sharedInstance().checkCmntUseful(9)) << "the row stores nothing";
    }
    // The reply button also reaches the delegate.
    kit::TouchInjector::tap(*cell->replyButton());
    EXPECT_EQ(actions->sent.back(), "reply");
}

class CommentListTest : public ShowsPeerTest {
protected:
    void SetUp() override {
        ShowsPeerTest::SetUp();
        // Registers the app's scenes before any screen is built, then seeds scenic area 7 with
        // show 101 for the peer to serve.
        IWRegisterAppScenes();
        peer.seed({{"scenic_areas", {{{"scenic_id", 7}, {"scenic_name", "西湖"}}}},
                   {"shows", {show(101, 7)}}});
        window = std::make_shared<kit::Window>();
        nav = std::make_shared<IWBaseNavigationViewController>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Lets the window presentation finish before a test opens its screen.
        runUntilIdle();
    }
    void TearDown() override {
        // Releases the screen first and the peer fixture last, so no screen work outlives the
        // peer.
        screen.reset();
        window.reset();
        nav.reset();
        ShowsPeerTest::TearDown();
    }

    // count comments by bob on the link, newest last; each minute apart.
    void seedComments(int count, json extra = json::array()) {
        json comments = json::array();
        for (int i = 1; i <= count; ++i) {
            char when[32];
            // The hour is 8 + i / 60 and the minute is i % 60: i = 23 gives minute 23 of hour 8,
            // and i = 60 gives hour 9, minute 0, so the times rise one minute per id.
            std::snprintf(when, sizeof when, "2026-06-10 %02d:%02d:00", 8 + i / 60, i % 60);
            comments.push_back({{"cmnt_id", i},
                                {"cmnt_link_id", kLink},
                                {"uid", "u-bob"},
                                {"comment", "评论" + std::to_string(i)},
                                {"create_time", when}});
        }
        for (const auto& e : extra)
            comments.push_back(e);
        peer.seed({{"comments", comments}});
    }

    // Builds a new controller each time, so calling it again reloads everything; the stack is
    // replaced without animation.
    void open() {
        screen = std::make_shared<IWCommentListViewController>();
        screen->setCmntLinkId(kLink);
        nav->setViewControllers({screen}, false);
        settle();
    }
    void settle() {
        // A load is treated as applied once neither the header nor the footer is refreshing.
        waitFor([&] { return !header().isRefreshing() && !footer().isRefreshing(); });
    }
    kit::TableView& table() { return *screen->tableView(); }
    kit::RefreshHeader& header() { return *kit::RefreshHeader::of(table()); }
    kit::AutoRefreshFooter& footer() { return *kit::AutoRefreshFooter::of(table()); }
    void loadMore() {
        footer().beginRefreshing();  // as when the list is scrolled to its end
        settle();
    }
    std::shared_ptr<IWCommentListTableViewCell> cellAt(size_t row) {
        // Scrolls first so the row is on screen and has a live cell to return.
        table().scrollToRow({0, row}, kit::TableViewScrollPosition::top, false);
        return std::dynamic_pointer_cast<IWCommentListTableViewCell>(table().cellForRow({0, row}));
    }
    // Lists the page field of every request to the list path in order, failed ones included.
    std::vector<std::string> pagesAsked() {
        std::vector<std::string> pages;
        for (const auto& f : fieldsTo(kCommentsPath))
            pages.push_back(f.at("page"));
        return pages;
    }
    // Looks the id up in the engine's list, since rows follow that order rather than id order. A
    // missing id records a failure and returns 0 so the test can go on.
    size_t rowOf(int64_t cmntId) {
        const auto& list = screen->engine()->cmntList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->cmnt_id == cmntId) return i;
        ADD_FAILURE() << "no comment " << cmntId;
        return 0;
    }
    void send(const std::string& text) {
        // Counted before the tap, so the wait below needs a new list request, not an earlier one.
        const size_t loads = peer.requestsTo(kCommentsPath).size();
        screen->cmntTextView()->setText(text);
        kit::TouchInjector::tap(*screen->sendButton());
        // The answer starts a refresh of the list; wait for it to be applied.
        waitFor([&] {
            return peer.requestsTo(kCommentsPath).size() > loads && !header().isRefreshing();
        });
    }

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<IWBaseNavigationViewController> nav;
    std::shared_ptr<IWCommentListViewController> screen;
};

// 23 comments in pages of 10 load as 10, 20 and 23 rows; the short third page sets noMoreData. A
// header refresh starts again from page 0 and clears it. A failed page 1 keeps 10 rows, and the
// retry asks for page 1 again, hence 0, 1, 2, 0, 1, 1.
TEST_F(CommentListTest, PagesTenAtATimeAndRefreshStartsOver) {
    seedComments(23);
    open();
    EXPECT_EQ(table().numberOfRows(0), 10u);
    EXPECT_NE(footer().state(), kit::RefreshState::noMoreData) << "a full page may have more";
    EXPECT_EQ(lastFields(kCommentsPath),
              (std::map<std::string, std::string>{
                  {"cmnt_link_id", "1010"}, {"page", "0"}, {"page_size", "10"}}));
    loadMore();
    EXPECT_EQ(table().numberOfRows(0), 20u);
    loadMore();
    EXPECT_EQ(table().numberOfRows(0), 23u);
    EXPECT_EQ(footer().state(), kit::RefreshState::noMoreData);
    // Three pages have been loaded, so the engine's page count is 3.
    EXPECT_EQ(screen->engine()->page(), 3);

    header().beginRefreshing();
    settle();
    EXPECT_EQ(table().numberOfRows(0), 10u);
    EXPECT_NE(footer().state(), kit::RefreshState::noMoreData);

    // Makes the next request to the list path fail.
    failNext(kCommentsPath);
    loadMore();
    EXPECT_EQ(table().numberOfRows(0), 10u) << "a failed load keeps the list";
    loadMore();
    EXPECT_EQ(table().numberOfRows(0), 20u);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "2", "0", "1", "1"}));
}

// Seven rows fall short of the page size of 10, so the first page alone ends the list.
TEST_F(CommentListTest, AShortFirstPageEndsTheList) {
    seedComments(7);
    open();
    EXPECT_EQ(table().numberOfRows(0), 7u);
    EXPECT_EQ(footer().state(), kit::RefreshState::noMoreData);
}

// Comment 51 has parent 2, so its row quotes the parent's author and text, "评论2".
TEST_F(CommentListTest, RowsShowRepliesAndExpandLongTexts) {
    const std::string longText = repeated("好", 130);  // six lines in the row's width
    seedComments(2, json::array({
                        {{"cmnt_id", 50},
                         {"cmnt_link_id", kLink},
                         {"uid", "u-alice"},
                         {"comment", longText},
                         {"create_time", "2026-06-11 08:00:00"}},
                        {{"cmnt_id", 51},
                         {"cmnt_link_id", kLink},
                         {"uid", "u-alice"},
                         {"comment", "同意"},
                         {"parent_cmnt_id", 2},
                         {"create_time", "2026-06-12 08:00:00"}},
                    }));
    open();

    auto reply = cellAt(rowOf(51));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->reuseIdentifier(), "idIWCommentListTableViewCellWithReply");
    EXPECT_EQ(reply->replyLabel()->text(), "//鲍勃：评论2");
    EXPECT_EQ(reply->replyNicknameButton()->titleForState(kit::ControlState::normal), "//鲍勃：");
    EXPECT_TRUE(reply->cmntShowAllButton()->isHidden());
    // A reply row keeps 10-point gaps above and below the quote.
    EXPECT_DOUBLE_EQ(reply->replyLabel()->frame().minY() - reply->cmntLabel()->frame().maxY(), 10);
    EXPECT_DOUBLE_EQ(reply->lineView()->frame().minY() - reply->replyLabel()->frame().maxY(), 10);

    auto plain = cellAt(rowOf(1));
    EXPECT_EQ(plain->reuseIdentifier(), "idIWCommentListTableViewCell");
    EXPECT_FALSE(plain->replyLabel());
    EXPECT_EQ(plain->cmntNicknameLabel()->text(), "鲍勃");

    auto longCell = cellAt(rowOf(50));
    const auto font = longCell->cmntLabel()->font();
    const double textWidth = longCell->cmntLabel()->frame().size.width;
    // A long text is cut to four lines, with its show-all button visible and a 30-point gap under
    // it.
    EXPECT_EQ(longCell->cmntLabel()->numberOfLines(), 4);
    EXPECT_FALSE(longCell->cmntShowAllButton()->isHidden());
    EXPECT_DOUBLE_EQ(longCell->cmntLabel()->frame().size.height,
                     kit::TextMetrics::size(longText, font, textWidth, 4).height);
    EXPECT_DOUBLE_EQ(longCell->lineView()->frame().minY() - longCell->cmntLabel()->frame().maxY(),
                     30);
    const double collapsedRow = longCell->frame().size.height;

    // The tap sets showAllCmnt on the model, and the cell is fetched again after the table redraws
    // the row.
    kit::TouchInjector::tap(*longCell->cmntShowAllButton());
    longCell = cellAt(rowOf(50));
    EXPECT_TRUE(screen->engine()->cmntList()[rowOf(50)]->showAllCmnt);
    EXPECT_EQ(longCell->cmntLabel()->numberOfLines(), 0);
    EXPECT_TRUE(longCell->cmntShowAllButton()->isHidden());
    const double fullHeight = kit::TextMetrics::size(longText, font, textWidth, 0).height;
    // The full text must be taller than five lines, so it really exceeds the four-line cap and the
    // comparison means something.
    EXPECT_GT(fullHeight, 5 * font.lineHeight());
    EXPECT_DOUBLE_EQ(longCell->cmntLabel()->frame().size.height, fullHeight);
    EXPECT_GT(longCell->frame().size.height, collapsedRow);

    // A cell that is no longer the table's own is ignored.
    auto stray = IWCommentListTableViewCell::make(IWCommentListTableViewCell::kIdentifier);
    auto button = stray->cmntShowAllButton();
    screen->showAllCmntBtnClick(*stray, *button);
    screen->replyBtnClick(*stray, *button);
    EXPECT_EQ(screen->cmntTextView()->tag(), 0);
}

// Tapping reply puts the comment id in the input's tag and names the author in the placeholder.
// After a successful send the text is cleared and the keyboard dismissed, and the empty input
// resets the tag.
TEST_F(CommentListTest, RepliesCarryTheirTargetUntilTheKeyboardGoesEmpty) {
    seedComments(3);
    signInAlice();
    open();
    auto cell = cellAt(rowOf(2));
    kit::TouchInjector::tap(*cell->replyButton());
    auto input = screen->cmntTextView();
    EXPECT_EQ(input->tag(), 2);
    EXPECT_EQ(IW::placeholder(*input), "回复鲍勃：");
    EXPECT_TRUE(input->isFirstResponder());

    send("说得对");
    EXPECT_EQ(lastFields(kCommentPath),
              (std::map<std::string, std::string>{
                  {"cmnt_link_id", "1010"}, {"comment", "说得对"}, {"parent_cmnt_id", "2"}}));
    EXPECT_EQ(input->text(), "");
    EXPECT_FALSE(input->isFirstResponder());
    EXPECT_EQ(input->tag(), 0) << "the keyboard went with the input empty";
    EXPECT_EQ(IW::placeholder(*input), "说点什么");
    ASSERT_EQ(table().numberOfRows(0), 4u);
    // The new comment is the newest, so it comes first, as a reply row quoting its parent.
    auto mine = cellAt(0);
    EXPECT_EQ(mine->cmntLabel()->text(), "说得对");
    EXPECT_EQ(mine->reuseIdentifier(), "idIWCommentListTableViewCellWithReply");
    EXPECT_EQ(mine->replyLabel()->text(), "//鲍勃：评论2");

    send("顶");
    // With the target cleared, the next send has no parent_cmnt_id field.
    EXPECT_EQ(lastFields(kCommentPath).count("parent_cmnt_id"), 0u);
    EXPECT_EQ(table().numberOfRows(0), 5u);

    // Tapping reply and dismissing the keyboard with text typed keeps the target.
    kit::TouchInjector::tap(*cellAt(rowOf(3))->replyButton());
    input->setText("还没写完");
    input->resignFirstResponder();
    // Dismissing with text still typed keeps the target.
    EXPECT_EQ(input->tag(), 3);
}

// A send the server refuses keeps what was typed, and its reply target, and says it failed; the
// list is refreshed all the same.
TEST_F(CommentListTest, AFailedSendKeepsTheTextAndSaysSo) {
    seedComments(3);
    signInAlice();
    open();
    kit::TouchInjector::tap(*cellAt(rowOf(2))->replyButton());
    auto input = screen->cmntTextView();
    failNext(kCommentPath);
    send("写了半天的评论");
    ASSERT_EQ(peer.requestsTo(kCommentPath).size(), 1u);
    EXPECT_EQ(input->text(), "写了半天的评论");
    EXPECT_EQ(input->tag(), 2) << "the reply target went with a failed send";
    // Exactly one HUD shows the failure text, and it is gone once 2 seconds of test time pass.
    auto huds = kit::ProgressHUD::hudsIn(*screen->view());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0]->labelText(), "评论失败，请重试！");
    EXPECT_EQ(table().numberOfRows(0), 3u);
    advance(2s);
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*screen->view()).empty());

    // Sending again goes through, still as the reply, and empties the input.
    const size_t loads = peer.requestsTo(kCommentsPath).size();
    kit::TouchInjector::tap(*screen->sendButton());
    waitFor(
        [&] { return peer.requestsTo(kCommentsPath).size() > loads && !header().isRefreshing(); });
    EXPECT_EQ(lastFields(kCommentPath).at("parent_cmnt_id"), "2");
    EXPECT_EQ(lastFields(kCommentPath).at("comment"), "写了半天的评论");
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(table().numberOfRows(0), 4u);
}

// Text of only spaces, a newline and a tab counts as empty: a HUD asks for text and no request is
// made.
TEST_F(CommentListTest, AnEmptyCommentIsNotSent) {
    seedComments(1);
    signInAlice();
    open();
    screen->cmntTextView()->setText(" \n\t ");
    kit::TouchInjector::tap(*screen->sendButton());
    runUntilIdle();
    auto huds = kit::ProgressHUD::hudsIn(*screen->view());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0]->labelText(), "说点什么吧！");
    EXPECT_TRUE(peer.requestsTo(kCommentPath).empty());
    advance(2s);
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*screen->view()).empty());
}

// The engine alone writes comments and keeps the useful marks.
TEST_F(CommentListTest, TheEngineWritesCommentsAndRepliesAndKeepsUsefulMarks) {
    signInAlice();
    // Built directly for the link, with no screen around it.
    auto engine = IWCommentListEngine::initWithCmntLinkId(kLink);
    struct Send {
        const char* name;
        const char* text;
        int64_t parent;
        bool fail;
        std::map<std::string, std::string> want;
    };
    seedComments(1);
    const Send sends[] = {
        {"a comment", "好看", 0, false, {{"cmnt_link_id", "1010"}, {"comment", "好看"}}},
        {"a reply",
         "同意",
         1,
         false,
         {{"cmnt_link_id", "1010"}, {"comment", "同意"}, {"parent_cmnt_id", "1"}}},
        {"refused", "再来", 0, true, {{"cmnt_link_id", "1010"}, {"comment", "再来"}}},
    };
    for (const auto& c : sends) {
        SCOPED_TRACE(c.name);
        if (c.fail) failNext(kCommentPath);
        std::optional<bool> sent;
        engine->cmnt(c.text, c.parent, [&](kit::Result<void> result) { sent = result.ok(); });
        waitFor([&] { return sent.has_value(); });
        EXPECT_EQ(sent, !c.fail);
        // A parent of 0 sends no parent_cmnt_id field at all.
        EXPECT_EQ(lastFields(kCommentPath), c.want);
    }

    struct Mark {
        const char* name;
        bool useful, sendVote;
        bool recorded;
        size_t votes;  // sent so far
    };
    // votes is the running total. Unmarking drops the local record and sends nothing; marking
    // again without sendVote records it again without a second request.
    const Mark marks[] = {
        {"marked, with the row's first vote", true, true, true, 1},
        {"unmarked: no endpoint withdraws a vote", false, false, false, 1},
        {"marked again in the same filling", true, false, true, 1},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.name);
        engine->markCmntUseful(1, m.useful, m.sendVote);
        EXPECT_EQ(engine->isCmntUseful(1), m.recorded);
        EXPECT_EQ(IWDBService::sharedInstance().checkCmntUseful(1), m.recorded);
        // Waits until at least the expected count has arrived, then checks for equality.
        waitFor([&] { return peer.requestsTo(kUsefulPath).size() >= m.votes; });
        EXPECT_EQ(peer.requestsTo(kUsefulPath).size(), m.votes);
    }
    // Comment 2 was never marked.
    EXPECT_FALSE(engine->isCmntUseful(2));
}

// Through the screen, the local record follows each toggle, only one vote is sent and the peer's
// count ends at 5.
TEST_F(CommentListTest, UsefulVotesAreKeptLocallyAndSentOnce) {
    seedComments(2, json::array({{{"cmnt_id", 9},
                                  {"cmnt_link_id", kLink},
                                  {"uid", "u-bob"},
                                  {"comment", "有用"},
                                  {"count_useful", 4},
                                  {"create_time", "2026-06-11 08:00:00"}}}));
    signInAlice();
    open();
    auto cell = cellAt(rowOf(9));
    EXPECT_FALSE(cell->usefulButton()->isSelected());
    EXPECT_EQ(cell->countUsefullLabel()->text(), "4");
    struct Step {
        bool selected;
        const char* count;
        bool recorded;
    };
    const Step steps[] = {{true, "5", true}, {false, "4", false}, {true, "5", true}};
    for (const auto& step : steps) {
        kit::TouchInjector::tap(*cell->usefulButton());
        EXPECT_EQ(cell->usefulButton()->isSelected(), step.selected);
        EXPECT_EQ(cell->countUsefullLabel()->text(), step.count);
        EXPECT_EQ(IWDBService::sharedInstance().checkCmntUseful(9), step.recorded);
    }
    waitFor([&] { return peer.requestsTo(kUsefulPath).size() >= 1; });
    EXPECT_EQ(peer.requestsTo(kUsefulPath).size(), 1u) << "one vote per filling of the row";
    EXPECT_EQ(lastFields(kUsefulPath).at("cmnt_id"), "9");
    EXPECT_EQ(peer.shows().commentById(9)->value("count_useful", 0), 5);

    // Opened again, the mark is still there, from the local database.
    open();
    cell = cellAt(rowOf(9));
    EXPECT_TRUE(cell->usefulButton()->isSelected());
    EXPECT_EQ(cell->countUsefullLabel()->text(), "5");
    // Comment 1 was never marked, so its row starts unselected.
    EXPECT_FALSE(cellAt(rowOf(1))->usefulButton()->isSelected());
}

}  // namespace
}  // namespace jvtest
