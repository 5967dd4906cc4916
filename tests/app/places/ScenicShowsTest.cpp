/*
 * Exercises the scenic shows screen and its engine against the loopback peer. The fixture opens
 * the West Lake screen from the feed's scenic button. The tests check the tabs learnt from the
 * server, paging and refreshing a tab, and that a tab loads only on its first visit. They also
 * cover opening a show from a card, and how the engine treats dropped and failed answers.
 * Standalone tests cover the card height formula and the type titles. Tab index k pairs with show
 * type k + 1, so tab 0 reads the type 1 list.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ScenicFixture.h"
#include "kit/net/NetworkActivityIndicator.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TextMetrics.h"
#include "kit/ui/TouchInjector.h"
#include "places/IWScenicShowsEngine.h"
#include "places/IWScenicShowsTableViewCell.h"
#include "places/IWScenicShowsViewController.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWJorvShowDetailViewController.h"

using namespace std::chrono_literals;

namespace jvtest {
namespace {

// The helpers read the screen through its public state. idle checks one tab's scroll view, list
// counts the engine's list for a type, and asked reads the list requests the peer recorded, in
// arrival order.
class ScenicShowsTest : public ScenicTest {
protected:
    // Taps the scenic button of the first feed row of the West Lake and waits for the screen's
    // first tab to hold its first page.
    std::shared_ptr<IWScenicShowsViewController> openWestLake() {
        auto f = feed();
        size_t row = 0;
        // Finds the first feed row of the West Lake; if there is none, row ends equal to the count
        // and the EXPECT below reports it.
        while (row < f->dataAry().size() && f->dataAry()[row].scenic_id != kWestLake)
            ++row;
        EXPECT_LT(row, f->dataAry().size());
        f->tableView()->scrollToRow({0, row}, kit::TableViewScrollPosition::middle, false);
        auto cell =
            std::dynamic_pointer_cast<IWIndexTableViewCell>(f->tableView()->cellForRow({0, row}));
        EXPECT_TRUE(cell);
        if (!cell) return nullptr;
        kit::TouchInjector::tap(*cell->scenicButton());
        runUntilIdle();
        auto screen = std::dynamic_pointer_cast<IWScenicShowsViewController>(top());
        EXPECT_TRUE(screen) << "the scenic button did not open the scenic shows";
        if (!screen) return nullptr;
        // Tab 0 pairs with type 1: the wait ends once that tab's header and footer are at rest and
        // the type 1 list holds at least one show.
        EXPECT_TRUE(runUntil([&] { return idle(*screen, 0) && list(*screen, 1) > 0; }));
        advance(1s);  // the loading view fades away
        return screen;
    }
    static bool idle(const IWScenicShowsViewController& s, size_t tab) {
        if (tab >= s.waterStreams().size()) return false;
        auto scroll = s.waterStreams()[tab]->scrollView();
        return !kit::RefreshHeader::of(*scroll)->isRefreshing() &&
               !kit::AutoRefreshFooter::of(*scroll)->isRefreshing();
    }
    static size_t list(const IWScenicShowsViewController& s, int64_t type) {
        auto l = s.engine() ? s.engine()->getScenicAryByType(type) : nullptr;
        return l ? l->size() : 0;
    }
    std::string lastFieldOf(const std::string& field) const {
        auto values = asked(field);
        return values.empty() ? "" : values.back();
    }
    std::vector<std::string> asked(const std::string& field) const {
        std::vector<std::string> values;
        for (const auto& r : peer->requestsTo(kListPath)) {
            auto it = r.fields.find(field);
            // A request without the field is recorded as "-", so the vector keeps exactly one
            // entry per request.
            values.push_back(it == r.fields.end() ? "-" : it->second);
        }
        return values;
    }
};

TEST_F(ScenicShowsTest, TheFeedsScenicButtonOpensTheAreaWithTabsLearntFromTheServer) {
    launch(25);
    auto screen = openWestLake();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->scenicId(), kWestLake);
    EXPECT_EQ(screen->title(), std::optional<std::string>("西湖"));

    // The probe, then the first tab's first page.
    const auto probe = peer->requestsTo(kListPath).at(0).fields;
    // The probe asks for nothing: page 0 with size 0 and no comments, for type 1 of area 101. The
    // real first page follows, with 20 shows and 2 comments each.
    EXPECT_EQ(probe.at("page"), "0");
    EXPECT_EQ(probe.at("page_size"), "0");
    EXPECT_EQ(probe.at("comment_size"), "0");
    EXPECT_EQ(probe.at("type"), "1");
    EXPECT_EQ(probe.at("scenic_id"), "101");
    const auto first = peer->requestsTo(kListPath).at(1).fields;
    EXPECT_EQ(first.at("page_size"), "20");
    EXPECT_EQ(first.at("comment_size"), "2");

    // The area has travel notes and no photo wall: three tabs.
    const std::vector<std::string> titles = {"推荐", "最新", "游记"};
    ASSERT_EQ(screen->titleButtons().size(), titles.size());
    const kit::Font font = kit::Font::systemFont(13);
    // Buttons run left to right from x = 20, each as wide as its title at 13 points plus 10, with
    // 20 between them. For title widths w0, w1, w2 the content width is 20 + (w0 + 30) + (w1 + 30)
    // + (w2 + 30).
    double x = 20;
    for (size_t k = 0; k < titles.size(); ++k) {
        SCOPED_TRACE(titles[k]);
        const auto& button = screen->titleButtons()[k];
        EXPECT_EQ(button->currentTitle(), titles[k]);
        EXPECT_EQ(button->tag(), static_cast<int64_t>(k));
        const double width = kit::TextMetrics::width(titles[k], font) + 10;
        EXPECT_DOUBLE_EQ(button->frame().origin.x, x);
        EXPECT_DOUBLE_EQ(button->frame().size.width, width);
        x += width + 20;
        // Button tags count from 0 and stream tags from 1, the same numbers as the types the tabs
        // load.
        EXPECT_EQ(screen->waterStreams()[k]->tag(), static_cast<int64_t>(k + 1));
    }
    EXPECT_DOUBLE_EQ(screen->titleScrollView()->contentSize().width, x);
    EXPECT_FALSE(screen->cntScrollView()->isHidden());
    EXPECT_EQ(screen->loadingView(), nullptr);

    EXPECT_TRUE(screen->titleButtons()[0]->isSelected());
    EXPECT_DOUBLE_EQ(screen->scrollTipsView()->frame().size.width,
                     screen->titleButtons()[0]->frame().size.width);
    auto stream = screen->waterStreams()[0];
    EXPECT_EQ(stream->elementCount(), 20);
    EXPECT_FALSE(stream->visibleViewDictionary().empty());
    auto card = std::dynamic_pointer_cast<IWScenicShowsTableViewCell>(
        stream->visibleViewDictionary().begin()->second);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->titleLabel()->text());
    EXPECT_EQ(card->scenicNameLabel()->text(), std::optional<std::string>("西湖"));
}

TEST_F(ScenicShowsTest, ATabPagesToItsEndAndARefreshStartsItOver) {
    launch(25);  // 30 shows: a page of 20, then 10
    auto screen = openWestLake();
    ASSERT_TRUE(screen);
    auto stream = screen->waterStreams()[0];
    auto scroll = stream->scrollView();
    auto footer = kit::AutoRefreshFooter::of(*scroll);
    EXPECT_EQ(footer->state(), kit::RefreshState::idle);

    // Dragging to the bottom makes the footer ask for page 1. Its 10 shows are fewer than a page
    // of 20, so the footer ends in noMoreData.
    scroll->drag(scroll->maxContentOffset());
    ASSERT_TRUE(runUntil([&] { return list(*screen, 1) == 30 && idle(*screen, 0); }));
    runUntilIdle();
    EXPECT_EQ(stream->elementCount(), 30);
    EXPECT_EQ(footer->state(), kit::RefreshState::noMoreData);

    // After the end, a pull to refresh starts the list over and the footer with it.
    scroll->setContentOffset(scroll->minContentOffset());
    // A drag of twice the header's height past the top starts the refresh at once, which is
    // checked before the loop runs.
    scroll->drag({0, -2 * kit::RefreshHeader::height});
    ASSERT_TRUE(kit::RefreshHeader::of(*scroll)->isRefreshing());
    ASSERT_TRUE(runUntil([&] { return list(*screen, 1) == 20 && idle(*screen, 0); }));
    runUntilIdle();
    EXPECT_EQ(stream->elementCount(), 20);
    EXPECT_EQ(footer->state(), kit::RefreshState::idle);
    // The pages asked for, in order: the probe, the first page, the second page, and the refresh
    // asking for page 0 again.
    EXPECT_EQ(asked("page"), (std::vector<std::string>{"0", "0", "1", "0"}));
}

TEST_F(ScenicShowsTest, TabsLoadOnTheirFirstVisitOnlyAndASwipeChoosesTheTab) {
    launch();
    auto screen = openWestLake();
    ASSERT_TRUE(screen);
    const size_t before = peer->requestsTo(kListPath).size();

    kit::TouchInjector::tap(*screen->titleButtons()[2]);
    EXPECT_EQ(screen->scrollPage(), 2);
    ASSERT_TRUE(runUntil([&] { return idle(*screen, 2) && list(*screen, 3) > 0; }));
    advance(500ms);
    EXPECT_TRUE(screen->titleButtons()[2]->isSelected());
    EXPECT_FALSE(screen->titleButtons()[0]->isSelected());
    // The chosen tab in the app's blue, the others in grey.
    EXPECT_EQ(screen->titleButtons()[2]->currentTitleColor(), kit::Color::fromHex(0x0099E0));
    EXPECT_EQ(screen->titleButtons()[0]->currentTitleColor(), kit::Color::fromHex(0x646464));
    // Pages are 375 points wide, so page 2 starts at x = 2 * 375 = 750.
    EXPECT_DOUBLE_EQ(screen->cntScrollView()->contentOffset().x, 2 * 375.0);
    // The first visit to tab 2 costs exactly one request, and it is for type 3.
    EXPECT_EQ(peer->requestsTo(kListPath).size(), before + 1);
    EXPECT_EQ(asked("type").back(), "3");

    // Back to the first tab: its list is still there, nothing is asked.
    kit::TouchInjector::tap(*screen->titleButtons()[0]);
    advance(500ms);
    runUntilIdle();
    EXPECT_EQ(peer->requestsTo(kListPath).size(), before + 1);

    // A swipe that comes to rest on the second page chooses the second tab, which loads.
    screen->cntScrollView()->drag({375, 0}, {0.001, 0});
    EXPECT_EQ(screen->scrollPage(), 1);
    ASSERT_TRUE(runUntil([&] { return idle(*screen, 1) && list(*screen, 2) > 0; }));
    EXPECT_EQ(asked("type").back(), "2");

    // A tab that does not exist changes nothing.
    screen->selectPage(7);
    EXPECT_EQ(screen->scrollPage(), 1);
}

TEST_F(ScenicShowsTest, ATappedCardOpensItsShow) {
    launch();
    auto screen = openWestLake();
    ASSERT_TRUE(screen);
    auto stream = screen->waterStreams()[0];
    ASSERT_GE(stream->visibleViewDictionary().size(), 2u);
    // Takes the second visible entry. Its key is the element index, which picks the show out of
    // the type 1 list that the tab displays.
    auto [index, cell] = *std::next(stream->visibleViewDictionary().begin());
    const int64_t showId = screen->engine()->getScenicAryByType(1)->at(index).show_id.value();
    kit::TouchInjector::tap(*cell);
    advance(kit::ViewController::transitionDuration);
    auto detail = std::dynamic_pointer_cast<IWJorvShowDetailViewController>(top());
    ASSERT_TRUE(detail) << "the card did not open the show detail screen";
    EXPECT_EQ(detail->showId(), showId);
}

TEST_F(ScenicShowsTest, WhileARefreshHasEmptiedTheListCardsAreBlankAndTapsAreIgnored) {
    launch();
    auto screen = openWestLake();
    ASSERT_TRUE(screen);
    auto stream = screen->waterStreams()[0];
    // The refresh clears the type 1 list at once, before any answer comes in.
    screen->engine()->refreshScenicAryWithType(1);
    EXPECT_EQ(list(*screen, 1), 0u);
    // The waterfall still holds the old rectangles; scrolling asks for cells past the list.
    stream->scrollView()->setContentOffset({0, 1});
    ASSERT_FALSE(stream->visibleViewDictionary().empty());
    auto cell = stream->visibleViewDictionary().begin()->second;
    kit::TouchInjector::tap(*cell);
    runUntilIdle();
    // A tap on a cell whose index lies past the empty list opens nothing.
    EXPECT_EQ(top(), screen);
}

TEST_F(ScenicShowsTest, ARefreshDropsTheAnswerOfALoadStillOnItsWay) {
    launch(25);
    auto engine = std::make_shared<IWScenicShowsEngine>(kWestLake);
    int answers = 0;
    engine->refreshScenicAryWithType(1);
    engine->loadScenicAryWithType(1, [&](auto) { ++answers; });
    // The second refresh comes while the first load still waits for its answer, so that load's
    // callback must never run.
    engine->refreshScenicAryWithType(1);
    bool end = true;
    engine->loadScenicAryWithType(1, [&](kit::Result<IWScenicShowsEngine::ListPage> page) {
        ++answers;
        ASSERT_TRUE(page);
        end = page->end;
    });
    // Both answers in and handled: the first one left no trace.
    ASSERT_TRUE(runUntil([&] {
        // Zero network activity means the dropped request was answered too, not only the one that
        // counts.
        return answers > 0 && kit::NetworkActivityIndicator::shared().activityCount() == 0;
    }));
    runUntilIdle();
    // Only the second load reported: a page of 20 that is not the end, with page 1 next to ask
    // for.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(end);
    EXPECT_EQ(engine->getScenicAryByType(1)->size(), 20u);
    EXPECT_EQ(engine->pageDic().at(1), 1);
}

TEST_F(ScenicShowsTest, APageReportsTheWholeListAndItsEndAndAFailureChangesNothing) {
    launch(25);
    using Page = kit::Result<IWScenicShowsEngine::ListPage>;
    auto engine = std::make_shared<IWScenicShowsEngine>(kWestLake);
    auto load = [&] {
        std::optional<Page> page;
        engine->loadScenicAryWithType(2, [&](Page p) { page = std::move(p); });
        EXPECT_TRUE(runUntil([&] { return page.has_value(); }));
        runUntilIdle();
        // A missing answer becomes an error, so the assertions below fail instead of reading an
        // empty optional.
        return page ? std::move(*page) : Page(kit::Error{"test", 0, "no answer"});
    };
    engine->refreshScenicAryWithType(2);
    auto first = load();
    ASSERT_TRUE(first) << first.error().description;
    EXPECT_FALSE(first->end) << "a full page may have more after it";
    EXPECT_EQ(first->list, engine->getScenicAryByType(2)) << "the screen reads the very list";
    EXPECT_EQ(first->list->size(), 20u);

    jvpeer::PeerScript fail;
    fail.body = R"({"server_status":"503","server_error":"稍后再试"})";
    fail.times = 1;
    // One 503 answer carrying a server error text; after it the peer answers normally again.
    peer->script(kListPath, fail);
    auto failed = load();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, 503);
    EXPECT_EQ(failed.error().description, "稍后再试");
    EXPECT_EQ(engine->pageDic().at(2), 1) << "a failed page is asked for again";
    EXPECT_EQ(engine->getScenicAryByType(2)->size(), 20u);

    auto second = load();
    ASSERT_TRUE(second) << second.error().description;
    // The retry asks again for page 1, the page that failed; on success the next page becomes 2.
    EXPECT_EQ(lastFieldOf("page"), "1");
    EXPECT_EQ(engine->pageDic().at(2), 2);
    const size_t added = second->list->size() - 20;
    // The page is the end whenever it added anything other than a full 20. With 10 added, end is
    // true; with 20 added, it is false.
    EXPECT_EQ(second->end, added != 20u);
}

TEST(ScenicShowsCard, HeightFollowsTheCoverTheTextRowsAndTheComments) {
    IWRespJorvShowListDetail show;
    // A card without comments is its cover, 148 wide at a 290 by 190 ratio, plus 44 for the text
    // rows. That is 148 * 190 / 290 = 96.97, plus 44, giving 140.97.
    const double bare = 148 * 190.0 / 290.0 + 44;
    EXPECT_NEAR(IWScenicShowsTableViewCell::cardHeight(show, 148), 140.97, 0.01);
    EXPECT_DOUBLE_EQ(IWScenicShowsTableViewCell::cardHeight(show, 148), bare);
    IWRespJorvShowListCommentListDetail comment;
    comment.comment = "好";
    show.comment_list = std::vector{comment};
    // Each comment adds its text height plus 15, and a comment list adds 5 once. One short comment
    // of height 12 gives 12 + 15 + 5 = 32 more.
    EXPECT_DOUBLE_EQ(IWScenicShowsTableViewCell::cardHeight(show, 148), bare + 12 + 15 + 5);
    // A long comment is boxed at 25 points.
    comment.comment = std::string(300, 'x');
    show.comment_list = std::vector{comment, comment};
    // Each long comment counts 25 instead of its full text height: 2 * (25 + 15) + 5 = 85 more.
    EXPECT_DOUBLE_EQ(IWScenicShowsTableViewCell::cardHeight(show, 148), bare + 2 * (25 + 15) + 5);
}

TEST(ScenicShowsEngine, TypeTitles) {
    const std::pair<int64_t, const char*> titles[] = {{1, "推荐"},   {2, "最新"}, {3, "游记"},
                                                      {4, "留影墙"}, {5, "实景"}, {9, ""}};
    // Types 1 to 5 have titles; any other type, such as 9, gets an empty title.
    for (const auto& [type, title] : titles)
        EXPECT_EQ(IWScenicShowsEngine::getIWScenicGetTypeDescription(type), title);
}

}  // namespace
}  // namespace jvtest
