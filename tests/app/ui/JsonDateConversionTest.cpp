/*
 * Checks that IWJsonDateFromString accepts only the exact "yyyy-MM-dd HH:mm:ss" shape, with ASCII
 * digits, one blank character between date and time, and a real calendar date and time, and reads
 * it in the fixture's local zone. It also checks that IWJsonStringFromDate writes the same text
 * back for a parsed date, and that IW::dateISO8601 reads the same format. Each case table runs
 * under SCOPED_TRACE, so a failure names its row.
 */
#include "ui/JsonDateConversion.h"

#include <optional>
#include <string>

#include "kit/testing/AppTest.h"
#include "ui/StringIW.h"

namespace {

using kit::Date;

class JsonDateConversionTest : public kit::testing::AppTest {};

// 2026-06-15 14:00:00 in the fixture's zone (UTC+8).
constexpr double kJune15Local14h = 1781503200;

TEST_F(JsonDateConversionTest, AcceptsOnlyTheExactShapeAndRealDates) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<double> want;
    };
    // Every accepted row expects the same instant. The separator may be a space, a tab or an
    // ideographic space, but never two characters, a 'T' or a cut-off UTF-8 sequence. Any text
    // before or after the seconds is refused.
    const Case cases[] = {
        {"the server's form", "2026-06-15 14:00:00", kJune15Local14h},
        {"a tab between day and hour", "2026-06-15\t14:00:00", kJune15Local14h},
        {"an ideographic space", "2026-06-15\u300014:00:00", kJune15Local14h},
        {"T separator", "2026-06-15T14:00:00", std::nullopt},
        {"no separator", "2026-06-1514:00:00", std::nullopt},
        {"two blanks", "2026-06-15  14:00:00", std::nullopt},
        {"one-digit month", "2026-6-15 14:00:00", std::nullopt},
        {"one-digit day", "2026-06-5 14:00:00", std::nullopt},
        {"one-digit hour", "2026-06-15 4:00:00", std::nullopt},
        {"empty", "", std::nullopt},
        {"month 13", "2026-13-15 14:00:00", std::nullopt},
        {"day 32", "2026-01-32 14:00:00", std::nullopt},
        {"30 February", "2026-02-30 14:00:00", std::nullopt},
        {"hour 24", "2026-06-15 24:00:00", std::nullopt},
        {"full-width digits", "２０２６-０６-１５ １４:００:００", std::nullopt},
        {"leading blank", " 2026-06-15 14:00:00", std::nullopt},
        {"trailing blank", "2026-06-15 14:00:00 ", std::nullopt},
        {"trailing line break", "2026-06-15 14:00:00\n", std::nullopt},
        {"fractional seconds", "2026-06-15 14:00:00.000", std::nullopt},
        {"zone suffix", "2026-06-15 14:00:00+08:00", std::nullopt},
        {"broken UTF-8 separator",
         "2026-06-15\xe3\x80"
         "14:00:00",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = IWJsonDateFromString(c.text);
        if (c.want) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->timeIntervalSince1970(), *c.want);
        } else {
            // The streamed value is evaluated only when the expectation fails, that is when got
            // holds a date, so the dereference prints the wrongly accepted time.
            EXPECT_FALSE(got.has_value()) << got->timeIntervalSince1970();
        }
    }
}

TEST_F(JsonDateConversionTest, TextAndDateRoundTripInLocalTime) {
    // With the fixture at UTC+8, 1970-01-01 08:00:00 is interval 0 and 1969-12-31 23:59:59 is
    // -28801. The rows therefore cover zero, a negative time, a leap day, midnight and a late
    // year.
    for (const char* text : {"2026-06-15 14:00:00", "2026-06-16 00:00:00", "2024-02-29 23:59:59",
                             "1970-01-01 08:00:00", "1969-12-31 23:59:59", "2099-12-31 23:59:59"}) {
        SCOPED_TRACE(text);
        auto date = IWJsonDateFromString(text);
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(IWJsonStringFromDate(*date), text);
    }
    // Writing drops fractions of a second rather than rounding into the next one.
    EXPECT_EQ(IWJsonStringFromDate(Date::fromTimeIntervalSince1970(kJune15Local14h + 59.999)),
              "2026-06-15 14:00:59");
}

TEST_F(JsonDateConversionTest, StringDateHelperReadsTheSameFormat) {
    // The helper must give the same instant as IWJsonDateFromString for the same text, and nullopt
    // for an impossible date or a different layout.
    EXPECT_EQ(IW::dateISO8601("2026-06-15 14:00:00"),
              Date::fromTimeIntervalSince1970(kJune15Local14h));
    EXPECT_EQ(IW::dateISO8601("2026-02-30 14:00:00"), std::nullopt);
    EXPECT_EQ(IW::dateISO8601("15/06/2026"), std::nullopt);
}

}  // namespace
