/*
 * Tests the video manager engine: clip rows kept in the shared database, grouping of rows into UTC
 * days, and covers drawn from the first frame of each clip. The fixture installs the app's
 * local-time date conversion, so stored times behave as on a device eight hours ahead of UTC, and
 * removes it afterwards. Cover tests write real short movies with a known red-over-blue picture
 * into the clip folder. They then read colours back from each cover and look in the shared image
 * cache for what was stored under its key. Day groups are a snapshot taken by loadDayData and read
 * through getters that take a day index.
 */
#include "storage/IWVideoManagerEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "kit/base/ModelDateConversion.h"
#include "kit/base/Paths.h"
#include "kit/image/ImageCache.h"
#include "kit/media/MovieWriter.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/Screen.h"
#include "storage/IWDBService.h"
#include "ui/JsonDateConversion.h"

namespace {

namespace fs = std::filesystem;

class IWVideoManagerEngineTest : public kit::testing::AppTest {
protected:
    // The conversion is set after the base SetUp and reset before the base TearDown, bracketing
    // each test.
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

    // Builds a row with only a name and a creation time; every other column keeps its default.
    static IWDBJvVideos clip(const std::string& name, double seconds) {
        IWDBJvVideos v;
        v.video_name = name;
        v.create_time = kit::Date::fromTimeIntervalSince1970(seconds);
        return v;
    }
    // insert reports failure as the minimum int64 value, so that value is checked before the id is
    // used.
    int64_t add(const std::string& name, double seconds) {
        const int64_t id = engine.insert(clip(name, seconds));
        EXPECT_NE(id, std::numeric_limits<int64_t>::min()) << name;
        return id;
    }
    // Rows without a name show as "?", so a comparison of names still fails readably.
    static std::vector<std::string> names(const std::vector<IWDBJvVideos>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.video_name.value_or("?"));
        return out;
    }

    // Each test gets its own engine. Other engines made inside a test share the database but not
    // the day groups.
    IWVideoManagerEngine engine;
};

// 2026-06-15 00:00:00 UTC, 08:00 in the device's zone.
constexpr double kMidnightUtc = 1781481600;

// The folder must not exist before the first request, and asking for it creates it.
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

// Writes through one engine and reads through another, showing that rows live in the database
// rather than in an engine.
TEST_F(IWVideoManagerEngineTest, RowsGoThroughTheSharedDatabase) {
    const int64_t id = engine.insert(clip("1781481600.mp4", kMidnightUtc));
    ASSERT_NE(id, std::numeric_limits<int64_t>::min());

    // Another engine (another screen) sees the same table.
    IWVideoManagerEngine other;
    auto row = other.getVideo(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->video_name, "1781481600.mp4");
    EXPECT_EQ(row->create_time, kit::Date::fromTimeIntervalSince1970(kMidnightUtc));

    // Copies the stored row, sets the upload fields and writes it back under the same id.
    IWDBJvVideos uploaded = *row;
    uploaded.qn_key = "clips/1781481600.mp4";
    uploaded.qn_bucket = 2;
    EXPECT_TRUE(engine.updateVideo(uploaded, id));
    EXPECT_EQ(other.getVideo(id)->qn_key, "clips/1781481600.mp4");
    EXPECT_EQ(other.getVideo(id)->qn_bucket, 2);
    // An id past the last row yields nullopt, not an empty row.
    EXPECT_EQ(other.getVideo(id + 1), std::nullopt);

    const int64_t newer = engine.insert(clip("newer.mp4", kMidnightUtc + 60));
    // The row inserted last, which is also the newest by time, is what getLastVideo returns.
    EXPECT_EQ(other.getLastVideo()->video_id, newer);
}

// Before loadDayData the groups are nullopt; after loading an empty table they are an empty map,
// and every index getter falls back to 0 or nullopt.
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

    // Days run newest first, and within a day the clips also run newest first. A day's date is its
    // newest clip's time: d at 23:00 UTC and b at 23:59:59 UTC share the earlier UTC day, with b
    // the newer.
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
    // Indices past the end or below zero give nullopt or 0 rather than failing.
    EXPECT_EQ(engine.getDayVideos(3), std::nullopt);
    EXPECT_EQ(engine.getDayVideos(-1), std::nullopt);
    EXPECT_EQ(engine.getDayVideosCount(3), 0);
    EXPECT_EQ(engine.getDayDate(3), std::nullopt);
}

// loadDayData keeps its own copy of the grouping, so rows inserted later stay invisible until that
// engine loads again.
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
    // After reloading, c sits alone on the later UTC day, which comes first.
    EXPECT_EQ(names(*engine.getDayVideos(0)), std::vector<std::string>{"c"});
}

