/*
 * Tests IW date formatting against a pinned clock in a zone eight hours ahead of UTC. Style 0
 * names the largest elapsed unit, style 1 names local calendar days, and style 2 switches to a
 * date after a week. Unknown styles give no text. Equal and future times give none either, except
 * for style 1's today label.
 */
#include "ui/DateIW.h"

#include <optional>
#include <string>

#include "kit/base/DateFormat.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::Date;
using std::nullopt;

// The fixture pins a zone eight hours ahead of UTC, so "now" below is still 2026-06-15 in UTC
// while it is half past midnight on the 16th for the user: a day counted in UTC shows up.
class DateIWTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        clock().setNow(local("2026-06-16 00:30:00"));
    }
    // Parses local wall-clock text; a bad literal fails the test and yields a default date, so the
    // loop keeps running.
    static Date local(const char* text) {
        auto date = kit::parseDate(text, "yyyy-MM-dd HH:mm:ss");
        if (!date) ADD_FAILURE() << "bad test date " << text;
        return date.value_or(Date());
    }
    struct Case {
        const char* name;
        const char* date;
        std::optional<std::string> want;
    };
    // Runs each case through one style; cases expecting no text compare against nullopt.
    void check(int64_t style, std::initializer_list<Case> cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(IW::stringFormatBy(local(c.date), style), c.want);
        }
    }
};

// Units step down whole: 90 seconds reads as one minute, 40 days as one month rather than weeks,
// and both 13 and 14 months as one year.
TEST_F(DateIWTest, AgeStyleNamesTheLargestUnit) {
    check(0, {
                 {"90 seconds", "2026-06-16 00:28:30", "1分钟前"},
                 {"59 seconds", "2026-06-16 00:29:01", "59秒前"},
                 {"across local midnight", "2026-06-15 22:30:00", "2小时前"},
                 {"3 hours", "2026-06-15 21:30:00", "3小时前"},
                 {"6 days", "2026-06-10 00:30:00", "6天前"},
                 {"8 days", "2026-06-08 00:30:00", "1周前"},
                 {"40 days is a month, not weeks", "2026-05-07 00:30:00", "1月前"},
                 {"13 months", "2025-05-16 00:30:00", "1年前"},
                 {"14 months", "2025-04-16 00:30:00", "1年前"},
                 {"same second", "2026-06-16 00:30:00", nullopt},
             });
}

// Today and yesterday are counted from local midnight, not as 24-hour spans. Older dates show
// month and day within a year, and the full date beyond that.
TEST_F(DateIWTest, DayStyleCountsLocalCalendarDays) {
    check(1, {
                 {"shortly after local midnight", "2026-06-16 00:05:00", "今天"},
                 {"this very second", "2026-06-16 00:30:00", "今天"},
                 {"yesterday at 23:59", "2026-06-15 23:59:00", "昨天"},
                 {"start of yesterday", "2026-06-15 00:00:00", "昨天"},
                 {"two days ago", "2026-06-14 23:59:00", "06-14"},
                 {"eleven months ago", "2025-07-20 12:00:00", "07-20"},
                 {"more than a year ago", "2025-03-01 12:00:00", "2025-03-01"},
             });
}

// Relative text is used for up to seven days, then month and day, then the full date once more
// than a year has passed.
TEST_F(DateIWTest, CommentStyleShowsTheDateFromAWeekOn) {
    check(2, {
                 {"30 seconds", "2026-06-16 00:29:30", "30秒前"},
                 {"3 hours", "2026-06-15 21:30:00", "3小时前"},
                 {"6 days", "2026-06-10 00:30:00", "6天前"},
                 {"8 days", "2026-06-08 00:30:00", "06-08"},
                 {"1 month 2 days", "2026-05-14 00:30:00", "05-14"},
                 {"14 months", "2025-04-16 00:30:00", "2025-04-16"},
                 {"same second", "2026-06-16 00:30:00", nullopt},
             });
}

// Any future time, even under a second ahead, counts as now.
TEST_F(DateIWTest, DatesAheadOfTheDeviceClockReadAsNow) {
    const Date now = Date::now();
    for (double ahead : {0.4, 1.0, 300.0, 86400.0 * 3, 86400.0 * 400}) {
        SCOPED_TRACE(ahead);
        const Date future = now.addingTimeInterval(ahead);
        EXPECT_EQ(IW::stringFormatBy(future, 0), nullopt);
        EXPECT_EQ(IW::stringFormatBy(future, 1), "今天");
        EXPECT_EQ(IW::stringFormatBy(future, 2), nullopt);
    }
}

TEST_F(DateIWTest, UnknownStylesGiveNoText) {
    const Date hourAgo = Date::now().addingTimeInterval(-3600);
    for (int64_t style : {-1, 3, 100}) {
        SCOPED_TRACE(style);
        EXPECT_EQ(IW::stringFormatBy(hourAgo, style), nullopt);
    }
}

// Patterns use the device zone, so a time just after local midnight on the first of a month keeps
// its local month and day.
TEST_F(DateIWTest, FormatsPatternsInTheDeviceZone) {
    const Date date = local("2026-06-01 01:00:00");  // still May in UTC
    EXPECT_EQ(IW::stringFromDateFormat(date, "yyyy-MM"), "2026-06");
    EXPECT_EQ(IW::stringFromDateFormat(date, "d"), "1");
}

}  // namespace
