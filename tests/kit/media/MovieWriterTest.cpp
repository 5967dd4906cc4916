/*
 * Writes MP4 files from generated RGBA frames and reads them back through the movie-info and
 * first-frame readers. `halves` and the numbered pictures give frames whose orientation, colour
 * and digits survive encoding well enough to check. The tests cover the file layout, the refusals
 * and their messages, rotation metadata, awkward frame sizes, broken files and in-memory rotation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kit/media/FrameGrabber.h"
#include "kit/media/MovieWriter.h"
#include "kit/testing/AppTest.h"
#include "tests/support/AnySizeMovie.h"

namespace {

using kit::RgbaFrame;
using kit::testing::TempDir;

// Left half red, right half blue: tells every quarter turn apart.
RgbaFrame halves(int w, int h) {
    // The frame starts all red, and the loop repaints columns from w/2 onward blue. For an odd
    // width the middle column therefore goes to the blue side.
    RgbaFrame f = kit::solidFrame(w, h, 230, 20, 20);
    for (int y = 0; y < h; ++y) {
        for (int x = w / 2; x < w; ++x) {
            // Pixels are row-major with 4 bytes each; the cast to size_t keeps y*w from being
            // computed in int.
            uint8_t* p = &f.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = 20;
            p[1] = 20;
            p[2] = 230;
        }
    }
    return f;
}

bool reddish(const uint8_t* p) {
    // The thresholds are loose because encoding shifts the colours.
    return p[0] > 150 && p[2] < 100;
}
bool bluish(const uint8_t* p) {
    return p[2] > 150 && p[0] < 100;
}

kit::Image imageOf(const RgbaFrame& frame) {
    kit::Image image(frame.width, frame.height);
    // Copies as many bytes as the frame holds into the image, so an Image of the same width and
    // height must hold at least that many.
    std::copy(frame.pixels.begin(), frame.pixels.end(), image.bytes().begin());
    return image;
}

// Whether the numbered picture's bands are wide and tall enough to survive the encoding.
bool numberReadable(const RgbaFrame& frame) {
    return frame.width >= 64 && frame.height >= 16;
}

std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MovieWriter, WritesAPlayableMp4WithTheIndexFirst) {
    TempDir dir;
    auto file = dir.path() / "clip.mp4";
    // Twenty frames at 10 per second should give the 2-second duration checked below.
    auto written = kit::writeMovie(file, {.width = 64, .height = 48, .framesPerSecond = 10}, 20,
                                   [](int) { return halves(64, 48); });
    ASSERT_TRUE(written) << written.error();
    std::string bytes = fileBytes(file);
    ASSERT_GT(bytes.size(), 100u);
    // The first four bytes of the file are the first box's size, so its type starts at offset 4.
    EXPECT_EQ(bytes.substr(4, 4), "ftyp");
    auto moov = bytes.find("moov");
    auto mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    // `find` takes the first occurrence of each name anywhere in the bytes, and the index box must
    // come before the media data.
    EXPECT_LT(moov, mdat);

    auto info = kit::readMovieInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 48);
    EXPECT_EQ(info->rotationDegrees, 0);
    EXPECT_NEAR(info->duration, 2.0, 0.15);
}

TEST(MovieWriter, RefusesMoviesItCannotMake) {
    TempDir dir;
    struct Case {
        const char* name;
        std::filesystem::path file;
        kit::MovieWriter::Options options;
        std::string wantStart;
    };
    // Options left out take their defaults. A frame rate of 0 is reported as a movie-size error,
    // and the description is checked only by its start.
    const Case cases[] = {
        {"odd width", dir.path() / "odd.mp4", {.width = 33, .height = 48}, "movie size"},
        {"no frame rate", dir.path() / "still.mp4", {.framesPerSecond = 0}, "movie size"},
        {"unknown container", dir.path() / "clip.avi", {.container = "avi"}, "unknown container"},
        {"missing folder", dir.path() / "no" / "such" / "dir.mp4", {}, "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = kit::MovieWriter::create(c.file, c.options);
        ASSERT_FALSE(writer);
        EXPECT_EQ(writer.error().domain, "kit.media");
        // rfind with position 0 returns 0 only when the description starts with `wantStart`.
        EXPECT_EQ(writer.error().description.rfind(c.wantStart, 0), 0u) << writer.error();
        // A refused movie must leave no file behind.
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
}

TEST(MovieWriter, RefusesFramesOfAnotherSizeSoundWithoutATrackAndAnythingAfterTheEnd) {
    TempDir dir;
    auto created = kit::MovieWriter::create(dir.path() / "ok.mp4", {.width = 32, .height = 32});
    ASSERT_TRUE(created) << created.error();
    kit::MovieWriter& writer = **created;
    auto wrongSize = writer.appendFrame(kit::solidFrame(16, 16, 0, 0, 0));
    ASSERT_FALSE(wrongSize);
    EXPECT_EQ(wrongSize.error(),
              (kit::Error{"kit.media", -1, "frame size does not match the movie"}));
    const float samples[4] = {};
    // Refused because the movie was created without a sound track.
    auto silent = writer.appendAudio(samples, 4);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().description, "the movie has no sound track");

    EXPECT_TRUE(writer.appendFrame(kit::solidFrame(32, 32, 0, 0, 0)));
    EXPECT_TRUE(writer.finish());
    EXPECT_TRUE(writer.finish());  // a second finish changes nothing
    auto late = writer.appendFrame(kit::solidFrame(32, 32, 0, 0, 0));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().description, "the movie is already finished");
    // Only the one correctly sized frame appended before `finish` counts, out of three attempts.
    EXPECT_EQ(writer.framesWritten(), 1);
    auto info = kit::readMovieInfo(dir.path() / "ok.mp4");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 32);
}

TEST(FrameGrabber, FirstFrameStandsAsFilmedForEveryQuarterTurn) {
    struct Case {
        int rotation;
        int width, height;
        // where red and blue end up in the frame as displayed
        bool redTopOrLeft;
        bool vertical;  // halves split top/bottom instead of left/right
    };
    // Frames are always written 64×32; a quarter turn or three quarters swaps the displayed size
    // to 32×64.
    const Case cases[] = {
        {0, 64, 32, true, false},
        {90, 32, 64, true, true},     // the left half goes to the top
        {180, 64, 32, false, false},  // left becomes right
        {270, 32, 64, false, true},   // the left half goes to the bottom
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto file = dir.path() / ("r" + std::to_string(c.rotation) + ".mp4");
        ASSERT_TRUE(kit::writeMovie(
            file, {.width = 64, .height = 32, .framesPerSecond = 5, .rotationDegrees = c.rotation},
            3, [](int) { return halves(64, 32); }));
        auto info = kit::readMovieInfo(file);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->rotationDegrees, c.rotation);
        auto frame = kit::copyFirstFrame(file);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
        // Pixels are sampled at the quarter points across the axis the halves are split on, e.g.
        // (16,16) and (16,48) in a 32×64 frame.
        const uint8_t* first = c.vertical ? frame->pixel(c.width / 2, c.height / 4)
                                          : frame->pixel(c.width / 4, c.height / 2);
        const uint8_t* second = c.vertical ? frame->pixel(c.width / 2, 3 * c.height / 4)
                                           : frame->pixel(3 * c.width / 4, c.height / 2);
        EXPECT_EQ(reddish(first), c.redTopOrLeft);
        // `second` must be blue exactly when `first` is red.
        EXPECT_EQ(bluish(second), c.redTopOrLeft);
        EXPECT_EQ(bluish(first), !c.redTopOrLeft);
    }
}

TEST(MovieWriter, FramesOfAnyEvenSizeAreConvertedWhole) {
    TempDir dir;
    constexpr int kNumber = 0x5A;
    for (const auto size : jvtest::kAwkwardSizes) {
        // Odd sizes are skipped because `create` refuses them.
        if (size.width % 2 || size.height % 2) continue;  // refused, as above
        const auto name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        const auto file = dir.path() / (name + ".mp4");
        auto written = kit::writeMovie(
            file, {.width = size.width, .height = size.height, .framesPerSecond = 10}, 2,
            [&](int n) { return jvtest::numberedPicture(size.width, size.height, kNumber + n); });
        ASSERT_TRUE(written) << written.error();
        auto frame = kit::copyFirstFrame(file);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, size.width);
        EXPECT_EQ(frame->height, size.height);
        if (numberReadable(*frame)) {
            EXPECT_EQ(jvtest::readNumber(imageOf(*frame)), kNumber);
        }
    }
}

TEST(FrameGrabber, FirstFramesOfAnySizeComeWhole) {
    TempDir dir;
    constexpr int kNumber = 0xA5;
    for (const auto size : jvtest::kAwkwardSizes) {
        const auto name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        const auto file = dir.path() / (name + ".mp4");
        // This helper writes the movie, including the odd sizes that `writeMovie` refuses.
        ASSERT_NO_FATAL_FAILURE(
            jvtest::writeAnySizeMovie(file, size.width, size.height, 2, kNumber));
        auto frame = kit::copyFirstFrame(file);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width, size.width);
        ASSERT_EQ(frame->height, size.height);
        // The reader must fill every pixel of the frame as opaque, whatever the size.
        EXPECT_TRUE(jvtest::everyPixelOpaque(*frame));
        if (numberReadable(*frame)) {
            EXPECT_EQ(jvtest::readNumber(imageOf(*frame)), kNumber);
        }
    }
}

TEST(FrameGrabber, MissingOrUnreadableFilesGiveNothing) {
    TempDir dir;
    EXPECT_FALSE(kit::copyFirstFrame(dir.path() / "absent.mp4"));
    EXPECT_FALSE(kit::readMovieInfo(dir.path() / "absent.mp4"));
    auto junk = dir.path() / "junk.mp4";
    std::ofstream(junk) << "this is not a movie at all";
    EXPECT_FALSE(kit::copyFirstFrame(junk));
    // A directory in place of a file gives nothing either.
    EXPECT_FALSE(kit::copyFirstFrame(dir.path()));

    // A real movie cut short before its index is unreadable too.
    auto whole = dir.path() / "whole.mp4";
    ASSERT_TRUE(kit::writeMovie(whole, {.width = 32, .height = 32}, 5,
                                [](int) { return kit::solidFrame(32, 32, 9, 9, 9); }));
    std::string bytes = fileBytes(whole);
    auto cut = dir.path() / "cut.mp4";
    // Only the first 40 bytes are kept, which leaves no complete index.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 40);
    EXPECT_FALSE(kit::copyFirstFrame(cut));
}

TEST(RgbaFrame, RotationMovesCornersClockwise) {
    RgbaFrame f = kit::solidFrame(3, 2, 0, 0, 0);
    // Byte 0 is the red channel of pixel (0,0); every other byte stays black.
    f.pixels[0] = 255;  // top-left marked
    struct Case {
        int degrees;
        int w, h, x, y;
    };
    const Case cases[] = {{0, 3, 2, 0, 0},   {90, 2, 3, 1, 0},  {180, 3, 2, 2, 1},
                          {270, 2, 3, 0, 2}, {-90, 2, 3, 0, 2}, {450, 2, 3, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        auto r = kit::rotatedClockwise(f, c.degrees);
        ASSERT_EQ(r.width, c.w);
        ASSERT_EQ(r.height, c.h);
        EXPECT_EQ(r.pixel(c.x, c.y)[0], 255);
    }
}

}  // namespace
