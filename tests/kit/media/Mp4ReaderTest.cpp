/*
 * Checks Mp4Reader::spansWholeMovie, which decides whether a movie's top-level boxes cover exactly
 * the bytes it is given, using only a length and a callback that reads byte ranges. Two real
 * movies are written with MovieWriter: one has its moov index before mdat and the other after it.
 * Both are then cut, padded or altered into cases whose answer is known. spansWhole passes each
 * case through a callback that serves ranges of an in-memory string. topLevelBoxAt finds the box
 * offsets used to choose where to cut.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kit/media/MovieWriter.h"
#include "kit/media/Mp4Reader.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::testing::TempDir;

std::string movieBytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns four bytes, most significant first, as box sizes are stored; for example 20 gives 00 00
// 00 14.
std::string bigEndian32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Where each top-level box of a well-formed movie starts, by type.
size_t topLevelBoxAt(const std::string& bytes, const std::string& type) {
    // Steps from box to box using each box's 32-bit size. A size below 8, such as 0 (runs to the
    // end) or 1 (a 64-bit size follows), cannot be stepped over, so the walk stops and the lookup
    // fails with offset 0.
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        uint64_t size = (uint64_t(p[0]) << 24) | (uint64_t(p[1]) << 16) | (uint64_t(p[2]) << 8) |
                        uint64_t(p[3]);
        if (bytes.compare(at + 4, 4, type) == 0) return at;
        if (size < 8) break;
        at += size;
    }
    ADD_FAILURE() << "no top-level box " << type;
    return 0;
}

bool spansWhole(const std::string& bytes) {
    return kit::Mp4Reader::spansWholeMovie(
        bytes.size(), [&](uint64_t offset, uint64_t length) -> std::optional<std::string_view> {
            // A range past the end gets no answer, and spansWholeMovie must count that as not
            // whole, as the last check shows.
            if (offset + length > bytes.size()) return std::nullopt;
            return std::string_view(bytes).substr(offset, length);
        });
}

// A movie that arrived without a length is whole only when its top-level boxes end exactly
// where the bytes do, with the index and the media among them; wherever it was cut, it is not.
TEST(Mp4Reader, OnlyBytesThatTheTopLevelBoxesSpanExactlyAreAWholeMovie) {
    TempDir dir;
    auto write = [&](const char* name, bool indexFirst) {
        auto file = dir.path() / name;
        kit::MovieWriter::Options options;
        options.width = 64;
        options.height = 48;
        options.framesPerSecond = 10;
        options.indexFirst = indexFirst;
        auto written = kit::writeMovie(file, options, 20, [](int n) {
            return kit::solidFrame(64, 48, static_cast<uint8_t>(n * 10), 40, 90);
        });
        EXPECT_TRUE(written) << written.error();
        return movieBytesOf(file);
    };
    const std::string first = write("first.mp4", true);
    const std::string last = write("last.mp4", false);
    ASSERT_LT(topLevelBoxAt(first, "moov"), topLevelBoxAt(first, "mdat"));
    ASSERT_LT(topLevelBoxAt(last, "mdat"), topLevelBoxAt(last, "moov"));
    const size_t firstMdat = topLevelBoxAt(first, "mdat");
    const size_t lastMoov = topLevelBoxAt(last, "moov");

    std::string firstMdatToTheEnd = first;
    // A size field of 0 lets mdat run to wherever the bytes end, so the boxes no longer fix the
    // end and the case below expects false.
    firstMdatToTheEnd.replace(firstMdat, 4, bigEndian32(0));
    // A movie box and media data whose size takes the 64-bit form.
    const std::string large = bigEndian32(8) + "moov" + bigEndian32(1) + "mdat" + bigEndian32(0) +
                              bigEndian32(20) + "abcd";

    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    // large is 28 bytes: an empty 8-byte moov, then an mdat with size field 1 and a 64-bit size of
    // 20, which covers its 16 header bytes and abcd.
    const Case cases[] = {
        {"index first, whole", first, true},
        {"index last, whole", last, true},
        {"a free box after the end", first + bigEndian32(8) + "free", true},
        {"a 64-bit box size", large, true},
        {"index first, cut inside the media", first.substr(0, firstMdat + 100), false},
        {"index first, cut before the media box", first.substr(0, firstMdat), false},
        {"index first, one byte short", first.substr(0, first.size() - 1), false},
        {"index last, cut before the index", last.substr(0, lastMoov), false},
        {"index last, cut inside the index", last.substr(0, lastMoov + 20), false},
        {"a 64-bit box size, cut", large.substr(0, large.size() - 1), false},
        {"bytes after the last box", first + "xyz", false},
        {"media data that runs to wherever the bytes end", firstMdatToTheEnd, false},
        {"nothing", "", false},
        {"not a movie", std::string(4000, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spansWhole(c.bytes), c.whole);
    }
    // A read the bytes cannot answer proves nothing.
    EXPECT_FALSE(kit::Mp4Reader::spansWholeMovie(
        first.size(), [](uint64_t, uint64_t) { return std::optional<std::string_view>(); }));
}

}  // namespace
