/*
 * Drives IWActionSheet inside a test app whose clock moves only through advance() and
 * runUntilIdle(), so every timing below is simulated. Each test builds a sheet from an optional
 * title, an optional delegate, an optional cancel title and a list of option titles. It then shows
 * the sheet in a fresh key window and checks frames, looks, animations and what gets reported. A
 * Recorder delegate keeps every (index, button) call, so a test can assert that exactly one report
 * arrives, and only after the closing slide has ended. Reported indexes seen here are the option's
 * position for option rows, -1 for the cancel row, -2 for the title row and -3 for a close with no
 * cancel row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/image/Image.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "ui/IWActionSheet.h"

using namespace std::chrono_literals;

namespace {

using kit::Rect;

// One delegate call. The button is kept as a raw pointer, so two reports compare equal only when
// the same button object was passed.
struct Report {
    int64_t index;
    kit::Button* button;
    bool operator==(const Report&) const = default;
};

// Delegate that appends each call to reports in arrival order and does nothing else with the
// sheet.
class Recorder : public IWActionSheetDelegate {
public:
    void actionSheet(IWActionSheet&, int64_t index, std::shared_ptr<kit::Button> button) override {
        reports.push_back({index, button.get()});
    }
    std::vector<Report> reports;
};

// Returns the first n of six fixed option titles; the tests here ask for at most six.
std::vector<std::string> options(size_t n) {
    const char* names[] = {"拍照", "相册选取", "男", "女", "无音乐", "轻快"};
    return {names, names + n};
}

// Compares field by field, so a failure names the coordinate that differs.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_DOUBLE_EQ(got.origin.x, want.origin.x);
    EXPECT_DOUBLE_EQ(got.origin.y, want.origin.y);
    EXPECT_DOUBLE_EQ(got.size.width, want.size.width);
    EXPECT_DOUBLE_EQ(got.size.height, want.size.height);
}

class IWActionSheetTest : public kit::testing::AppTest {
protected:
    // The rows look up the hook images by name. Registering small 2 x 2 images under those names
    // lets the tests check which image name a row shows.
    void SetUp() override {
        AppTest::SetUp();
        kit::Image::setNamedImageForTesting("cm_hook", std::make_shared<kit::Image>(2, 2));
        kit::Image::setNamedImageForTesting("cm_hook_placeholder",
                                            std::make_shared<kit::Image>(2, 2));
    }

    // Each case gets its own visible key window, so nothing left over from one case sits under the
    // next.
    std::shared_ptr<kit::Window> showWindow() {
        auto window = std::make_shared<kit::Window>();
        window->makeKeyAndVisible();
        return window;
    }
};

// Rows stack upward from the screen bottom. In the 375 x 667 cases the cancel row's top is 38
// above the bottom (629), and the options panel ends 3 above the cancel row (626), or 3 above the
// screen bottom when there is none (664). A title row sits 41 above whatever lies under it (507 -
// 41 = 466). Every row is inset 5 on each side, so widths are W - 10.
TEST_F(IWActionSheetTest, LaysOutRowsFromTheBottomOnEachScreen) {
    struct Case {
        const char* name;
        kit::Size screen;
        size_t n;
        bool cancel;
        bool title;
        std::optional<Rect> cancelRow;
        std::optional<Rect> panel;  // the options panel
        double corner;
        std::optional<Rect> titleRow;
    };
    // Three rows give a 119-tall panel, but six give only 159, so the panel height is capped. The
    // corner radius is 1 with a cancel row and 2 without, and 0 goes with cases that have no panel
    // at all.
    const Case cases[] = {
        {"3 with cancel",
         {375, 667},
         3,
         true,
         false,
         Rect{5, 629, 365, 40},
         Rect{5, 507, 365, 119},
         1,
         {}},
        {"6 with cancel",
         {375, 667},
         6,
         true,
         false,
         Rect{5, 629, 365, 40},
         Rect{5, 467, 365, 159},
         1,
         {}},
        {"3 without cancel", {375, 667}, 3, false, false, {}, Rect{5, 545, 365, 119}, 2, {}},
        {"6 without cancel", {375, 667}, 6, false, false, {}, Rect{5, 505, 365, 159}, 2, {}},
        {"none with cancel", {375, 667}, 0, true, false, Rect{5, 629, 365, 40}, {}, 0, {}},
        {"none at all", {375, 667}, 0, false, false, {}, {}, 0, {}},
        {"title over 3 with cancel",
         {375, 667},
         3,
         true,
         true,
         Rect{5, 629, 365, 40},
         Rect{5, 507, 365, 119},
         1,
         Rect{5, 466, 365, 40}},
        {"title over cancel alone",
         {375, 667},
         0,
         true,
         true,
         Rect{5, 629, 365, 40},
         {},
         0,
         Rect{5, 588, 365, 40}},
        {"title over nothing", {375, 667}, 0, false, true, {}, {}, 0, Rect{5, 626, 365, 40}},
        {"small phone, 3 with cancel",
         {320, 568},
         3,
         true,
         false,
         Rect{5, 530, 310, 40},
         Rect{5, 408, 310, 119},
         1,
         {}},
        {"small phone, 6 without cancel",
         {320, 568},
         6,
         false,
         false,
         {},
         Rect{5, 406, 310, 159},
         2,
         {}},
        {"small phone, none with cancel",
         {320, 568},
         0,
         true,
         false,
         Rect{5, 530, 310, 40},
         {},
         0,
         {}},
        {"large phone, 6 with cancel",
         {414, 736},
         6,
         true,
         false,
         Rect{5, 698, 404, 40},
         Rect{5, 536, 404, 159},
         1,
         {}},
        {"large phone, 3 without cancel",
         {414, 736},
         3,
         false,
         false,
         {},
         Rect{5, 614, 404, 119},
         2,
         {}},
        {"large phone, title over cancel alone",
         {414, 736},
         0,
         true,
         true,
         Rect{5, 698, 404, 40},
         {},
         0,
         Rect{5, 657, 404, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen size is set before the sheet is created, so the layout reads the size for
        // this case.
        kit::Screen::main().setSize(c.screen);
        auto window = showWindow();
        auto sheet = IWActionSheet::create(
            c.title ? std::optional<std::string>("选择") : std::nullopt, {},
            c.cancel ? std::optional<std::string>("取消") : std::nullopt, options(c.n));
        sheet->showInView(window);
        const double W = c.screen.width, H = c.screen.height;
        expectRect(sheet->frame(), {0, 0, W, H});
        // No time has been advanced, yet the frame already holds the slid-up position while the
        // slide-in animation is still attached.
        EXPECT_DOUBLE_EQ(sheet->cntView()->frame().origin.y, 0);  // slid up
        EXPECT_DOUBLE_EQ(sheet->maskView()->alpha(), 0.4);
        const kit::Animation* slide = sheet->cntView()->layer().animationForKey("position");
        ASSERT_NE(slide, nullptr);
        EXPECT_DOUBLE_EQ(slide->duration, 0.2);
        // The position animation moves the layer's centre, so starting one and a half screens down
        // puts the full-screen content wholly below the edge: 667 + 333.5 = 1000.5.
        EXPECT_EQ(std::get<kit::Point>(slide->fromValue).y, H + H / 2);  // from off screen
        ASSERT_NE(sheet->maskView()->layer().animationForKey("opacity"), nullptr);
        // -1 means nothing is marked on a freshly shown sheet.
        EXPECT_EQ(sheet->selected(), -1);

        // Whether each row exists must match the case before its frame is read.
        ASSERT_EQ(sheet->cancelButton() != nullptr, c.cancelRow.has_value());
        if (c.cancelRow) expectRect(sheet->cancelButton()->frame(), *c.cancelRow);
        ASSERT_EQ(sheet->optionsPanel() != nullptr, c.panel.has_value());
        ASSERT_EQ(sheet->buttonAry().size(), c.n);
        if (c.panel) {
            auto panel = sheet->optionsPanel();
            expectRect(panel->frame(), *c.panel);
            EXPECT_DOUBLE_EQ(panel->layer().cornerRadius(), c.corner);
            // Content height stays 40 per row whatever the panel cap, so six rows give 240 inside
            // a 159-tall panel.
            EXPECT_EQ(panel->contentSize(), (kit::Size{W - 10, 40.0 * double(c.n)}));
            for (size_t i = 0; i < c.n; ++i) {
                auto row = sheet->buttonAry()[i];
                EXPECT_EQ(row->superview(), panel);
                EXPECT_EQ(row->tag(), int64_t(i));
                EXPECT_EQ(row->currentTitle(), options(c.n)[i]);
                // Row i sits at y = 40 * i in panel coordinates, and its tag equals i, which is
                // the index later reported for it.
                expectRect(row->frame(), {0, 40.0 * double(i), W - 10, 40});
            }
            // A dotted line over every row but the first.
            size_t separators = 0;
            // Separators are picked out by their dotted pattern colour. The k-th lies at y = 40 *
            // k with a fixed 290 width, so three rows get lines at 40 and 80 and none above the
            // first.
            for (const auto& sub : panel->subviews()) {
                auto colour = sub->backgroundColor();
                if (colour && colour->patternImageName() == "cm_dotted") {
                    ++separators;
                    expectRect(sub->frame(), {10, 40.0 * double(separators), 290, 1});
                }
            }
            EXPECT_EQ(separators, c.n - 1);
        }
        ASSERT_EQ(sheet->titleButton() != nullptr, c.titleRow.has_value());
        if (c.titleRow) {
            expectRect(sheet->titleButton()->frame(), *c.titleRow);
            // The title row's tag -2 is the index reported when it is tapped.
            EXPECT_EQ(sheet->titleButton()->tag(), -2);
        }
    }
}

// Checks the fixed colours, fonts, insets and corner radii of each kind of row on a two-option
// sheet shown with both a title and a cancel row.
TEST_F(IWActionSheetTest, RowsCarryTheirLooks) {
    auto window = showWindow();
    auto sheet = IWActionSheet::create("标题", {}, "取消", options(2));
    sheet->showInView(window);
    const kit::Color grey = kit::Color::fromRGB(94, 94, 94);
    const kit::Color panel = kit::Color::white(1, 0.98);

    auto cancel = sheet->cancelButton();
    EXPECT_EQ(cancel->tag(), -1);
    EXPECT_EQ(cancel->currentTitle(), "取消");
    EXPECT_EQ(cancel->currentTitleColor(), grey);
    EXPECT_EQ(cancel->titleLabel()->font(), kit::Font::boldSystemFont(18));
    EXPECT_EQ(cancel->backgroundColor(), panel);
    EXPECT_DOUBLE_EQ(cancel->layer().cornerRadius(), 3);
    EXPECT_TRUE(cancel->clipsToBounds());

    auto row = sheet->buttonAry()[1];
    EXPECT_EQ(row->currentTitleColor(), kit::Color::fromRGB(255, 156, 13));
    EXPECT_EQ(row->titleLabel()->font(), kit::Font::systemFont(16));
    EXPECT_EQ(row->contentHorizontalAlignment(), kit::ContentHorizontalAlignment::left);
    EXPECT_EQ(row->titleEdgeInsets(), (kit::EdgeInsets{0, -8, 0, 0}));
    EXPECT_EQ(row->imageEdgeInsets(), (kit::EdgeInsets{0, 265, 0, 0}));
    // An unselected option shows the placeholder image, and the selected state carries the hook.
    EXPECT_EQ(row->currentImage()->name(), "cm_hook_placeholder");
    EXPECT_EQ(row->imageForState(kit::ControlState::selected)->name(), "cm_hook");

    auto title = sheet->titleButton();
    EXPECT_EQ(title->currentTitle(), "标题");
    EXPECT_EQ(title->currentTitleColor(), grey);
    EXPECT_EQ(title->titleLabel()->font(), kit::Font::systemFont(16));
    EXPECT_DOUBLE_EQ(title->layer().cornerRadius(), 2);
}

// Every way of closing yields exactly one report, delivered only once the 0.3 s slide-out has
// ended, after which the sheet leaves the window and can be freed. Option and title taps wait 400
// ms before the close starts; cancel, outside taps and removal by code start it at once.
TEST_F(IWActionSheetTest, EachWayOfClosingReportsOnceAfterTheAnimation) {
    enum class Action { option2, cancel, title, outside, removeByCode };
    struct Case {
        const char* name;
        bool cancel;
        Action action;
        kit::Duration closesAfter;  // when the closing animation starts
        int64_t want;
    };
    // want is the reported index. An outside tap reports -1 when a cancel row exists and -3
    // otherwise, and removal by code without a cancel row also reports -3.
    const Case cases[] = {
        {"option 2", true, Action::option2, 400ms, 2},
        {"cancel row", true, Action::cancel, 0s, -1},
        {"title row", true, Action::title, 400ms, -2},
        {"outside with cancel", true, Action::outside, 0s, -1},
        {"outside without cancel", false, Action::outside, 0s, -3},
        {"closed by code without cancel", false, Action::removeByCode, 0s, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = showWindow();
        auto recorder = std::make_shared<Recorder>();
        auto sheet = IWActionSheet::create(
            "标题", recorder, c.cancel ? std::optional<std::string>("取消") : std::nullopt,
            options(3));
        sheet->showInView(window);
        // Lets the 0.2 s slide-in finish, so taps land on a settled sheet.
        advance(200ms);
        // Held weakly so the end of the case can show the sheet is freed once the test drops its
        // own reference.
        std::weak_ptr<IWActionSheet> weakSheet = sheet;
        // Kept in a local so its detachment can be checked after the close.
        auto mask = sheet->maskView();

        kit::Button* expectedButton = nullptr;
        switch (c.action) {
            case Action::option2:
                kit::TouchInjector::tap(*sheet->buttonAry()[2]);
                expectedButton = sheet->buttonAry()[2].get();
                // The tapped option is marked, and selected() updated, at once, before any delay.
                EXPECT_TRUE(sheet->buttonAry()[2]->isSelected());
                EXPECT_EQ(sheet->selected(), 2);
                break;
            case Action::cancel:
                kit::TouchInjector::tap(*sheet->cancelButton());
                expectedButton = sheet->cancelButton().get();
                break;
            case Action::title:
                kit::TouchInjector::tap(*sheet->titleButton());
                expectedButton = sheet->titleButton().get();
                break;
            case Action::outside:
                // Point (100, 40) lies on the mask far above the rows, and the tap must be taken
                // by a gesture recognizer.
                EXPECT_NE(kit::TouchInjector::tap(*window, {100, 40}).recognizer, nullptr);
                // An outside tap is reported with the cancel button, so with no cancel row this is
                // null, matching the -3 report.
                expectedButton = sheet->cancelButton().get();
                break;
            case Action::removeByCode:
                // expectedButton stays null, because a close by code passes no button.
                sheet->removeFromView();
                break;
        }
        runUntilIdle();  // a cancel tap closes on the next turn of the loop
        const double H = kit::Screen::main().bounds().size.height;
        // For delayed closes the content must still be up 50 ms before the start and already
        // moving out 50 ms after it.
        if (c.closesAfter > 0s) {
            advance(c.closesAfter - 50ms);
            EXPECT_DOUBLE_EQ(sheet->cntView()->frame().origin.y, 0);  // still up
            advance(100ms);
        }
        // The frame takes its end value, one screen down, as soon as the slide-out starts, while
        // the animation plays over it.
        EXPECT_DOUBLE_EQ(sheet->cntView()->frame().origin.y, H);  // sliding away
        EXPECT_DOUBLE_EQ(mask->alpha(), 0);
        const kit::Animation* slide = sheet->cntView()->layer().animationForKey("position");
        ASSERT_NE(slide, nullptr);
        EXPECT_DOUBLE_EQ(slide->duration, 0.3);
        EXPECT_EQ(slide->curve, kit::AnimationCurve::easeOut);
        // At 250 ms into the 300 ms slide nothing is reported yet and the sheet is still attached.
        // 100 ms later, past the end, the report has come and both the sheet and the mask are
        // removed.
        advance(250ms);
        EXPECT_TRUE(recorder->reports.empty());
        EXPECT_EQ(sheet->superview(), window);
        advance(100ms);
        EXPECT_EQ(recorder->reports, (std::vector<Report>{{c.want, expectedButton}}));
        EXPECT_EQ(sheet->superview(), nullptr);
        EXPECT_EQ(mask->superview(), nullptr);

        // Nothing more is ever reported, and the sheet is let go.
        sheet->removeFromView();
        // A second removal and a tap on the cancel row after closing must not add reports.
        if (auto cancel = sheet->cancelButton()) kit::TouchInjector::tap(*cancel);
        advance(2s);
        EXPECT_EQ(recorder->reports.size(), 1u);
        // Once the test's reference is dropped, nothing else may keep the sheet alive.
        sheet.reset();
        EXPECT_TRUE(weakSheet.expired());
    }
}

// After a first option tap, later taps on options, the cancel row or the mask are ignored, and
// removal by code only brings the pending close forward. Only the first report arrives, and only
// the first row stays marked.
TEST_F(IWActionSheetTest, TheFirstTapDecidesWhateverFollows) {
    auto window = showWindow();
    auto recorder = std::make_shared<Recorder>();
    auto sheet = IWActionSheet::create(std::nullopt, recorder, "取消", options(3));
    sheet->showInView(window);
    advance(200ms);
    auto first = sheet->buttonAry()[0];
    kit::TouchInjector::tap(*first);
    advance(100ms);
    kit::TouchInjector::tap(*sheet->buttonAry()[1]);
    kit::TouchInjector::tap(*sheet->cancelButton());
    kit::TouchInjector::tap(*window, {100, 40});
    advance(100ms);
    sheet->removeFromView();  // by code, while the first close is pending: the close starts now
    advance(500ms);
    // A tap after the sheet has closed changes nothing either.
    kit::TouchInjector::tap(*sheet->buttonAry()[2]);
    advance(2s);
    EXPECT_EQ(recorder->reports, (std::vector<Report>{{0, first.get()}}));
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(sheet->buttonAry()[1]->isSelected());
}

// With showInViewCompleteBlock the block receives the index and the delegate receives nothing. The
// block sees the same indexes the delegate would: 1 for the second option, and -1 or -3 for an
// outside tap.
TEST_F(IWActionSheetTest, ACompletionBlockTakesOverFromTheDelegate) {
    struct Case {
        const char* name;
        bool cancel;
        bool tapOption;
        int64_t want;
    };
    const Case cases[] = {
        {"option", true, true, 1},
        {"outside with cancel", true, false, -1},
        {"outside without cancel", false, false, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = showWindow();
        auto recorder = std::make_shared<Recorder>();
        auto sheet = IWActionSheet::create(
            std::nullopt, recorder, c.cancel ? std::optional<std::string>("取消") : std::nullopt,
            options(2));
        std::vector<int64_t> got;
        // The block captures got by reference, and the whole close happens within this loop
        // iteration while got is alive.
        sheet->showInViewCompleteBlock(window, [&](int64_t index) { got.push_back(index); });
        advance(200ms);
        if (c.tapOption) {
            kit::TouchInjector::tap(*sheet->buttonAry()[1]);
        } else {
            kit::TouchInjector::tap(*window, {100, 40});
        }
        // One second covers the 400 ms option delay plus the 300 ms slide.
        advance(1s);
        EXPECT_EQ(got, std::vector<int64_t>{c.want});
        EXPECT_TRUE(recorder->reports.empty());
    }
}

// setSelected accepts only an existing option index, -1 or -2; any other value leaves the choice
// and the marks as they were. -1 and -2 clear every mark. The sheet is never shown, so marking
// works on the rows built at creation.
TEST_F(IWActionSheetTest, MarkingMovesTheCheckAndIgnoresOtherIndexes) {
    auto sheet = IWActionSheet::create(std::nullopt, {}, "取消", options(3));
    auto& rows = sheet->buttonAry();
    auto marked = [&] {
        std::vector<bool> m;
        for (const auto& r : rows)
            m.push_back(r->isSelected());
        return m;
    };
    struct Step {
        int64_t index;
        int64_t wantSelected;
        std::vector<bool> wantMarks;
    };
    // Traced: after 2, setting 3 (past the last of three rows) and then -7 both keep 2. -2 is
    // accepted as the selection yet marks no row.
    const Step steps[] = {
        {1, 1, {false, true, false}},  {2, 2, {false, false, true}},
        {3, 2, {false, false, true}},  // no such option
        {-7, 2, {false, false, true}}, {-2, -2, {false, false, false}},
        {0, 0, {true, false, false}},  {-1, -1, {false, false, false}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        sheet->setSelected(s.index);
        EXPECT_EQ(sheet->selected(), s.wantSelected);
        EXPECT_EQ(marked(), s.wantMarks);
    }
    // After -1 has cleared all marks, row 0 shows the placeholder, and selecting it switches its
    // current image to the hook.
    EXPECT_EQ(rows[0]->currentImage()->name(), "cm_hook_placeholder");
    sheet->setSelected(0);
    EXPECT_EQ(rows[0]->currentImage()->name(), "cm_hook");
}

// showInViewBottom keeps a strip clear at the bottom. The sheet goes into a clipping container 49
// shorter than the screen, while the mask lies directly under that container in the window and
// still spans the full screen.
TEST_F(IWActionSheetTest, ShownAboveABottomMarginKeepsThatStripClear) {
    auto window = showWindow();
    auto recorder = std::make_shared<Recorder>();
    auto sheet = IWActionSheet::create(std::nullopt, recorder, "取消", options(3));
    sheet->showInViewBottom(window, 49);
    const double W = 375, H = 667;
    auto container = sheet->cntOutView();
    ASSERT_NE(container, nullptr);
    EXPECT_DOUBLE_EQ(sheet->bottom(), 49);
    expectRect(container->frame(), {0, 0, W, H - 49});
    EXPECT_TRUE(container->clipsToBounds());
    EXPECT_EQ(container->superview(), window);
    EXPECT_EQ(sheet->superview(), container);
    // The mask lies just below the container and still dims the whole screen.
    auto& subs = window->subviews();
    ASSERT_GE(subs.size(), 2u);
    EXPECT_EQ(subs[subs.size() - 2], sheet->maskView());
    expectRect(sheet->maskView()->frame(), {0, 0, W, H});
    // The content is raised by the 49 margin, so on screen the cancel row's top lands at 667 - 38
    // - 49 = 580, 49 higher than in a full-screen sheet.
    EXPECT_DOUBLE_EQ(sheet->cntView()->frame().origin.y, -49);
    kit::Rect cancelOnScreen =
        sheet->cancelButton()->convertRectTo(sheet->cancelButton()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(cancelOnScreen.origin.y, H - 38 - 49);

    advance(200ms);
    // The option is tapped after the slide-in. Once the 400 ms delay has passed, the content
    // targets H - 49, the container's bottom, so it slides out of the clipped area.
    kit::TouchInjector::tap(*sheet->buttonAry()[0]);
    advance(400ms);
    EXPECT_DOUBLE_EQ(sheet->cntView()->frame().origin.y, H - 49);
    advance(400ms);
    // By 800 ms after the tap the report has arrived, and the container and mask are gone from the
    // window.
    EXPECT_EQ(recorder->reports, (std::vector<Report>{{0, sheet->buttonAry()[0].get()}}));
    EXPECT_EQ(container->superview(), nullptr);
    EXPECT_EQ(sheet->maskView()->superview(), nullptr);
}

// For both ways of showing, the sheet and its container must be freed once the window holding them
// goes away.
TEST_F(IWActionSheetTest, ASheetStillUpGoesWithTheViewItIsShownIn) {
    // Nobody closes the sheet: the screen under it goes away (signed out, say) while it is up.
    struct Case {
        const char* name;
        std::optional<double> bottom;
    };
    const Case cases[] = {{"over the whole screen", std::nullopt}, {"above a tab bar", 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = showWindow();
        std::weak_ptr<IWActionSheet> weakSheet;
        std::weak_ptr<kit::View> weakContainer;
        {
            // Created in an inner scope so the test keeps only weak references; after this block
            // only the window's view tree holds the sheet.
            auto sheet = IWActionSheet::create(std::nullopt, {}, "取消", options(2));
            weakSheet = sheet;
            if (c.bottom) {
                sheet->showInViewBottom(window, *c.bottom);
            } else {
                sheet->showInView(window);
            }
            weakContainer = sheet->cntOutView();
        }
        advance(200ms);
        ASSERT_FALSE(weakSheet.expired());
        // Releases the test's only strong reference to the window.
        window.reset();
        advance(1s);
        EXPECT_TRUE(weakSheet.expired());
        EXPECT_TRUE(weakContainer.expired());
    }
}

// Given a braced list of C strings, creation takes titles up to the first nullptr. A leading
// nullptr leaves no rows and no options panel.
TEST_F(IWActionSheetTest, TitlesListedAsArgumentsStopAtTheFirstNull) {
    auto some = IWActionSheet::create(std::nullopt, {}, "取消", {"男", "女", nullptr, "未知"});
    ASSERT_EQ(some->buttonAry().size(), 2u);
    EXPECT_EQ(some->buttonAry()[1]->currentTitle(), "女");
    auto none = IWActionSheet::create(std::nullopt, {}, "取消", {nullptr, "男"});
    EXPECT_TRUE(none->buttonAry().empty());
    EXPECT_EQ(none->optionsPanel(), nullptr);
}

}  // namespace
