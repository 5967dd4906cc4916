/*
 * Tests kit::components and the isToday and isYesterday checks against dates written as local wall
 * time in the fixture's zone. components splits a span into years, months, weeks, days, hours,
 * minutes and whole seconds, each counted after the larger units are taken out. The cases pin
 * month-end clamping, leap days, spans that run backwards and dropped fractions of a second.
 */
#include "kit/base/Calendar.h"

#include <string>

#include "kit/base/DateFormat.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::Date;
using kit::DateComponents;
using kit::testing::AppTest;

class CalendarTest : public AppTest {
protected:
    // Local time in the fixture's zone, so cases read as a person in that zone would say them.
    static Date local(const char* text) {
        // A typo in a case's text shows up as a test failure and falls back to a default Date, so
        // the loop goes on.
        auto date = kit::parseDate(text, "yyyy-MM-dd HH:mm:ss");
        if (!date) ADD_FAILURE() << "bad test date " << text;
        return date.value_or(Date());
    }
};

TEST_F(CalendarTest, ComponentsCountEachUnitAfterTheLargerOnes) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        DateComponents want;
    };
    // Example: 2026-05-06 14:00 plus one month is 06-06 14:00, and the 9 days left are one week
    // and two days. Going backwards, 06-15 14:00 minus a month is 05-15 14:00, minus two days is
    // 05-13 14:00, minus an hour is 13:00, so every unit comes out negative.
    const Case cases[] = {
        {"40 days is a month, a week and days",
         "2026-05-06 14:00:00",
         "2026-06-15 14:00:00",
         {.months = 1, .weeks = 1, .days = 2}},
        {"90 seconds", "2026-06-15 13:58:30", "2026-06-15 14:00:00", {.minutes = 1, .seconds = 30}},
        {"13 months", "2025-05-15 14:00:00", "2026-06-15 14:00:00", {.years = 1, .months = 1}},
        {"14 months and a bit",
         "2025-04-14 10:00:00",
         "2026-06-15 14:00:00",
         {.years = 1, .months = 2, .days = 1, .hours = 4}},
        {"8 days", "2026-06-07 14:00:00", "2026-06-15 14:00:00", {.weeks = 1, .days = 1}},
        {"1 month 2 days", "2026-05-13 14:00:00", "2026-06-15 14:00:00", {.months = 1, .days = 2}},
        {"month end to a shorter month's end",
         "2026-01-31 12:00:00",
         "2026-02-28 12:00:00",
         {.months = 1}},
        {"month end past a short month",
         "2026-01-31 12:00:00",
         "2026-03-01 12:00:00",
         {.months = 1, .days = 1}},
        {"a day short of a month",
         "2026-03-31 12:00:00",
         "2026-04-30 11:59:59",
         {.weeks = 4, .days = 1, .hours = 23, .minutes = 59, .seconds = 59}},
        {"leap day to the next year", "2024-02-29 00:00:00", "2025-02-28 00:00:00", {.years = 1}},
        {"across local midnight", "2026-06-15 23:59:00", "2026-06-16 00:01:00", {.minutes = 2}},
        {"same moment", "2026-06-15 14:00:00", "2026-06-15 14:00:00", {}},
        {"backwards",
         "2026-06-15 14:00:00",
         "2026-05-13 13:00:00",
         {.months = -1, .days = -2, .hours = -1}},
    };
    // Month ends clamp: one month from 01-31 lands on 02-28, so 03-01 is a month and a day. 03-31
    // to 04-30 11:59:59 falls a second short of a month and is counted in weeks and days instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = kit::components(local(c.from), local(c.to));
        EXPECT_EQ(got, c.want) << got.years << "y " << got.months << "m " << got.weeks << "w "
                               << got.days << "d " << got.hours << "h " << got.minutes << "min "
                               << got.seconds << "s";
    }
}

TEST_F(CalendarTest, PartialSecondsDoNotCount) {
    const Date to = local("2026-06-15 14:00:00");
    // Fractions are dropped, not rounded: 0.9 s gives nothing and 1.5 s gives one second.
    EXPECT_EQ(kit::components(to.addingTimeInterval(-0.9), to), DateComponents{});
    EXPECT_EQ(kit::components(to.addingTimeInterval(-1.5), to), DateComponents{.seconds = 1});
}

TEST_F(CalendarTest, TodayAndYesterdayAreLocalCalendarDays) {
    struct Case {
        const char* name;
        const char* now;
        const char* date;
        bool today;
        bool yesterday;
    };
    const Case cases[] = {
        // Each of these falls on the other side of a UTC day boundary from its local day.
        {"just after local midnight", "2026-06-16 00:30:00", "2026-06-16 00:05:00", true, false},
        {"last minute of the day before", "2026-06-16 00:30:00", "2026-06-15 23:59:00", false,
         true},
        {"early this morning, late at night", "2026-06-15 23:50:00", "2026-06-15 07:00:00", true,
         false},
        {"two days back", "2026-06-16 00:30:00", "2026-06-14 23:59:59", false, false},
        {"first second of yesterday", "2026-06-16 00:30:00", "2026-06-15 00:00:00", false, true},
        {"later today", "2026-06-15 08:00:00", "2026-06-15 20:00:00", true, false},
        {"tomorrow", "2026-06-15 08:00:00", "2026-06-16 00:00:00", false, false},
        {"across a new year", "2026-01-01 00:10:00", "2025-12-31 12:00:00", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // setNow moves the fixture's clock, which isToday and isYesterday read as now. Both
        // compare local calendar days, so the answers follow the zone rather than 24-hour spans.
        clock().setNow(local(c.now));
        EXPECT_EQ(kit::isToday(local(c.date)), c.today);
        EXPECT_EQ(kit::isYesterday(local(c.date)), c.yesterday);
    }
}

}  // namespace
