/*
 * Checks that kit::describe and kit::describeQuoted print texts as quoted, escaped strings, so
 * that what a label, button, text field, HUD or alert holds can neither start a line of the tree
 * dump nor put control sequences on a terminal. The first two tests compare exact output case by
 * case. The third puts one string full of line breaks, escape sequences, a NUL, a C1 control and a
 * line separator into several views, then scans the whole dump byte by byte and counts its lines
 * against the listed views. The last test covers an alert's title, message and button titles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kit/testing/AppTest.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"

namespace {

using kit::Rect;
using kit::View;

class DescribeEscapingTest : public kit::testing::AppTest {};

TEST_F(DescribeEscapingTest, QuotedTextsEscapeWhatCouldEndALineOrReachTheTerminal) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain Chinese stays", "西湖断桥 ok", R"("西湖断桥 ok")"},
        {"newline forging a line of the tree", "a\n  Label (0,0,1,1) text=\"x\"",
         R"("a\n  Label (0,0,1,1) text=\"x\"")"},
        {"carriage return and tab", "a\rb\tc", R"("a\rb\tc")"},
        {"backslash", R"(C:\dir\)", R"("C:\\dir\\")"},
        {"NUL", std::string("a\0b", 3), R"("a\u0000b")"},
        {"window title escape", "\x1b]0;owned\x07", R"("\u001b]0;owned\u0007")"},
        {"clipboard escape", "\x1b]52;c;ZWNobyBoaQ==\x1b\\",
         R"("\u001b]52;c;ZWNobyBoaQ==\u001b\\")"},
        {"DEL", "a\x7f", R"("a\u007f")"},
        {"C1 control sequence introducer",
         "\xc2\x9b"
         "31m",
         R"("\u009b31m")"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         R"("a\u2028b\u2029")"},
        {"a stray byte that is not UTF-8", "a\xff\x9b", R"("a\xff\x9b")"},
        {"a sequence cut short", "a\xe8\xa5", R"("a\xe8\xa5")"},
    };
    for (const auto& c : cases) {
        // Every case shares the one EXPECT_EQ below, so the trace names which case failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::describeQuoted(c.text), c.shown);
    }
}

TEST_F(DescribeEscapingTest, InvisibleFormatCharactersInATitleArePrintedAsEscapes) {
    // Each of these can reorder, hide or disguise what a terminal shows of a printed line.
    struct Case {
        const char* name;
        std::string title;
        std::string shown;
    };
    // Code points above U+FFFF, such as the tag characters, take \U with eight hex digits. The
    // last expected string is an ordinary literal, not a raw one, so its combining accent and
    // no-break space appear as real characters: only invisible format characters are escaped, not
    // all non-ASCII.
    const Case cases[] = {
        {"right-to-left override", "abc\u202Egnp.exe", R"(text="abc\u202egnp.exe")"},
        {"left-to-right override", "a\u202Db", R"(text="a\u202db")"},
        {"embeddings and their pop", "\u202Aa\u202Bb\u202C", R"(text="\u202aa\u202bb\u202c")"},
        {"isolates and their pop", "\u2066a\u2067b\u2068c\u2069",
         R"(text="\u2066a\u2067b\u2068c\u2069")"},
        {"direction marks", "a\u200Eb\u200Fc\u061Cd", R"(text="a\u200eb\u200fc\u061cd")"},
        {"zero-width space, non-joiner, joiner", "西\u200B湖\u200C断\u200D桥",
         R"(text="西\u200b湖\u200c断\u200d桥")"},
        {"word joiner and invisible operators", "x\u2060y\u2062z\u2064",
         R"(text="x\u2060y\u2062z\u2064")"},
        {"byte order mark inside and at the start", "\uFEFFa\uFEFFb", R"(text="\ufeffa\ufeffb")"},
        {"soft hyphen", "tour\u00ADist", R"(text="tour\u00adist")"},
        {"deprecated shaping controls", "a\u206Ab\u206F", R"(text="a\u206ab\u206f")"},
        {"interlinear annotation", "\uFFF9a\uFFFAb\uFFFB", R"(text="\ufff9a\ufffab\ufffb")"},
        {"tag characters beyond the basic plane", "a\U000E0001\U000E0041\U000E007F",
         R"(text="a\U000e0001\U000e0041\U000e007f")"},
        {"line and paragraph separators", "a\u2028b\u2029c", R"(text="a\u2028b\u2029c")"},
        {"visible neighbours stay as they are", "cafe\u0301 №1 \u00A0西湖",
         "text=\"cafe\u0301 №1 \u00A0西湖\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root and label per case keeps the dump to exactly two lines: the root, then the
        // label indented by two spaces with its text field.
        auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
        auto title = std::make_shared<kit::Label>(Rect{0, 0, 100, 20});
        title->setText(c.title);
        root->addSubview(title);
        const std::string tree = kit::describe(*root);
        EXPECT_EQ(tree, "View (0,0,320,480)\n  Label (0,0,100,20) " + c.shown + "\n");
    }
}

TEST_F(DescribeEscapingTest, EveryLineOfTheTreeIsOneViewWhateverTheTextsHold) {
    // The std::string constructor takes exactly 54 bytes, so the embedded NUL and the "end" after
    // it are kept. The C1 introducer (C2 9B) and U+2028 (E2 80 A8) are then appended as raw UTF-8.
    const std::string hostile =
        std::string("title\n  Label (0,0,9,9) text=\"forged\"\r\x1b]52;c;aGk=\x07\0end", 54) +
        "\xc2\x9b"
        "2J\xe2\x80\xa8";
    auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
    auto label = std::make_shared<kit::Label>(Rect{0, 0, 100, 20});
    label->setText(hostile);
    auto button = std::make_shared<kit::Button>(Rect{0, 20, 100, 20});
    button->setTitle(hostile);
    auto field = std::make_shared<kit::TextField>(Rect{0, 40, 100, 20});
    field->setText(hostile);
    field->setPlaceholder(hostile);
    auto hud = kit::ProgressHUD::forView(root);
    hud->setLabelText(hostile);
    root->addSubview(label);
    root->addSubview(button);
    root->addSubview(field);
    root->addSubview(hud);

    const std::string tree = kit::describe(*root);
    // Newlines are counted, and every other byte is checked against the rules below.
    size_t lines = 0;
    for (size_t i = 0; i < tree.size(); ++i) {
        const auto c = static_cast<unsigned char>(tree[i]);
        if (c == '\n') {
            ++lines;
            continue;
        }
        // Apart from the newline that ends each view's line, no raw C0 control byte or DEL may
        // survive.
        EXPECT_FALSE(c < 0x20 || c == 0x7f) << "control byte " << int(c) << " at " << i;
        // In UTF-8 the C1 controls U+0080 to U+009F are the byte C2 followed by 0x80 to 0x9F, so
        // that pair is what is rejected.
        if (c == 0xc2 && i + 1 < tree.size()) {
            const auto next = static_cast<unsigned char>(tree[i + 1]);
            EXPECT_FALSE(next >= 0x80 && next <= 0x9f) << "C1 control at " << i;
        }
        // Near the end of the dump fewer than three bytes remain, so compare sees a shorter
        // substring and still returns nonzero.
        EXPECT_NE(tree.compare(i, 3, "\xe2\x80\xa8"), 0) << "line separator at " << i;
    }
    // Counts the root plus every subview for which isListedInDescription is true, descending only
    // through listed views, so the count matches what describe prints.
    std::function<size_t(const View&)> count = [&](const View& v) {
        size_t n = 1;
        for (const auto& sub : v.subviews())
            if (sub->isListedInDescription()) n += count(*sub);
        return n;
    };
    const size_t views = count(*root);
    // One newline per listed view means none of the texts added a line.
    EXPECT_EQ(lines, views) << tree;
    // The forged label line must never appear at the start of a line.
    EXPECT_EQ(tree.find("\n  Label (0,0,9,9)"), std::string::npos) << tree;
    EXPECT_NE(tree.find(R"(text="title\n  Label (0,0,9,9) text=\"forged\"\r\u001b]52;c;aGk=)"
                        R"(\u0007\u0000end\u009b2J\u2028")"),
              std::string::npos)
        << tree;
}

TEST_F(DescribeEscapingTest, AlertTextsAndButtonTitlesAreEscapedToo) {
    // The arguments are title, message, an empty delegate, no cancel title and one other button
    // title.
    auto alert = std::make_shared<kit::AlertView>(
        std::string("a\nb"), std::string("\x1b[2J"), std::weak_ptr<kit::AlertViewDelegate>(),
        std::nullopt, std::vector<std::string>{"ok\n[x]"});
    const std::string tree = kit::describe(*alert);
    // Button titles are printed in brackets after the title and message. Inside "ok\n[x]" only the
    // newline is escaped, not the brackets.
    EXPECT_NE(tree.find(R"(title="a\nb" message="\u001b[2J" [ok\n[x]])"), std::string::npos)
        << tree;
}

}  // namespace
