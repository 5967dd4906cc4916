/*
 * Checks small value helpers. IW::isEmpty is true only for present text made entirely of Unicode
 * white space. arrayByAddingFromArray appends in place and returns the receiver. The IW::Number
 * arithmetic always gives a double, and decimalText prints a count in decimal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/ArrayIW.h"
#include "ui/NumberIW.h"
#include "ui/StringIW.h"

namespace {

TEST(StringIW, IsEmptyTrimsUnicodeWhiteSpace) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool want;
    };
    // Absent text is not empty. A zero-width space, a NUL byte and cut-off UTF-8 all count as
    // content, so each of them makes the text non-empty.
    const Case cases[] = {
        {"empty", "", true},
        {"blanks, tabs and line breaks", " \t\r\n \n", true},
        {"ideographic space", "\u3000\u3000", true},
        {"no-break space", "\u00a0", true},
        {"line separator and next line", "\u2028\u0085", true},
        {"vertical tab and form feed", "\v\f", true},
        {"absent", std::nullopt, false},
        {"a letter among blanks", " \u3000x\t", false},
        {"Chinese text", "游记", false},
        {"zero-width space is a character", "\u200b", false},
        {"a NUL byte is a character", std::string("\0", 1), false},
        {"malformed UTF-8", "\xe3\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IW::isEmpty(c.text), c.want);
        if (c.text) {
            EXPECT_EQ(IW::isEmpty(*c.text), c.want);
            EXPECT_EQ(IW::isEmpty(std::string_view(*c.text)), c.want);
        }
    }
    // A null C string is treated like absent text and gives false, while a literal of two spaces
    // gives true.
    EXPECT_FALSE(IW::isEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(IW::isEmpty("  "));
}

TEST(ArrayIW, AppendsInOrderAndReturnsTheReceiverItself) {
    using List = std::vector<std::shared_ptr<int>>;
    auto one = std::make_shared<int>(1), two = std::make_shared<int>(2);
    List list{one};
    const List more{two, one};
    const List empty;

    List& same = IW::arrayByAddingFromArray(list, more);
    EXPECT_EQ(&same, &list);
    EXPECT_EQ(list, (List{one, two, one}));

    EXPECT_EQ(&IW::arrayByAddingFromArray(list, empty), &list);
    EXPECT_EQ(&IW::arrayByAddingFromArray(list, static_cast<const List*>(nullptr)), &list);
    EXPECT_EQ(list, (List{one, two, one}));

    // Appending the list to itself adds its three elements as they were before the call, giving
    // six elements rather than repeating without end.
    IW::arrayByAddingFromArray(list, list);
    EXPECT_EQ(list, (List{one, two, one, one, two, one}));
}

TEST(NumberIW, ArithmeticAlwaysGivesADouble) {
    struct Case {
        const char* name;
        IW::Number result;
        double want;
    };
    // Integer inputs are turned into doubles before the operation, so 7 / 2 gives 3.5. An absent
    // argument counts as 0, so multiplyNum(5, nullopt) is 0. Every integer up to 2^53 =
    // 9007199254740992 fits a double exactly, so the last row compares without rounding.
    const Case cases[] = {
        {"add 1 to integer 5", IW::add(int64_t{5}, 1), 6.0},
        {"substract", IW::substract(int64_t{5}, 7.5), -2.5},
        {"multiply", IW::multiply(2.5, 4), 10.0},
        {"divide integers does not truncate", IW::divide(int64_t{7}, 2), 3.5},
        {"addNum with an integer", IW::addNum(1.5, IW::Number{int64_t{2}}), 3.5},
        {"substractNum", IW::substractNum(int64_t{10}, IW::Number{0.25}), 9.75},
        {"multiplyNum", IW::multiplyNum(int64_t{3}, IW::Number{int64_t{-2}}), -6.0},
        {"divideNum", IW::divideNum(int64_t{1}, IW::Number{4.0}), 0.25},
        {"absent argument to add counts as 0", IW::addNum(int64_t{5}, std::nullopt), 5.0},
        {"absent argument to multiply counts as 0", IW::multiplyNum(int64_t{5}, std::nullopt), 0.0},
        {"large integer", IW::add(int64_t{1} << 53, 0), 9007199254740992.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::holds_alternative<double>(c.result));
        EXPECT_EQ(std::get<double>(c.result), c.want);
    }
}

TEST(NumberIW, DivisionByZeroFollowsFloatingPoint) {
    EXPECT_EQ(IW::doubleValue(IW::divide(int64_t{1}, 0)), INFINITY);
    EXPECT_EQ(IW::doubleValue(IW::divide(int64_t{-1}, 0)), -INFINITY);
    EXPECT_TRUE(std::isnan(IW::doubleValue(IW::divide(int64_t{0}, 0))));
    // The absent divisor counts as 0, so 3 / 0 gives positive infinity.
    EXPECT_EQ(IW::doubleValue(IW::divideNum(int64_t{3}, std::nullopt)), INFINITY);
}

TEST(NumberIW, ACountIsPrintedInDecimalAndAMissingOneIsNothing) {
    EXPECT_EQ(IW::decimalText(int64_t{0}), "0");
    EXPECT_EQ(IW::decimalText(int64_t{-12}), "-12");
    EXPECT_EQ(IW::decimalText(INT64_MAX), "9223372036854775807");
    EXPECT_EQ(IW::decimalText(std::nullopt), std::nullopt);
}

}  // namespace
