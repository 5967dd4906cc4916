/*
 * Tests the text layer: width and line-break measurement with the system font, UTF-16 index
 * arithmetic over UTF-8 strings, the TextView edit path, first-responder handover inside a window,
 * and label sizing. On the edit path, the delegate is asked before each user edit, and observers
 * and notifications follow each accepted one. Most tests are table driven, with SCOPED_TRACE
 * naming the row that fails. Expected widths follow from the font's advances: ideographs and
 * full-width marks are one em, and line height is 1.2 times the point size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/runtime/NotificationCenter.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextMetrics.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Utf16.h"
#include "kit/ui/Window.h"

namespace {

using kit::Font;
using kit::Size;
using kit::TextMetrics;
using kit::TextRange;

// Adds nothing to AppTest; it exists so TEST_F can group these tests under one suite name.
class TextTest : public kit::testing::AppTest {};

TEST_F(TextTest, WidthsAreThePinnedFontsAdvances) {
    struct Case {
        const char* text;
        Font font;
        double width;
    };
    // The pinned font's own advances, unhinted, so they scale exactly with the size.
    const Case cases[] = {
        {"网络连接失败", Font::systemFont(13), 6 * 13},  // ideographs: one em each
        {"，！", Font::boldSystemFont(13), 2 * 13},      // full-width, bold or not
        {"Hi", Font::systemFont(10), 9.599609375},
        {"Hi", Font::systemFont(20), 2 * 9.599609375},
        {"Hi", Font::boldSystemFont(10), 9.599609375},  // bold is emboldened, not widened
        {"a 1", Font::systemFont(10), 13.4130859375},
        {"😀", Font::systemFont(20), 20.94140625},  // not in the font: a box of its own width
        {"é", Font::systemFont(10), 5.3515625},
        {"", Font::systemFont(10), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The tolerance is tight because the expected values are the font's advances added up, not
        // approximations of them.
        EXPECT_NEAR(TextMetrics::width(c.text, c.font), c.width, 1e-9);
    }
    // A newline adds no width, so "a\n1" measures the same as "a1": width ignores line structure.
    EXPECT_NEAR(TextMetrics::width("a\n1", Font::systemFont(10)),
                TextMetrics::width("a1", Font::systemFont(10)), 1e-9);
    // One ideograph is one em, so a 17 pt font gives exactly 17.
    EXPECT_NEAR(TextMetrics::advance(U'中', Font::systemFont(17)), 17, 1e-9);
    // Line height is 1.2 times the size: 15 x 1.2 = 18.
    EXPECT_DOUBLE_EQ(Font::systemFont(15).lineHeight(), 18);
}

TEST_F(TextTest, LinesBreakAtSpacesBetweenCjkCharactersAndInsideLongWords) {
    struct Case {
        const char* name;
        const char* text;
        double maxWidth;
        std::vector<std::string> lines;
    };
    // At 10 pt each ideograph is 10 wide and each line is 12 high, which the size checks below
    // rely on.
    Font f = Font::systemFont(10);
    const Case cases[] = {
        {"unbounded", "hello world", 0, {"hello world"}},
        {"at a space", "hello world", 40, {"hello", "world"}},
        {"between ideographs", "一二三四五", 30, {"一二三", "四五"}},
        {"explicit newline", "一\n二", 0, {"一", "二"}},
        {"a word wider than the line is cut", "abcdefgh", 20, {"abc", "def", "gh"}},
        {"trailing newline adds an empty line", "a\n", 0, {"a", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextMetrics::lines(c.text, f, c.maxWidth), c.lines);
    }
    // With max width 30, three 10 pt ideographs fill a line, so five make two lines: width 30 and
    // height 2 x 12 = 24.
    EXPECT_EQ(TextMetrics::size("一二三四五", f, 30), (Size{30, 24}));
    // With a line count of 1, only the first line is kept, so the height is a single 12.
    EXPECT_EQ(TextMetrics::size("一二三四五", f, 30, 1), (Size{30, 12}));
    // Empty text has no lines at all, so its size is zero, unlike "a\n", which yields two lines.
    EXPECT_EQ(TextMetrics::size("", f, 30), (Size{0, 0}));
}

TEST_F(TextTest, Utf16RangesCountSurrogatePairsAndRefuseToSplitThem) {
    const std::string text = "a😀中";  // 1 + 2 + 1 units
    EXPECT_EQ(kit::utf16Length(text), 4u);
    struct Case {
        const char* name;
        TextRange range;
        const char* replacement;
        std::optional<std::string> want;
    };
    // Ranges are in UTF-16 units over the 4-unit text. {1, 2} covers the whole surrogate pair, {2,
    // 1} starts inside it, and {3, 2} ends at 5, past the length 4. Both of the last two give
    // nullopt.
    const Case cases[] = {
        {"insert at end", {4, 0}, "!", "a😀中!"},
        {"replace the emoji", {1, 2}, "b", "ab中"},
        {"split the pair", {2, 1}, "", std::nullopt},
        {"past the end", {3, 2}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::replacingUtf16Range(text, c.range, c.replacement), c.want);
    }
    // A prefix of 2 units would end halfway through the emoji's pair, so it stops after "a".
    EXPECT_EQ(kit::utf16Prefix(text, 2), "a");  // the emoji does not fit whole
    EXPECT_EQ(kit::utf16Prefix(text, 3), "a😀");
    // Converting to UTF-16 and back gives the original UTF-8 bytes.
    EXPECT_EQ(kit::fromUtf16(kit::toUtf16(text)), text);
    EXPECT_EQ(kit::utf16Length("\xff"), 1u);  // a malformed byte counts as one replacement
}

// Refuses any insertion once the text reaches a limit, the way a length-limited field does.
class Limit : public kit::TextViewDelegate {
public:
    explicit Limit(size_t max) : max_(max) {}
    // Each query is recorded as "location+length:replacement" in UTF-16 units, so the test can
    // check the exact ranges the view asks about.
    std::vector<std::string> seen;
    bool shouldChange(kit::TextView& tv, TextRange range, const std::string& replacement) override {
        seen.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" +
                       replacement);
        // Deletions, which have an empty replacement, always pass. An insertion passes only while
        // the current length, measured before the edit, is below max_. With max 3: the emoji at
        // length 0 and "a" at 2 pass, and "b" at 3 is refused.
        return replacement.empty() || tv.length() < max_;
    }
    // Only accepted edits reach here, so changes counts edits that were applied.
    void didChange(kit::TextView&) override { ++changes; }
    int changes = 0;

private:
    size_t max_;
};

TEST_F(TextTest, TextViewAsksItsDelegateInUtf16UnitsBeforeUserEdits) {
    auto tv = std::make_shared<kit::TextView>(kit::Rect{0, 0, 200, 40});
    auto limit = std::make_shared<Limit>(3);
    tv->setDelegate(limit);
    std::vector<std::string> observed;
    tv->observeText([&](kit::TextView& t) { observed.push_back(t.text()); });

    EXPECT_TRUE(tv->type("😀"));
    EXPECT_TRUE(tv->type("a"));
    EXPECT_FALSE(tv->type("b"));  // 3 units already
    EXPECT_EQ(tv->text(), "😀a");
    EXPECT_TRUE(tv->deleteBackward());
    EXPECT_TRUE(tv->deleteBackward());  // the whole emoji goes
    EXPECT_EQ(tv->text(), "");
    EXPECT_FALSE(tv->deleteBackward());  // nothing before the caret
    // The caret follows the units. "a" is asked at 2 because it comes after the emoji's two units.
    // The first delete removes "a" at 2+1, and the second removes the whole pair at 0+2. The last
    // delete has nothing before the caret, so it is never asked.
    EXPECT_EQ(limit->seen, (std::vector<std::string>{"0+0:😀", "2+0:a", "3+0:b", "2+1:", "0+2:"}));
    // Two inserts and two deletes; the refused "b" and the empty delete do not count.
    EXPECT_EQ(limit->changes, 4);

    // Code changes are observed but not asked about.
    tv->setText("一二");
    // setText bypasses the delegate, so no sixth query is recorded.
    EXPECT_EQ(limit->seen.size(), 5u);
    EXPECT_EQ(observed, (std::vector<std::string>{"😀", "😀a", "😀", "", "一二"}));
    // After setText the caret sits at the end: two ideographs are two units.
    EXPECT_EQ(tv->selectedRange(), (TextRange{2, 0}));
    tv->setSelectedRange({0, 1});
    // The selection {0, 1} covers "一", so typing swaps it for "三".
    EXPECT_TRUE(tv->type("三"));  // replaces the selection
    EXPECT_EQ(tv->text(), "三二");
    // Location 5 lies past the 2-unit text, so the replace is refused.
    EXPECT_FALSE(tv->replace({5, 1}, "x"));
    tv->setEditable(false);
    EXPECT_FALSE(tv->type("x"));
}

TEST_F(TextTest, TextViewContentHeightGrowsByLines) {
    auto tv = std::make_shared<kit::TextView>(kit::Rect{0, 0, 110, 40});
    tv->setFont(Font::systemFont(10));
    // Text width 110 - 2 x 5 padding = 100: ten ideographs per line; 8 + lines x 12 + 8.
    struct Case {
        std::string text;
        double height;
    };
    const Case cases[] = {
        {"", 28},
        {"一二三四五六七八九十", 28},
        {"一二三四五六七八九十一", 40},
        {std::string(30, 'W') /* 9.44 pt each: ten per line */, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tv->setText(c.text);
        // Every row is checked three ways (content height for a width, contentSize and
        // sizeThatFits), and all must agree. Empty text still counts one line: 8 + 12 + 8 = 28.
        // Eleven ideographs wrap to two lines (40). Thirty W's make three lines (52).
        EXPECT_DOUBLE_EQ(tv->contentHeight(110), c.height);
        EXPECT_DOUBLE_EQ(tv->contentSize().height, c.height);
        EXPECT_EQ(tv->sizeThatFits({110, 0}), (Size{110, c.height}));
    }
}

