/*
 * Exercises the IW text-view helpers. They cover a maximum length enforced while IW's own delegate
 * is on the text view, auto height that turns scrolling on or off against a maximum height, and a
 * placeholder label added as a subview. That label is shown or hidden as the text becomes empty or
 * not. The tests show the limits hold only while IW's delegate is set: another delegate switches
 * them off, and calling setMaxLength again puts IW's delegate back. The placeholder listens to
 * text-change and keyboard-hide notifications and stops when its text view is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "kit/runtime/NotificationCenter.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"
#include "ui/TextViewLimits.h"
#include "ui/TextViewPlaceholder.h"

namespace {

using kit::TextRange;
using kit::TextView;

class TextViewHelpersTest : public kit::testing::AppTest {
protected:
    // Each case gets a fresh 100×40 text view whose text is set before any helper is applied. Text
    // set this way may already exceed a later maximum.
    std::shared_ptr<TextView> makeTextView(const std::string& text = "") {
        auto tv = std::make_shared<TextView>(kit::Rect{0, 0, 100, 40});
        tv->setText(text);
        return tv;
    }
};

// Accepts every change and counts how often it was asked. The tests use it to prove that the text
// view consults this delegate instead of IW's limits.
class CountingDelegate : public kit::TextViewDelegate {
public:
    bool shouldChange(TextView&, TextRange, const std::string&) override {
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST_F(TextViewHelpersTest, MaxLengthHoldsForTheTextAfterEachEdit) {
    enum class Edit { type, deleteBackward };
    struct Case {
        const char* name;
        std::string text;
        std::optional<TextRange> selection;  // default: the caret at the end
        int64_t maxLength;
        Edit edit;
        std::string typed;
        std::string want;
    };
    // Lengths are UTF-16 units. In "one left", 9 units leave room for 1, so only 'A' of the paste
    // stays. Replacing the selection {0, 2} removes 2 of 10 units, so 2 of "abcd" fit. "a😀😀" after
    // 7 units gives 7 + 1 + 2 = 10, and a second emoji would reach 12. With the combining mark,
    // the 'e' takes the tenth unit and U+0301 is dropped.
    const Case cases[] = {
        {"room left: typing goes in", "abc", {}, 10, Edit::type, "d", "abcd"},
        {"at the maximum: typing refused", "0123456789", {}, 10, Edit::type, "x", "0123456789"},
        {"at the maximum: deleting allowed",
         "0123456789",
         {},
         10,
         Edit::deleteBackward,
         "",
         "012345678"},
        {"one left: a paste keeps what fits",
         "012345678",
         {},
         10,
         Edit::type,
         "ABCDEFGHIJKLMNOPQRST",
         "012345678A"},
        {"selection replaced at the maximum when the result fits", "0123456789", TextRange{2, 3},
         10, Edit::type, "xyz", "01xyz56789"},
        {"selection replaced by a longer text keeps what fits", "0123456789", TextRange{0, 2}, 10,
         Edit::type, "abcd", "ab23456789"},
        {"maximum 0 takes nothing", "", {}, 0, Edit::type, "a", ""},
        {"a negative maximum limits nothing",
         "abc",
         {},
         -1,
         Edit::type,
         "defghijklmnop",
         "abcdefghijklmnop"},
        {"Chinese counts one unit a character", "一二三", {}, 4, Edit::type, "四五", "一二三四"},
        {"an emoji counts two units", "12345678", {}, 10, Edit::type, "😀", "12345678😀"},
        {"an emoji never goes in half", "123456789", {}, 10, Edit::type, "😀", "123456789"},
        {"a paste is cut between code points", "1234567", {}, 10, Edit::type, "ab😀c", "1234567ab"},
        {"a paste ending on an emoji that fits", "1234567", {}, 10, Edit::type, "a😀😀", "1234567a😀"},
        {"a combining mark is a code point of its own",
         "123456789",
         {},
         10,
         Edit::type,
         "e\u0301",
         "123456789e"},
        {"text set by code past the maximum: typing refused",
         "0123456789AB",
         {},
         10,
         Edit::type,
         "x",
         "0123456789AB"},
        {"text set by code past the maximum: deleting allowed",
         "0123456789AB",
         {},
         10,
         Edit::deleteBackward,
         "",
         "0123456789A"},
        {"deleting an emoji removes both units", "ab😀", {}, 3, Edit::deleteBackward, "", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tv = makeTextView(c.text);
        if (c.selection) tv->setSelectedRange(*c.selection);
        // The maximum is set after the text and selection, so text set by code beyond it stays as
        // it is.
        IW::setMaxLength(*tv, c.maxLength);
        if (c.edit == Edit::type) {
            tv->type(c.typed);
        } else {
            tv->deleteBackward();
        }
        EXPECT_EQ(tv->text(), c.want);
        // The bound is checked only when the starting text was within a non-negative maximum. Text
        // set by code past the limit may stay over it, because deleting one unit still leaves it
        // too long.
        if (c.maxLength >= 0 && kit::utf16Length(c.text) <= size_t(c.maxLength)) {
            EXPECT_LE(tv->length(), size_t(c.maxLength));
        }
    }
}

// A paste that must be cut still counts as one edit. 7 units plus "abc" fill the maximum of 10,
// one change notification is posted, and the caret ends at offset 10 with nothing selected.
TEST_F(TextViewHelpersTest, ACutPasteIsOneChangeWithTheCaretAfterIt) {
    auto tv = makeTextView("0123456");
    IW::setMaxLength(*tv, 10);
    int notices = 0;
    // The observer is registered with tv as the object, so only changes to this text view are
    // counted.
    auto token = kit::NotificationCenter::defaultCenter().addObserver(
        TextView::textDidChangeNotification, tv.get(),
        [&](const kit::Notification&) { ++notices; });
    tv->type("abcdef");
    EXPECT_EQ(tv->text(), "0123456abc");
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(tv->selectedRange(), (TextRange{10, 0}));
}

TEST_F(TextViewHelpersTest, AnotherDelegateSwitchesTheLimitsOff) {
    auto tv = makeTextView("0123456789");
    EXPECT_FALSE(IW::maxLength(*tv).has_value());
    EXPECT_FALSE(IW::isOwnDelegate(*tv));
    IW::setMaxLength(*tv, 10);
    EXPECT_EQ(IW::maxLength(*tv), 10);
    EXPECT_TRUE(IW::isOwnDelegate(*tv));
    // The text already has 10 units, so IW's delegate refuses the edit and type reports false.
    EXPECT_FALSE(tv->type("x"));

    auto other = std::make_shared<CountingDelegate>();
    tv->setDelegate(other);
    EXPECT_FALSE(IW::isOwnDelegate(*tv));
    // With another delegate in place, the eleventh unit goes in, and only that delegate was asked.
    EXPECT_TRUE(tv->type("x"));
    EXPECT_EQ(tv->text(), "0123456789x");
    EXPECT_EQ(other->asked, 1);

    // Setting the maximum again takes the text view back.
    IW::setMaxLength(*tv, 5);
    EXPECT_TRUE(IW::isOwnDelegate(*tv));
    // The new maximum of 5 is below the current 11 units, so typing is refused again.
    EXPECT_FALSE(tv->type("y"));
}

TEST_F(TextViewHelpersTest, AutoHeightScrollsOnlyPastTheMaximumHeight) {
    const std::string oneLine = "a";
    const std::string manyLines(400, 'w');
    struct Case {
        const char* name;
        bool canAutoHeight;
        std::optional<double> maxAutoHeight;
        bool ownDelegate;
        std::string typed;
        bool wantScroll;
    };
    const Case cases[] = {
        {"short text fits: scrolling off", true, 60, true, oneLine, false},
        {"long paste overflows: scrolling on at once", true, 60, true, manyLines, true},
        {"no maximum set: never scrolls", true, std::nullopt, true, manyLines, false},
        {"auto height off: scrolling untouched", false, 60, true, oneLine, true},
        {"another delegate: scrolling untouched", true, 60, false, oneLine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tv = makeTextView();
        // Scrolling starts on. The rows that expect it to stay on show the helper left it alone,
        // while "short text fits" proves the helper actively turns it off.
        ASSERT_TRUE(tv->isScrollEnabled());
        // setMaxLength makes IW's delegate the text view's delegate, which the auto-height rows
        // rely on. The limit of 100000 is far above any typed text.
        IW::setMaxLength(*tv, 100000);
        IW::setCanAutoHeight(*tv, c.canAutoHeight);
        if (c.maxAutoHeight) IW::setMaxAutoHeight(*tv, *c.maxAutoHeight);
        auto other = std::make_shared<CountingDelegate>();
        if (!c.ownDelegate) tv->setDelegate(other);
        tv->type(c.typed);
        EXPECT_EQ(tv->isScrollEnabled(), c.wantScroll);
    }

    // Deleting back below the maximum turns scrolling off again.
    auto tv = makeTextView(manyLines);
    IW::setMaxLength(*tv, 100000);
    IW::setCanAutoHeight(*tv, true);
    IW::setMaxAutoHeight(*tv, 60);
    // An edit is typed so the helper measures the long text that makeTextView set.
    tv->type("x");
    ASSERT_TRUE(tv->isScrollEnabled());
    // The content height is measured at the view's width of 100, where 400 'w' characters exceed
    // the 60 allowed.
    ASSERT_GT(tv->contentHeight(100), 60);
    tv->setSelectedRange({0, tv->length()});
    tv->deleteBackward();
    EXPECT_FALSE(tv->isScrollEnabled());
}

// maxAutoHeight reads back through a float. 100.3 returns as 100.3f widened to double, and 1e300
// exceeds the float range, so it returns as infinity. Before any setting, it reads as the largest
// double.
TEST_F(TextViewHelpersTest, AutoHeightSettingsReadBack) {
    auto tv = makeTextView();
    EXPECT_FALSE(IW::canAutoHeight(*tv));
    EXPECT_EQ(IW::maxAutoHeight(*tv), std::numeric_limits<double>::max());
    IW::setCanAutoHeight(*tv, true);
    EXPECT_TRUE(IW::canAutoHeight(*tv));
    IW::setMaxAutoHeight(*tv, 100.3);
    EXPECT_EQ(IW::maxAutoHeight(*tv), static_cast<double>(100.3f));
    IW::setMaxAutoHeight(*tv, 1e300);
    EXPECT_TRUE(std::isinf(IW::maxAutoHeight(*tv)));
}

// The placeholder label is created on the first setPlaceholder and copies the text view's current
// font, here systemFont(15). A later call only changes its text, so the text view keeps exactly
// one subview.
TEST_F(TextViewHelpersTest, PlaceholderLabelIsMadeOnceAndStyled) {
    auto tv = makeTextView();
    tv->setFont(kit::Font::systemFont(15));
    EXPECT_EQ(IW::placeholderLabel(*tv), nullptr);
    EXPECT_EQ(IW::placeholder(*tv), std::nullopt);

    IW::setPlaceholder(*tv, "说点什么吧");
    auto label = IW::placeholderLabel(*tv);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->superview(), tv);
    EXPECT_EQ(label->text(), "说点什么吧");
    EXPECT_EQ(IW::placeholder(*tv), "说点什么吧");
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->textColor(), kit::Color::lightGray());
    EXPECT_EQ(label->backgroundColor(), kit::Color::clear());
    EXPECT_EQ(label->font(), kit::Font::systemFont(15));
    EXPECT_FALSE(label->isHidden());

    IW::setPlaceholder(*tv, "写下描述");
    EXPECT_EQ(IW::placeholderLabel(*tv), label);
    EXPECT_EQ(label->text(), "写下描述");
    EXPECT_EQ(tv->subviews().size(), 1u);
}

// The label is visible exactly when the text is empty, whether the text changes by typing, by
// deleting or by setText from code.
TEST_F(TextViewHelpersTest, PlaceholderShowsExactlyWhileTheTextIsEmpty) {
    auto tv = makeTextView();
    IW::setPlaceholder(*tv, "hint");
    auto label = IW::placeholderLabel(*tv);
    auto& center = kit::NotificationCenter::defaultCenter();

    tv->type("a");
    EXPECT_TRUE(label->isHidden());
    tv->setText("");  // cleared from code
    EXPECT_FALSE(label->isHidden());
    tv->setText("by code");
    EXPECT_TRUE(label->isHidden());
    tv->setSelectedRange({0, tv->length()});
    tv->deleteBackward();
    EXPECT_FALSE(label->isHidden());

    // The keyboard hiding, and an edit in any text view, apply the rule again.
    label->setHidden(true);
    // The keyboard-hide notification makes the label check the empty text again, so it is shown
    // even after being hidden by hand.
    center.post(TextView::keyboardWillHideNotification);
    EXPECT_FALSE(label->isHidden());
    label->setHidden(true);
    auto elsewhere = makeTextView();
    // The label reacts to text-change notifications from other text views as well, and then
    // applies its own view's rule again.
    elsewhere->type("x");
    EXPECT_FALSE(label->isHidden());

    // A text view set up with text starts with the hint hidden.
    auto filled = makeTextView("已有内容");
    IW::setPlaceholder(*filled, "hint");
    EXPECT_TRUE(IW::placeholderLabel(*filled)->isHidden());
}

// The label's frame is in the text view's own coordinates, so the text view's origin at (20, 30)
// does not appear in it. Its width is recomputed on each layout pass.
TEST_F(TextViewHelpersTest, PlaceholderFollowsTheFontAndSitsInsideOnLayout) {
    auto window = std::make_shared<kit::Window>();
    auto tv = std::make_shared<TextView>(kit::Rect{20, 30, 200, 80});
    window->addSubview(tv);
    IW::setPlaceholder(*tv, "hint");
    tv->setFont(kit::Font::boldSystemFont(18));
    window->layoutIfNeeded();
    auto label = IW::placeholderLabel(*tv);
    EXPECT_EQ(label->font(), kit::Font::boldSystemFont(18));
    kit::Rect f = label->frame();
    // The label sits at (5, 8) inside the text view. With width 200, its right edge reaches 5 +
    // 200 = 205.
    EXPECT_DOUBLE_EQ(f.origin.x, 5);
    EXPECT_DOUBLE_EQ(f.origin.y, 8);
    EXPECT_DOUBLE_EQ(f.size.width, 200);  // its right edge 5 beyond the text view's

    // A wider text view after the next pass.
    tv->setFrame({20, 30, 300, 80});
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(label->frame().size.width, 300);
}

// setPlaceholder adds one observer for text changes and one for the keyboard hiding. Both must be
// removed when the text view and its label are destroyed.
TEST_F(TextViewHelpersTest, APlaceholderStopsListeningWhenItsTextViewGoes) {
    auto& center = kit::NotificationCenter::defaultCenter();
    const size_t before = center.observerCount(TextView::textDidChangeNotification) +
                          center.observerCount(TextView::keyboardWillHideNotification);
    // A weak pointer watches the label without keeping it alive past its text view.
    std::weak_ptr<kit::Label> label;
    {
        auto tv = makeTextView();
        IW::setPlaceholder(*tv, "hint");
        label = IW::placeholderLabel(*tv);
        EXPECT_EQ(center.observerCount(TextView::textDidChangeNotification) +
                      center.observerCount(TextView::keyboardWillHideNotification),
                  before + 2);
    }
    EXPECT_TRUE(label.expired());
    EXPECT_EQ(center.observerCount(TextView::textDidChangeNotification) +
                  center.observerCount(TextView::keyboardWillHideNotification),
              before);
    center.post(TextView::keyboardWillHideNotification);  // nobody left to answer
}

}  // namespace
