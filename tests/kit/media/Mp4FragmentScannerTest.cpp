#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/media/Mp4FragmentScanner.h"
#include "kit/media/Mp4Reader.h"
#include "kit/testing/AppTest.h"
#include "tests/support/FragmentedMovie.h"

namespace {

using jvtest::TopBox;

// The box reader's summary of a movie's header, as a stream gives it (the header bytes only).
kit::Mp4Summary headerOf(const std::string& movie) {
    auto outcome = kit::Mp4Reader::parse(
        movie.size(), [&](uint64_t offset, uint64_t length) -> std::optional<std::string_view> {
            return std::string_view(movie).substr(offset, length);
        });
    auto* summary = std::get_if<kit::Mp4Summary>(&outcome);
    EXPECT_NE(summary, nullptr);
    return summary ? *summary : kit::Mp4Summary{};
}

class FragmentWalk : public ::testing::Test {
protected:
    kit::testing::TempDir dir;
};

// Without a fragment duration, a streamed fragmented movie is as long as the fragments read so
// far: its header alone says nothing, each fragment read adds its second, and the end of the
// movie is known only once every box up to the end of the file has been walked, whatever the
// pieces' sizes.
TEST_F(FragmentWalk, TheDurationGrowsWithEachFragmentRead) {
    const std::string movie =
        jvtest::writeFragmentedMovie(dir.path() / "neither.mp4", 30, {false, false});
    const auto header = headerOf(movie);
    EXPECT_TRUE(header.fragmented);
    EXPECT_FALSE(header.durationIsWhole);
    EXPECT_EQ(header.duration, 0);
    std::vector<size_t> fragmentEnds;
    for (const auto& b : jvtest::topLevelBoxes(movie))
        if (b.type == "moof") fragmentEnds.push_back(b.end);
    ASSERT_EQ(fragmentEnds.size(), 3u);
    const size_t lastBoxStart = jvtest::topLevelBoxes(movie).back().start;

    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, movie.size()}) {
        SCOPED_TRACE(piece);
        kit::Mp4FragmentScanner walk(header, movie.size());
        size_t read = 0;
        for (size_t at = 0; at < movie.size(); at += piece) {
            walk.add(at, std::string_view(movie).substr(at, piece));
            const size_t upTo = std::min(movie.size(), at + piece);
            // Each fragment counts once the whole of it has come, and not before.
            while (read < fragmentEnds.size() && fragmentEnds[read] <= upTo)
                ++read;
            EXPECT_NEAR(walk.duration(), static_cast<double>(read), 1e-9) << upTo;
            // The end is known once the last box's header has come: nothing can follow it.
            EXPECT_EQ(walk.reachedEnd(), upTo >= lastBoxStart + 8);
        }
        EXPECT_FALSE(walk.stopped());
    }
}

// Bytes beyond a gap wait for the bytes before them; bytes that come again change nothing.
TEST_F(FragmentWalk, APieceAfterAGapWaitsForTheBytesBeforeIt) {
    const std::string movie =
        jvtest::writeFragmentedMovie(dir.path() / "neither.mp4", 30, {false, false});
    const auto header = headerOf(movie);
    kit::Mp4FragmentScanner walk(header, movie.size());
    const size_t half = movie.size() / 2;
    walk.add(half, std::string_view(movie).substr(half));
    EXPECT_EQ(walk.duration(), 0);
    walk.add(0, std::string_view(movie).substr(0, half));
    walk.add(0, std::string_view(movie).substr(0, half));
    EXPECT_FALSE(walk.reachedEnd());
    walk.add(half - 10, std::string_view(movie).substr(half - 10));
    EXPECT_TRUE(walk.reachedEnd());
    EXPECT_NEAR(walk.duration(), 3.0, 1e-9);
}

// A box that cannot be read stops the walk where it stands; what was read stays.
TEST_F(FragmentWalk, ABoxThatCannotBeReadStopsTheWalk) {
    const std::string movie =
        jvtest::writeFragmentedMovie(dir.path() / "neither.mp4", 30, {false, false});
    const auto header = headerOf(movie);
    std::vector<TopBox> moofs, mdats;
    for (const auto& b : jvtest::topLevelBoxes(movie)) {
        if (b.type == "moof") moofs.push_back(b);
        if (b.type == "mdat") mdats.push_back(b);
    }
    auto with = [&](size_t at, uint64_t value) {
        std::string bytes = movie;
        jvtest::writeBigEndian(bytes, at, 4, value);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        double duration;
    };
    const Case cases[] = {
        {"media data past the end", with(mdats[1].start, 0xfffffff0), 2},
        {"media data running to the end", with(mdats[1].start, 0), 2},
        {"a fragment past the end", with(moofs[2].start, 0xfffffff0), 2},
        {"a fragment of 64-bit size past the end", with(moofs[2].start, 1), 2},
        {"a fragment that does not read", with(moofs[1].start + 8, 0xffff), 1},
        {"a box of 64-bit size at the very end", movie + std::string("\0\0\0\1free", 8), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Mp4FragmentScanner walk(header, c.bytes.size());
        for (size_t at = 0; at < c.bytes.size(); at += 1000)
            walk.add(at, std::string_view(c.bytes).substr(at, 1000));
        EXPECT_TRUE(walk.stopped());
        EXPECT_FALSE(walk.reachedEnd());
        EXPECT_NEAR(walk.duration(), c.duration, 1e-9);
    }
}

}  // namespace
