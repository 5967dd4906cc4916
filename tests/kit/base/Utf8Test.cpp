#include "kit/base/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, ReadsOneCodePointAndMovesPastItOrRefusesAndStays) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<char32_t> want;
    };
    const Case cases[] = {
        {"ascii", "a", U'a'},
        {"two bytes", "\xC3\xA9", U'\u00E9'},
        {"three bytes", "\xE6\xB9\x96", U'\u6E56'},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600'},
        {"last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
        {"past the last code point", "\xF4\x90\x80\x80", std::nullopt},
        {"overlong two bytes", "\xC0\xAF", std::nullopt},
        {"overlong three bytes", "\xE0\x80\xAF", std::nullopt},
        {"overlong four bytes", "\xF0\x80\x80\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
        {"stray continuation", "\x80", std::nullopt},
        {"cut short", "\xE6\xB9", std::nullopt},
        {"continuation missing",
         "\xE6"
         "a"
         "\x96",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t at = 0;
        EXPECT_EQ(kit::nextCodePoint(c.text, at), c.want);
        EXPECT_EQ(at, c.want ? c.text.size() : 0u);
    }
}

TEST(Utf8, WalksTextFromWhereItIsAndStopsAtTheEnd) {
    const std::string text =
        "\xE8\xA5\xBF"
        "a";
    size_t at = 0;
    EXPECT_EQ(kit::nextCodePoint(text, at), U'\u897F');
    EXPECT_EQ(kit::nextCodePoint(text, at), U'a');
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(kit::nextCodePoint(text, at), std::nullopt);
}

}  // namespace