TEST_F(TextTest, FirstResponderMovesBetweenTextViewsInAWindow) {
    struct Focus : kit::TextViewDelegate {
        std::vector<std::string> log;
        void didBeginEditing(kit::TextView&) override { log.push_back("begin"); }
        void didEndEditing(kit::TextView&) override { log.push_back("end"); }
    };
    std::vector<std::string> notices;
    auto& center = kit::NotificationCenter::defaultCenter();
    auto window = std::make_shared<kit::Window>();
    auto a = std::make_shared<kit::TextView>(), b = std::make_shared<kit::TextView>();
    // A null sender subscribes to these notifications from any text view.
    auto show = center.addObserver(kit::TextView::keyboardWillShowNotification, nullptr,
                                   [&](const kit::Notification&) { notices.push_back("show"); });
    auto hide = center.addObserver(kit::TextView::keyboardWillHideNotification, nullptr,
                                   [&](const kit::Notification&) { notices.push_back("hide"); });
    // Passing b as the sender restricts this observer to b's text changes.
    auto textOfB = center.addObserver(kit::TextView::textDidChangeNotification, b.get(),
                                      [&](const kit::Notification&) { notices.push_back("text"); });
    auto focus = std::make_shared<Focus>();
    a->setDelegate(focus);
    // A view outside a window cannot become first responder.
    EXPECT_FALSE(a->becomeFirstResponder());  // not in a window
    window->addSubview(a);
    window->addSubview(b);
    EXPECT_TRUE(a->becomeFirstResponder());
    // Taking first responder moves it away from a, so a's delegate logs "end".
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    b->type("x");
    a->type("y");    // observed for b only
    b->setText("");  // code changes post nothing
    EXPECT_TRUE(window->endEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(focus->log, (std::vector<std::string>{"begin", "end"}));
    // a begins: show. The switch to b hides a's keyboard and shows b's: hide, show. b's typed "x":
    // text. endEditing: hide. a typing "y" posts nothing this observer sees, and setText posts
    // nothing.
    EXPECT_EQ(notices, (std::vector<std::string>{"show", "hide", "show", "text", "hide"}));
}

TEST_F(TextTest, LabelsSizeToTheirText) {
    auto label = std::make_shared<kit::Label>();
    label->setFont(Font::systemFont(13));
    label->setText("网络连接失败，请检查网络！");
    label->sizeToFit();
    // Thirteen full-width characters at 13 pt give width 13 x 13. The 15.6 line height rounds up
    // to 16.
    EXPECT_EQ(label->frame().size, (Size{13 * 13, 16}));
    label->setNumberOfLines(0);
    // Zero lines means unlimited. At width 65, five characters fit per line, so 13 characters make
    // 3 lines: 3 x 15.6 = 46.8, which rounds up to 47.
    EXPECT_EQ(label->sizeThatFits({65, 0}), (Size{65, 47}));  // 3 lines of 15.6
}

}  // namespace
