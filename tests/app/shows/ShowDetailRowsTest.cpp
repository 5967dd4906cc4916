/*
 * Tests pieces of the show detail screen outside the feed. ShowDetailRowsTest pushes a bare detail
 * screen for show 101 against a scripted peer and checks how the comment, scenic and recommended
 * answers become table sections, rows, headers and footers. The remaining tests build single views
 * directly: controls forwarding actions to a sink, the list's scroll handler rewriting content
 * insets, and the progress bar clamping and animating. answer must run before open, because open
 * pushes the screen that issues the list requests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "app/IWBaseNavigationViewController.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Window.h"
#include "root/IWAppScenes.h"
#include "shows/IWJorvShowDetailInfoView.h"
#include "shows/IWJorvShowDetailList.h"
#include "shows/IWJorvShowDetailPanels.h"
#include "shows/IWJorvShowDetailPlayerArea.h"
#include "shows/IWJorvShowDetailProgressView.h"
#include "shows/IWJorvShowDetailRecommendTableViewCell.h"
#include "shows/IWJorvShowDetailViewController.h"
#include "tests/app/shows/ShowPaths.h"
#include "tests/app/shows/ShowsPeerFixture.h"

namespace jvtest {
namespace {

using nlohmann::json;

// Each test gets a new window whose root is a navigation controller, and a peer seeded with one
// scenic area and show 101.
class ShowDetailRowsTest : public ShowsPeerTest {
protected:
    void SetUp() override {
        ShowsPeerTest::SetUp();
        IWRegisterAppScenes();
        // show(101, 7) is given the same 7 as the seeded area's scenic_id.
        peer.seed({{"scenic_areas", {{{"scenic_id", 7}, {"scenic_name", "西湖"}}}},
                   {"shows", {show(101, 7)}}});
        window = std::make_shared<kit::Window>();
        nav = std::make_shared<IWBaseNavigationViewController>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Both are released before the base teardown, so their hold on the screen ends while the
        // peer fixture is still up.
        window.reset();
        nav.reset();
        ShowsPeerTest::TearDown();
    }
    // The answers of the three lists, as a test writes them.
    void answer(size_t comments, size_t scenicRows, size_t recommendedRows) {
        // Builds the three list bodies. Comment ids start at 1, scenic show ids at 200 and
        // recommended ids at 300, with intros s0, s1… and r0, r1…. For example, answer(0, 3, 5)
        // gives scenic shows 200–202 and recommended shows 300–304.
        json cmnts = json::array(), scenic = json::array(), recommended = json::array();
        for (size_t i = 0; i < comments; ++i)
            cmnts.push_back(
                {{"cmnt_id", i + 1}, {"nick_name", "n"}, {"comment", "c" + std::to_string(i)}});
        for (size_t i = 0; i < scenicRows; ++i)
            scenic.push_back({{"show_id", 200 + i},
                              {"show_intro", "s" + std::to_string(i)},
                              {"video_cover_290x190", "cover/s" + std::to_string(i) + ".jpg"}});
        for (size_t i = 0; i < recommendedRows; ++i)
            recommended.push_back(
                {{"show_id", 300 + i},
                 {"show_intro", "r" + std::to_string(i)},
                 {"video_cover_640x380", "cover/r" + std::to_string(i) + ".jpg"}});
        auto script = [&](const char* path, json fields) {
            jvpeer::PeerScript s;
            s.fields = std::move(fields);
            peer.script(path, s);
        };
        // count_comments is sent equal to the number of comments listed.
        script(kCommentsPath, {{"list", cmnts}, {"count_comments", comments}});
        script(kScenicListPath, {{"list", scenic}});
        script(kRecommendPath, {{"list", recommended}});
    }
    // Pushes the screen without animation as the only controller. It waits for comments, related
    // shows and the uploader, but not for the scenic list, so callers still wait for the related
    // rows themselves.
    std::shared_ptr<IWJorvShowDetailViewController> open() {
        auto screen = std::make_shared<IWJorvShowDetailViewController>();
        screen->setShowId(101);
        nav->setViewControllers({screen}, false);
        waitFor([&] {
            auto e = screen->engine();
            return e && e->cmntList() && e->recommendList() && e->userInfo();
        });
        return screen;
    }

    static kit::TableView& listOf(IWJorvShowDetailViewController& screen) {
        auto table = kit::findView<kit::TableView>(*screen.view(), "list");
        EXPECT_TRUE(table) << "the screen has its list";
        return *table;
    }

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<IWBaseNavigationViewController> nav;
};

// Comments take section 0 when there are any. Related shows go two to a row: eight scenic shows
// give four rows, seven give three with the unpaired one dropped, and none give a single empty
// section.
TEST_F(ShowDetailRowsTest, SectionsRowsHeadersAndFooters) {
    struct Case {
        const char* name;
        size_t comments, scenic, recommended;
        size_t sections;
        std::vector<size_t> rows;
    };
    const Case cases[] = {
        {"no comments", 0, 8, 0, 1, {4}},
        {"three comments and eight shows", 3, 8, 0, 2, {3, 4}},
        {"seven shows: the seventh is left out", 2, 7, 0, 2, {2, 3}},
        {"nothing at all", 0, 0, 0, 1, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.comments, c.scenic, c.recommended);
        auto screen = open();
        auto& table = listOf(*screen);
        auto source = std::dynamic_pointer_cast<IWJorvShowDetailList>(table.dataSource());
        ASSERT_TRUE(source) << "the screen's list serves its table";
        // The top-up, when one is asked for, answers after the area's rows are in.
        runUntil([&] {
            // The result of this wait is not asserted; the ASSERT_EQ and EXPECT_EQ below report
            // any mismatch.
            return table.numberOfSections() == c.sections &&
                   table.numberOfRows(c.sections - 1) == c.rows.back();
        });
        ASSERT_EQ(table.numberOfSections(), c.sections);
        for (size_t s = 0; s < c.sections; ++s) {
            EXPECT_EQ(table.numberOfRows(s), c.rows[s]);
            // Every section, comments or related, gets a 25-point header and a 44-point footer.
            EXPECT_EQ(source->heightForHeader(table, s), 25);
            EXPECT_EQ(source->heightForFooter(table, s), 44);
            // Section 0 is the comments section only when the case has comments. Otherwise, as in
            // "no comments", section 0 is already the related one.
            const bool commentSection = s == 0 && c.comments > 0;
            auto header = source->viewForHeader(table, s);
            ASSERT_TRUE(header);
            EXPECT_EQ(header->accessibilityIdentifier(),
                      commentSection ? "commentsHeader" : "relatedHeader");
            auto footer = source->viewForFooter(table, s);
            if (commentSection) {
                ASSERT_TRUE(footer);
                EXPECT_EQ(footer->accessibilityIdentifier(), "commentsFooter");
                EXPECT_TRUE(kit::findView<kit::Button>(*footer, "moreComments"));
            } else {
                // The related section still gets a footer view, but it has no subviews and the
                // default color, so its 44 points stay blank.
                ASSERT_TRUE(footer);
                EXPECT_TRUE(footer->subviews().empty());
                EXPECT_EQ(footer->backgroundColor(), kit::Color());
            }
        }
    }
}

// Three scenic and five recommended shows make eight, so four rows. Paired in order, row 0 holds
// 200 and 201 and row 1 holds 202 with 300, which is what the checks on row 1 expect.
TEST_F(ShowDetailRowsTest, ARowOfBothKindsTakesEachKindsCover) {
    answer(0, 3, 5);  // the third row pairs the last scenic show with the first recommended
    auto screen = open();
    auto& table = listOf(*screen);
    runUntil([&] { return table.numberOfRows(0) == 4; });
    ASSERT_EQ(table.numberOfRows(0), 4u);
    table.scrollToRow({0, 1}, kit::TableViewScrollPosition::top, false);
    auto cell =
        std::dynamic_pointer_cast<IWJorvShowDetailRecommendTableViewCell>(table.cellForRow({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->intr0Label()->text(), "s2");
    // Each button's tag carries its show's id: 202 for the scenic half and 300 for the recommended
    // half.
    EXPECT_EQ(cell->recommend0Button()->tag(), 202);
    EXPECT_EQ(cell->intr1Label()->text(), "r0");
    EXPECT_EQ(cell->recommend1Button()->tag(), 300);
    // Each half fetches its cover from its own field. Scenic shows use video_cover_290x190 and
    // recommended shows use video_cover_640x380, both served under media/public/.
    waitFor([&] {
        bool scenic = false, recommended = false;
        for (const auto& r : peer.requests()) {
            scenic = scenic || r.path == "media/public/cover/s2.jpg";
            recommended = recommended || r.path == "media/public/cover/r0.jpg";
        }
        return scenic && recommended;
    });
}

// A plain app harness without the peer; the parts are built alone, never inside a detail screen.
class ShowDetailParts : public kit::testing::AppTest {};

// Each part of the screen sends its controls' actions, with the control, and decides nothing.
TEST_F(ShowDetailParts, EachControlSendsItsActionWithItself) {
    using Action = IWJorvShowDetailAction;
    std::vector<std::pair<Action, kit::View*>> sent;
    // Records each action with the sending view's address, so the test can prove the sender is the
    // control itself.
    IWJorvShowDetailActionSink sink = [&](Action a, kit::View& sender) {
        sent.emplace_back(a, &sender);
    };
    const double width = 375;
    struct Case {
        std::shared_ptr<kit::View> part;
        const char* identifier;
        Action want;
    };
    auto info = IWJorvShowDetailInfoView::create(width, sink);
    auto area = IWJorvShowDetailPlayerArea::create(width, sink);
    // Each control is looked up by identifier inside the part that owns it. Play and fullscreen
    // are in the player area, the counters in the info view, send in the input bar, follow in the
    // uploader card and report in the more menu.
    const Case cases[] = {
        {area, "play", Action::play},
        {area, "fullscreen", Action::fullscreen},
        {info, "uploader", Action::uploader},
        {info, "like", Action::like},
        {info, "comments", Action::comments},
        {info, "collect", Action::collect},
        {info, "share", Action::share},
        {info, "footprint", Action::footprint},
        {IWJorvShowDetailInputBar::create(width, sink), "send", Action::send},
        {IWJorvShowDetailUploaderCard::create(width, 0, sink), "follow", Action::follow},
        {IWJorvShowDetailMoreMenu::create(width, 0, sink), "report", Action::report},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto control = kit::findView<kit::Control>(*c.part, c.identifier);
        ASSERT_TRUE(control);
        sent.clear();
        control->sendActions(kit::ControlEvent::touchUpInside);
        // One touch-up-inside must produce exactly one action.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, c.want);
        EXPECT_EQ(sent[0].second, control.get());
    }

    // The counters and actions bar: equal slots across the width, inside its insets.
    auto like = kit::findView(*info, "like");
    auto footprint = kit::findView(*info, "footprint");
    ASSERT_TRUE(like && footprint);
    // Five equal slots fill the width minus 12-point insets on both sides: (375 − 24) / 5 = 70.2.
    // So like starts at 12 and footprint ends at 363.
    const double slot = (width - 24) / 5;
    EXPECT_DOUBLE_EQ(like->frame().minX(), 12);
    EXPECT_DOUBLE_EQ(like->frame().size.width, slot);
    EXPECT_DOUBLE_EQ(footprint->frame().maxX(), width - 12);
}

// The table is 400 high over 1000 of content, so offsets from 0 to 600 are in range. Up to 25, the
// top inset cancels the offset, and it holds at −25 from there through 556 while the bottom stays
// at −44. At 580 and 600 the top equals minus the offset and the bottom is −556. Offsets of −5 and
// 610 leave the inset alone.
TEST(ShowDetailInsets, HeadersAndFootersScrollWithTheContent) {
    auto list = std::make_shared<IWJorvShowDetailList>();
    kit::TableView table({0, 0, 320, 400});
    table.setContentSize({320, 1000});  // H - h = 600
    struct Case {
        double y;
        std::optional<kit::EdgeInsets> want;  // nullopt: unchanged
    };
    const Case cases[] = {
        {0, kit::EdgeInsets{0, 0, -44, 0}},
        {10, kit::EdgeInsets{-10, 0, -44, 0}},
        {25, kit::EdgeInsets{-25, 0, -44, 0}},
        {300, kit::EdgeInsets{-25, 0, -44, 0}},
        {556, kit::EdgeInsets{-25, 0, -44, 0}},
        {580, kit::EdgeInsets{-580, 0, -556, 0}},
        {600, kit::EdgeInsets{-600, 0, -556, 0}},
        {-5, std::nullopt},
        {610, std::nullopt},
    };
    // Every case starts from this marker, so an inset the handler left untouched can be told apart
    // from one it set.
    const kit::EdgeInsets marker{1, 2, 3, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        table.setContentInset(marker);
        table.setContentOffset({0, c.y});
        list->didScroll(table);
        EXPECT_EQ(table.contentInset(), c.want.value_or(marker));
    }
}

// The fill starts zero-wide on a 300-point track. Each set value is clamped to 0..1, with NaN
// taken as 0, and the fill's width is progress times 300: 0.5 gives 150, and 1.5 gives 1, so 300.
TEST(ShowDetailProgressView, TheBarGlidesToTheFractionOfTheWidth) {
    auto bar = IWJorvShowDetailProgressView::create({0, 0, 300, 3});
    EXPECT_EQ(bar->progressView()->frame(), (kit::Rect{0, 0, 0, 3}));
    EXPECT_EQ(bar->progressView()->backgroundColor(), kit::Color(0.8, 160.0 / 255.0, 0, 1));
    struct Case {
        double set;
        double progress;
        double width;
        bool animates;
    };
    const Case cases[] = {
        {0.5, 0.5, 150, true}, {0.5, 0.5, 150, false},  // the same value again does nothing
        {1.5, 1, 300, true},   {std::numeric_limits<double>::quiet_NaN(), 0, 0, true},
        {-2, 0, 0, false},  // held to 0, which it already is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        bar->setProgress(c.set);
        EXPECT_EQ(bar->progress(), c.progress);
        EXPECT_DOUBLE_EQ(bar->progressView()->frame().size.width, c.width);
        // Cases that leave the value unchanged are skipped. For the rest, some animation on the
        // fill's layer must be linear and last exactly one second.
        if (!c.animates) continue;
        bool linearSecond = false;
        for (const auto& key : bar->progressView()->layer().animationKeys()) {
            const auto* a = bar->progressView()->layer().animationForKey(key);
            linearSecond = linearSecond ||
                           (a && a->duration == 1.0 && a->curve == kit::AnimationCurve::linear);
        }
        EXPECT_TRUE(linearSecond) << "the bar moves linearly over one second";
    }
}

}  // namespace
}  // namespace jvtest
