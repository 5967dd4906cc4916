/*
 * Tests formatting and strict parsing of dates with patterns such as yyyy-MM-dd HH:mm:ss, always
 * in the device time zone in force at each call. The fixture starts in a zone eight hours ahead of
 * UTC in June, where kJune15 is 14:00 local, and setDeviceTimeZone switches zones. Parsing rejects
 * out-of-range fields, impossible days, trailing or missing text and non-ASCII digits. It also
 * rejects wall times a zone skips and gives one instant for repeated ones. Formatted text parses
 * back to the same second.
 */
#include "kit/base/DateFormat.h"

#include <optional>
#include <string>

#include "kit/base/Calendar.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::Date;
using kit::testing::AppTest;

// 2026-06-15 06:00:00 UTC, 14:00 in Shanghai: the fixture's starting clock.
constexpr double kJune15 = 1781503200;

Date at(double secondsSince1970) {
    return Date::fromTimeIntervalSince1970(secondsSince1970);
}

class DateFormatTest : public AppTest {};

TEST_F(DateFormatTest, FormatsInTheDeviceZone) {
    struct Case {
        const char* name;
        double when;
        const char* pattern;
        const char* want;
    };
    // Worked cases: 20 days on is 2026-07-05, printed as 5 by d. 10.5 hours on is 16:30 UTC,
    // already 00:30 on the 16th locally. -86400 is 1969-12-31 00:00 UTC, 08:00 locally.
    const Case cases[] = {
        {"json text", kJune15, "yyyy-MM-dd HH:mm:ss", "2026-06-15 14:00:00"},
        {"month", kJune15, "yyyy-MM", "2026-06"},
        {"day without padding", kJune15 + 86400 * 20, "d", "5"},
        {"month and day", kJune15, "MM-dd", "06-15"},
        {"past local midnight, still the 15th in UTC", kJune15 + 10.5 * 3600, "yyyy-MM-dd HH:mm:ss",
         "2026-06-16 00:30:00"},
        {"names stay English", kJune15, "EEE MMM", "Mon Jun"},
        {"quoted literal text", kJune15, "yyyy'年'M'月'", "2026年6月"},
        {"milliseconds", kJune15 + 0.25, "ss.SSS", "00.250"},
        {"before 1970", -86400, "yyyy-MM-dd HH:mm", "1969-12-31 08:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::formatDate(at(c.when), c.pattern), c.want);
    }
}

TEST_F(DateFormatTest, FollowsTheZoneInForceAtEachCall) {
    // The switch holds for later calls of both functions. In June the same instant prints as 02:00
    // in New York, four hours behind UTC under summer time. January text is read under standard
    // time, five hours behind.
    ASSERT_TRUE(kit::setDeviceTimeZone("America/New_York"));
    EXPECT_EQ(kit::deviceTimeZone(), "America/New_York");
    EXPECT_EQ(kit::formatDate(at(kJune15), "yyyy-MM-dd HH:mm"), "2026-06-15 02:00");
    EXPECT_EQ(kit::parseDate("2026-01-15 02:00", "yyyy-MM-dd HH:mm"), at(1768460400));  // EST

    // An unknown zone name is refused and leaves the current zone in force.
    EXPECT_FALSE(kit::setDeviceTimeZone("Nowhere/Atlantis"));
    EXPECT_EQ(kit::deviceTimeZone(), "America/New_York");

    // An empty name is accepted and leaves some non-empty zone in force.
    ASSERT_TRUE(kit::setDeviceTimeZone(""));
    EXPECT_FALSE(kit::deviceTimeZone().empty());
}

TEST_F(DateFormatTest, ParsesStrictly) {
    const char* full = "yyyy-MM-dd HH:mm:ss";
    struct Case {
        const char* name;
        const char* text;
        const char* pattern;
        std::optional<double> want;
    };
    // Each field must be in range for its month and year, the whole text must be consumed, and
    // only ASCII digits count; otherwise the answer is nullopt. The month-only pattern reads as
    // local midnight on the 1st: kJune15 minus 14 days and 14 hours.
    const Case cases[] = {
        {"local time", "2026-06-15 14:00:00", full, kJune15},
        {"leap day", "2024-02-29 08:00:00", full, 1709164800},
        {"local midnight", "2026-06-16 00:00:00", full, kJune15 + 10 * 3600},
        {"month 13", "2026-13-01 00:00:00", full, std::nullopt},
        {"month 0", "2026-00-10 00:00:00", full, std::nullopt},
        {"day 32", "2026-01-32 00:00:00", full, std::nullopt},
        {"30 February", "2026-02-30 00:00:00", full, std::nullopt},
        {"29 February of a common year", "2026-02-29 00:00:00", full, std::nullopt},
        {"hour 24", "2026-06-15 24:00:00", full, std::nullopt},
        {"minute 60", "2026-06-15 14:60:00", full, std::nullopt},
        {"trailing text", "2026-06-15 14:00:00Z", full, std::nullopt},
        {"trailing blank", "2026-06-15 14:00:00 ", full, std::nullopt},
        {"cut short", "2026-06-15 14:00", full, std::nullopt},
        {"empty", "", full, std::nullopt},
        {"T separator", "2026-06-15T14:00:00", full, std::nullopt},
        {"full-width digits", "２０２６-06-15 14:00:00", full, std::nullopt},
        {"Arabic-Indic digits", "٢٠٢٦-06-15 14:00:00", full, std::nullopt},
        {"not a date", "yesterday", full, std::nullopt},
        {"month pattern", "2026-06", "yyyy-MM", 1780243200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = kit::parseDate(c.text, c.pattern);
        if (c.want) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->timeIntervalSince1970(), *c.want);
        } else {
            // got is dereferenced only in the failure message, which gtest evaluates only when the
            // expectation fails, and then got holds a value.
            EXPECT_FALSE(got.has_value()) << got->timeIntervalSince1970();
        }
    }
}

