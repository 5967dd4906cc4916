/*
 * Table-driven gtest cases pin down the account screens' pure helpers: phone, password and
 * check-code validation, counter titles, gender text, cache-size text and store-version
 * comparison. Each table row runs under SCOPED_TRACE, so a failure names its case. No helper keeps
 * state that another reads, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "screens/account/IWAboutJorvistaEngine.h"
#include "screens/account/IWAboutJorvistaTableViewController.h"
#include "screens/account/IWAccountForms.h"
#include "screens/account/IWSettingsViewController.h"
#include "screens/account/IWUserCenterViewController.h"
#include "screens/account/IWUserInfoEditViewController.h"

namespace {

// Builds long inputs, such as seventeen emoji, without writing them out; a count of zero or less
// gives an empty string.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Only exactly eleven plain ASCII digits pass. Full-width and Arabic-Indic digits, a plus sign, a
// space and a trailing newline are all refused, even where the digit count is right.
TEST(AccountForms, PhoneNumbersAreElevenAsciiDigits) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"eleven digits", "13800138000", true},
        {"ten digits", "1380013800", false},
        {"twelve digits", "138001380001", false},
        {"with a space", "138 00138000", false},
        {"leading plus", "+1380013800", false},
        {"full-width digits", "１３８００１３８０００", false},
        {"Arabic-Indic digits", "١٣٨٠٠١٣٨٠٠٠", false},
        {"trailing newline", "13800138000\n", false},
        {"Chinese", "一三八零零一三八零零零", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IWAccountForms::isPhoneNumber(c.text), c.ok);
    }
}

// Both ends, six and sixteen, are inclusive. Invalid UTF-8 and an encoded surrogate must be
// refused rather than counted. Tab and space are allowed, while \n, \r, U+2028 and U+0085 are not.
TEST(AccountForms, PasswordsAreSixToSixteenCodePointsWithoutLineBreaks) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"five", "abcde", false},
        {"six", "abcdef", true},
        {"sixteen", "abcdefghijklmnop", true},
        {"seventeen", "abcdefghijklmnopq", false},
        // Counted in code points, not bytes: six Chinese characters are 18 bytes.
        {"six Chinese", "旅行的猫很好", true},
        {"seventeen Chinese", "一二三四五六七八九十一二三四五六七", false},
        // An emoji is one code point (two UTF-16 units, four bytes).
        {"six emoji", "😀😀😀😀😀😀", true},
        {"sixteen emoji", repeat("😀", 16), true},
        {"seventeen emoji", repeat("😀", 17), false},
        {"newline inside", "abc\ndef", false},
        {"carriage return", "abcdef\r", false},
        {"line separator", "abc\u2028def", false},
        {"next line", "abc\u0085def", false},
        {"tab is fine", "abc\tdef", true},
        {"space is fine", "abc def", true},
        {"not UTF-8", std::string("abcde\xff"), false},
        {"lone surrogate", std::string("abcde\xed\xa0\x80"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IWAccountForms::isPassword(c.text), c.ok);
    }
}

// The limit is counted in characters, not bytes: three Chinese characters are nine bytes and still
// fail, while four pass.
TEST(AccountForms, ACheckCodeNeedsMoreThanThreeCharactersOfAnyKind) {
    EXPECT_FALSE(IWAccountForms::isCheckCode("123"));
    EXPECT_TRUE(IWAccountForms::isCheckCode("1234"));
    EXPECT_TRUE(IWAccountForms::isCheckCode("验证码啊"));
    EXPECT_FALSE(IWAccountForms::isCheckCode("验证码"));
    EXPECT_TRUE(IWAccountForms::isCheckCode("1234567890"));
}

// Zero, negative and missing counts give the bare title. Positive counts add a space and the
// number; 5000000000 checks that the count is not cut to 32 bits.
TEST(AccountForms, CountersShowTheirNumberFromOne) {
    using UC = IWUserCenterViewController;
    EXPECT_EQ(UC::counterTitle("视频", 0), "视频");
    EXPECT_EQ(UC::counterTitle("粉丝", 1), "粉丝 1");
    EXPECT_EQ(UC::counterTitle("关注", 25), "关注 25");
    EXPECT_EQ(UC::counterTitle("关注", std::nullopt), "关注");
    EXPECT_EQ(UC::counterTitle("视频", -3), "视频");
    EXPECT_EQ(UC::counterTitle("视频", int64_t{5000000000}), "视频 5000000000");
}

// 0 and 1 have their own texts; 2 and any other value, such as 7, give the same text.
TEST(AccountForms, GenderTexts) {
    EXPECT_EQ(IWUserInfoEditViewController::genderText(0), "未知");
    EXPECT_EQ(IWUserInfoEditViewController::genderText(1), "男");
    EXPECT_EQ(IWUserInfoEditViewController::genderText(2), "女");
    EXPECT_EQ(IWUserInfoEditViewController::genderText(7), "女");
}

TEST(AccountForms, CacheSizesInMebibytes) {
    // 1048576 + 524288 bytes is 1.5 MiB, shown with two decimals as "1.50M". 5242 bytes is just
    // under 0.005 MiB, so it rounds to "0.00M". 3 << 30 bytes is 3072 MiB.
    EXPECT_EQ(IWSettingsViewController::sizeText(1048576 + 524288 + 0), "1.50M");
    EXPECT_EQ(IWSettingsViewController::sizeText(0), "0.00M");
    EXPECT_EQ(IWSettingsViewController::sizeText(5242), "0.00M");
    EXPECT_EQ(IWSettingsViewController::sizeText(int64_t{3} << 30), "3072.00M");
}

// Parts compare as numbers ("1.10.0" > "1.9.9", "2" < "10"), and missing trailing parts count as
// zero ("1.2" equals "1.2.0"). Empty text, a letter, an empty part, a prefix, trailing space or a
// part as large as 99999999999 gives no answer.
TEST(AccountForms, StoreVersionsCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {"1.2.0", "1.2.0", 0},   {"1.2", "1.2.0", 0},  {"1.10.0", "1.9.9", 1},
        {"1.2.0.1", "1.2.0", 1}, {"0.9", "1.2.0", -1}, {"2", "10", -1},
        {"1.2.a", "1.2.0", {}},  {"", "1.2.0", {}},    {"1..2", "1.2", {}},
        {"1.2.0", "v1.2", {}},   {"1.2 ", "1.2", {}},  {"99999999999", "1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        auto order = IWAboutJorvistaEngine::compareVersions(c.a, c.b);
        // Presence is asserted first, so a missing result is never dereferenced below.
        ASSERT_EQ(order.has_value(), c.order.has_value());
        if (order) {
            // (x > 0) - (x < 0) folds any result to -1, 0 or 1, so only the sign of the answer is
            // checked, not its size.
            EXPECT_EQ((*order > 0) - (*order < 0), *c.order);
        }
    }
}

}  // namespace
