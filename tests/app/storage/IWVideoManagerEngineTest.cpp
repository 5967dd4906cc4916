#include "storage/IWVideoManagerEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "kit/base/ModelDateConversion.h"
#include "kit/base/Paths.h"
#include "kit/testing/AppTest.h"
#include "storage/IWDBService.h"
#include "ui/JsonDateConversion.h"

namespace {

namespace fs = std::filesystem;

class IWVideoManagerEngineTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Rows carry their times as the app writes them: local text of the device's zone
        // (UTC+8 here), so a UTC day boundary falls in the middle of a local day.
        kit::setModelDateConversion(
            [](const std::string& text) { return IWJsonDateFromString(text); },
            [](kit::Date date) { return IWJsonStringFromDate(date); });
    }
    void TearDown() override {
        kit::resetModelDateConversion();
        AppTest::TearDown();
    }

    static IWDBJvVideos clip(const std::string& name, double seconds) {
        IWDBJvVideos v;
        v.video_name = name;
        v.create_time = kit::Date::fromTimeIntervalSince1970(seconds);
        return v;
    }
    int64_t add(const std::string& name, double seconds) {
        const int64_t id = engine.insert(clip(name, seconds));
        EXPECT_NE(id, std::numeric_limits<int64_t>::min()) << name;
        return id;
    }
    static std::vector<std::string> names(const std::vector<IWDBJvVideos>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.video_name.value_or("?"));
        return out;
    }

    IWVideoManagerEngine engine;
};

// 2026-06-15 00:00:00 UTC, 08:00 in the device's zone.
constexpr double kMidnightUtc = 1781481600;