// Wall times that a zone skips or repeats, and years where the calendar turns Julian: texts of
// the pattern's exact shape and looser ones must read alike.
TEST_F(DateFormatTest, ParsesSkippedAndRepeatedWallTimesStrictly) {
    // In New York on 2026-03-08 clocks jump from 02:00 to 03:00, so 02:30 does not exist, and
    // 01:59:59 and 03:00:00 are one second apart as instants. On 2026-11-01 the hour from 01:00
    // repeats, and 01:30 reads as one fixed instant. Year 0 is refused, while year 1 parses.
    ASSERT_TRUE(kit::setDeviceTimeZone("America/New_York"));
    const char* full = "yyyy-MM-dd HH:mm:ss";
    struct Case {
        const char* name;
        const char* text;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"skipped at the spring change", "2026-03-08 02:30:00", std::nullopt},
        {"skipped, two blanks", "2026-03-08  02:30:00", std::nullopt},
        {"last second before the change", "2026-03-08 01:59:59", 1772953199},
        {"first second after the change", "2026-03-08 03:00:00", 1772953200},
        {"repeated at the autumn change", "2026-11-01 01:30:00", 1793514600},
        {"repeated, two blanks", "2026-11-01  01:30:00", 1793514600},
        {"year 0", "0000-01-01 00:00:00", std::nullopt},
        {"year 1", "0001-01-01 00:00:00", -62135751838},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = kit::parseDate(c.text, full);
        if (c.want) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->timeIntervalSince1970(), *c.want);
        } else {
            EXPECT_FALSE(got.has_value()) << got->timeIntervalSince1970();
        }
    }
}

TEST_F(DateFormatTest, FormattedTextParsesBackToTheSameSecond) {
    const char* full = "yyyy-MM-dd HH:mm:ss";
    // The list includes the fixture's start, the last local second of that day, and the epoch and
    // the second before it. Each instant must format and then parse back to the same Date.
    for (double when : {kJune15, kJune15 + 10 * 3600 - 1, 0.0, -1.0, 951782400.0, 4102444799.0}) {
        SCOPED_TRACE(when);
        const std::string text = kit::formatDate(at(when), full);
        EXPECT_EQ(kit::parseDate(text, full), at(when)) << text;
    }
}

}  // namespace