// A frame whose top half is red and bottom half blue, as stored in the file.
kit::RgbaFrame redOverBlue(int width, int height) {
    // The base frame is blue (0, 0, 230). The loop makes the rows above the middle red by setting
    // red to 230 and blue to 0, with green left at 0. Pixels are RGBA, four bytes each, stored row
    // by row.
    kit::RgbaFrame f = kit::solidFrame(width, height, 0, 0, 230);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &f.pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = 230;
            p[2] = 0;
        }
    return f;
}

enum class Hue { Red, Blue, Other };
// Samples the pixel at a fraction of the width and height. The thresholds allow for colour drift;
// anything neither clearly red nor clearly blue is Other.
Hue hueAt(const kit::Image& image, double fx, double fy) {
    const auto p = image.pixel(static_cast<int>(fx * image.pixelWidth()),
                               static_cast<int>(fy * image.pixelHeight()));
    if (p.r > 150 && p.b < 80) return Hue::Red;
    if (p.b > 150 && p.r < 80) return Hue::Blue;
    return Hue::Other;
}

// Adds helpers that put real movie files in the clip folder and inspect the shared image cache.
class IWVideoManagerEngineCoverTest : public IWVideoManagerEngineTest {
protected:
    // A real clip in the clip folder and its row; the clip's number.
    int64_t record(const std::string& name, int rotationDegrees = 0) {
        // Writes a 160x120 movie of three identical frames, optionally tagged with a rotation,
        // then inserts a row named after it and returns the row id.
        kit::MovieWriter::Options options;
        options.width = 160;
        options.height = 120;
        options.rotationDegrees = rotationDegrees;
        auto written = kit::writeMovie(IWVideoManagerEngine::getVideoDocument() / name, options, 3,
                                       [](int) { return redOverBlue(160, 120); });
        EXPECT_TRUE(written) << written.error();
        return add(name, kMidnightUtc);
    }
    static fs::path clipFile(const std::string& name) {
        return IWVideoManagerEngine::getVideoDocument() / name;
    }
    // Nothing under the key, in memory or on disk.
    static bool nothingStored(int64_t id, kit::Size size) {
        // A cover counts as stored if either the memory cache holds the key or the disk path for
        // the key exists.
        auto cache = kit::ImageCache::shared();
        const std::string key = IWVideoManagerEngine::coverKey(id, size);
        return !cache->imageFromMemoryCacheForKey(key) && !fs::exists(cache->diskPathForKey(key));
    }
};

TEST_F(IWVideoManagerEngineCoverTest, CoverIsTheFirstFrameFilledIntoTheSize) {
    // With the screen at scale 2, covers of exactly the requested pixel size show that the scale
    // is ignored.
    ASSERT_EQ(kit::Screen::main().scale(), 2) << "covers must not follow the screen's scale";
    struct Case {
        const char* name;
        int rotation;
        kit::Size size;
        // Where the stored top (red) half ends up once the clip stands as filmed.
        Hue top, bottom, left, right;
    };
    // In the 90 degree clip the stored red top half ends up on the right, so the portrait cover is
    // checked across its width instead.
    const Case cases[] = {
        {"upright.mp4", 0, {80, 80}, Hue::Red, Hue::Blue, Hue::Other, Hue::Other},
        {"portrait.mp4", 90, {60, 100}, Hue::Other, Hue::Other, Hue::Blue, Hue::Red},
        {"wide.mp4", 0, {120, 30}, Hue::Red, Hue::Blue, Hue::Other, Hue::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t id = record(c.name, c.rotation);
        auto cover = engine.getVideCover(id, c.size);
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->size(), c.size);
        EXPECT_EQ(cover->pixelWidth(), static_cast<int>(c.size.width));
        EXPECT_EQ(cover->pixelHeight(), static_cast<int>(c.size.height));
        // Upright cases check top against bottom; the rotated case checks left against right.
        if (c.top != Hue::Other) {
            EXPECT_EQ(hueAt(*cover, 0.5, 0.1), c.top);
            EXPECT_EQ(hueAt(*cover, 0.5, 0.9), c.bottom);
        } else {
            EXPECT_EQ(hueAt(*cover, 0.1, 0.5), c.left);
            EXPECT_EQ(hueAt(*cover, 0.9, 0.5), c.right);
        }
    }
}