TEST_F(IWVideoManagerEngineTest, ClipFolderIsMadeUnderDocuments) {
    const fs::path want = kit::Paths::documents() / "Jorvista" / "Videos";
    EXPECT_FALSE(fs::exists(want));
    EXPECT_EQ(IWVideoManagerEngine::getVideoDocument(), want);
    EXPECT_TRUE(fs::is_directory(want));

    // A clip already there is left alone when the folder is asked for again.
    const fs::path file = want / "1.mp4";
    { std::ofstream(file) << "clip"; }
    EXPECT_EQ(IWVideoManagerEngine::getVideoDocument(), want);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(IWVideoManagerEngineTest, RowsGoThroughTheSharedDatabase) {
    const int64_t id = engine.insert(clip("1781481600.mp4", kMidnightUtc));
    ASSERT_NE(id, std::numeric_limits<int64_t>::min());

    // Another engine (another screen) sees the same table.
    IWVideoManagerEngine other;
    auto row = other.getVideo(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->video_name, "1781481600.mp4");
    EXPECT_EQ(row->create_time, kit::Date::fromTimeIntervalSince1970(kMidnightUtc));

    IWDBJvVideos uploaded = *row;
    uploaded.qn_key = "clips/1781481600.mp4";
    uploaded.qn_bucket = 2;
    EXPECT_TRUE(engine.updateVideo(uploaded, id));
    EXPECT_EQ(other.getVideo(id)->qn_key, "clips/1781481600.mp4");
    EXPECT_EQ(other.getVideo(id)->qn_bucket, 2);
    EXPECT_EQ(other.getVideo(id + 1), std::nullopt);

    const int64_t newer = engine.insert(clip("newer.mp4", kMidnightUtc + 60));
    EXPECT_EQ(other.getLastVideo()->video_id, newer);
}

TEST_F(IWVideoManagerEngineTest, NoClipsMakeNoDays) {
    EXPECT_EQ(engine.dayDataDic(), std::nullopt) << "nothing before the first load";
    EXPECT_EQ(engine.getVideoDays(), 0);

    engine.loadDayData();
    ASSERT_TRUE(engine.dayDataDic().has_value());
    EXPECT_TRUE(engine.dayDataDic()->empty());
    EXPECT_EQ(engine.getVideoDays(), 0);
    EXPECT_EQ(engine.getDayVideosCount(0), 0);
    EXPECT_EQ(engine.getDayVideos(0), std::nullopt);
    EXPECT_EQ(engine.getDayDate(0), std::nullopt);
}

TEST_F(IWVideoManagerEngineTest, DaysAreUtcDaysNewestFirst) {
    // b, c and d all fall on 2026-06-15 in the device's zone (UTC+8), yet a UTC midnight
    // lies between b and c; grouping by local days would put them together.
    add("a", kMidnightUtc - 86400 - 10);  // 2026-06-13 23:59:50 UTC
    add("b", kMidnightUtc - 1);           // 23:59:59 UTC, 07:59:59 local
    add("c", kMidnightUtc + 1);           // 00:00:01 UTC, 08:00:01 local
    add("d", kMidnightUtc - 3600);        // 23:00 UTC the day before
    add("e", kMidnightUtc + 86399);       // the last second of the UTC day

    engine.loadDayData();
    struct Day {
        std::vector<std::string> clips;
        double newest;
    };
    const std::vector<Day> want = {
        {{"e", "c"}, kMidnightUtc + 86399},
        {{"b", "d"}, kMidnightUtc - 1},
        {{"a"}, kMidnightUtc - 86400 - 10},
    };
    ASSERT_EQ(engine.getVideoDays(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const int day = static_cast<int>(i);
        auto clips = engine.getDayVideos(day);
        ASSERT_TRUE(clips.has_value());
        EXPECT_EQ(names(*clips), want[i].clips);
        EXPECT_EQ(engine.getDayVideosCount(day), static_cast<int>(want[i].clips.size()));
        EXPECT_EQ(engine.getDayDate(day), kit::Date::fromTimeIntervalSince1970(want[i].newest));
    }
    EXPECT_EQ(engine.getDayVideos(3), std::nullopt);
    EXPECT_EQ(engine.getDayVideos(-1), std::nullopt);
    EXPECT_EQ(engine.getDayVideosCount(3), 0);
    EXPECT_EQ(engine.getDayDate(3), std::nullopt);
}

TEST_F(IWVideoManagerEngineTest, GroupsAreASnapshotUntilTheNextLoad) {
    add("b", kMidnightUtc - 1);
    engine.loadDayData();
    ASSERT_EQ(engine.getVideoDays(), 1);

    add("c", kMidnightUtc + 1);
    EXPECT_EQ(engine.getVideoDays(), 1) << "the table changed, the snapshot did not";
    IWVideoManagerEngine other;
    other.loadDayData();
    EXPECT_EQ(other.getVideoDays(), 2);
    EXPECT_EQ(engine.getVideoDays(), 1) << "each engine owns its groups";

    engine.loadDayData();
    EXPECT_EQ(engine.getVideoDays(), 2);
    EXPECT_EQ(names(*engine.getDayVideos(0)), std::vector<std::string>{"c"});
}

TEST(IWVideoManagerEngineDays, DayNumberCountsWholeUtcDays) {
    struct Case {
        double seconds;
        int64_t day;
    };
    const Case cases[] = {
        {0, 0},   {86399.9, 0}, {86400, 1},     {kMidnightUtc - 1, 20618}, {kMidnightUtc, 20619},
        {-1, -1}, {-86400, -1}, {-86400.5, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(IWVideoManagerEngine::dayNumber(kit::Date::fromTimeIntervalSince1970(c.seconds)),
                  c.day);
    }
}

TEST(IWVideoManagerEngineCoverKey, SizeIsWrittenAsThePlatformWritesIt) {
    struct Case {
        int64_t id;
        kit::Size size;
        const char* key;
    };
    const Case cases[] = {
        {1, {80, 80}, "vd_cover_1_{80, 80}"},
        {42, {80.5, 40}, "vd_cover_42_{80.5, 40}"},
        {7, {0.1, 1.0 / 3}, "vd_cover_7_{0.10000000000000001, 0.33333333333333331}"},
        {9007199254740993, {120, 67.5}, "vd_cover_9007199254740993_{120, 67.5}"},
        {3, {1e21, 0}, "vd_cover_3_{1e+21, 0}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(IWVideoManagerEngine::coverKey(c.id, c.size), c.key);
    }
}

}  // namespace