// Each size gets its own cover and its own disk entry, with the size written as {w, h} at the end
// of the key.
TEST_F(IWVideoManagerEngineCoverTest, ACoverIsMadeOncePerSizeThenComesFromTheImageCache) {
    const int64_t id = record("1781481600.mp4");
    const kit::Size small{80, 80};
    const kit::Size tall{40, 60};
    auto first = engine.getVideCover(id, small);
    ASSERT_TRUE(first);
    auto other = engine.getVideCover(id, tall);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->size(), tall) << "another size makes another cover";
    auto cache = kit::ImageCache::shared();
    EXPECT_TRUE(fs::exists(cache->diskPathForKey("vd_cover_" + std::to_string(id) + "_{80, 80}")));
    EXPECT_TRUE(fs::exists(cache->diskPathForKey("vd_cover_" + std::to_string(id) + "_{40, 60}")));

    // With the clip gone, both covers still come back: from memory, then from disk.
    ASSERT_TRUE(fs::remove(clipFile("1781481600.mp4")));
    IWVideoManagerEngine another;
    // A new engine gets the very same image object back from memory, so the cache is shared rather
    // than held per engine.
    EXPECT_EQ(another.getVideCover(id, small), first);
    // With memory dropped and the clip gone, both covers can only come back from disk.
    cache->clearMemory();
    for (kit::Size size : {small, tall}) {
        auto again = another.getVideCover(id, size);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->size(), size);
    }
    EXPECT_TRUE(cache->imageFromDiskCacheForKey(IWVideoManagerEngine::coverKey(id, small))
                    ->samePixels(*first));
    // A size never asked for needs the clip, which has gone.
    EXPECT_EQ(another.getVideCover(id, {80.5, 40}), nullptr);
}

// Three failures are tried: the movie removed, a file that is not a movie, and an id with no row.
// None may leave anything under the cover key.
TEST_F(IWVideoManagerEngineCoverTest, NoCoverAndNothingStoredWithoutAReadableClip) {
    const int64_t missing = record("missing.mp4");
    ASSERT_TRUE(fs::remove(clipFile("missing.mp4")));
    const int64_t garbage = add("garbage.mp4", kMidnightUtc);
    { std::ofstream(clipFile("garbage.mp4")) << "not a movie"; }
    const kit::Size size{80, 80};

    struct Case {
        const char* name;
        int64_t id;
    };
    const Case cases[] = {
        {"file gone", missing},
        {"not a movie", garbage},
        {"no such clip", garbage + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine.getVideCover(c.id, size), nullptr);
        EXPECT_TRUE(nothingStored(c.id, size));
    }

    // Nothing was stored, so once the clip is back the next call makes the cover.
    auto written =
        kit::writeMovie(clipFile("missing.mp4"), {}, 2, [](int) { return redOverBlue(320, 240); });
    ASSERT_TRUE(written) << written.error();
    // The failed attempt must not have stored a negative result, or this call would still return
    // null.
    auto cover = engine.getVideCover(missing, size);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), size);
}

TEST_F(IWVideoManagerEngineCoverTest, OnlyAPlainFileNameInTheClipFolderIsRead) {
    // Real clips outside the clip folder that a crafted name could reach.
    const fs::path outside = kit::Paths::documents() / "Jorvista" / "outside.mp4";
    const fs::path nested = clipFile("sub") / "nested.mp4";
    fs::create_directories(nested.parent_path());
    for (const auto& file : {outside, nested}) {
        auto written = kit::writeMovie(file, {}, 2, [](int) { return redOverBlue(320, 240); });
        ASSERT_TRUE(written) << written.error();
    }
    // Empty and dot names, climbing and nested paths, an absolute path, and a name with an
    // embedded NUL followed by a climb; the explicit length keeps the bytes after the first NUL.
    const std::string names[] = {
        "",
        ".",
        "..",
        "../outside.mp4",
        "sub/nested.mp4",
        outside.string(),
        std::string("clip.mp4\0../outside.mp4", 24),
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const int64_t id = engine.insert(clip(name, kMidnightUtc));
        ASSERT_NE(id, std::numeric_limits<int64_t>::min());
        // The row keeps the name byte for byte, so the null cover comes from the cover lookup, not
        // from the database.
        ASSERT_EQ(engine.getVideo(id)->video_name, name);
        EXPECT_EQ(engine.getVideCover(id, {80, 80}), nullptr);
        EXPECT_TRUE(nothingStored(id, {80, 80}));
    }
}

// Zero, negative, half-pixel, NaN, infinite and oversized sizes all give null and store nothing,
// while a 1 by 1 cover still works.
TEST_F(IWVideoManagerEngineCoverTest, SizesThatCannotBeDrawnGiveNoCover) {
    const int64_t id = record("clip.mp4");
    const kit::Size sizes[] = {
        {0, 80},
        {80, -1},
        {0.5, 0.5},
        {std::numeric_limits<double>::quiet_NaN(), 80},
        {std::numeric_limits<double>::infinity(), 80},
        {1e6, 1e6},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(IWVideoManagerEngine::sizeText(size));
        EXPECT_EQ(engine.getVideCover(id, size), nullptr);
        EXPECT_TRUE(nothingStored(id, size));
    }
    EXPECT_TRUE(engine.getVideCover(id, {1, 1})) << "one pixel is enough";
}

// Day numbers are floored UTC days since the epoch, so negative times round down: -1 second is day
// -1 and -86400.5 is day -2. kMidnightUtc is exactly 20619 times 86400.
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

// The size is printed like printf's %.17g: whole numbers have no decimal point, 0.1 shows 17
// significant digits, and 1e21 takes exponent form. The id is printed as an exact integer, even
// above 2^53.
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
