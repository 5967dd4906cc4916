#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/media/Mp4Reader.h"
#include "kit/testing/AppTest.h"
#include "tests/support/FragmentedMovie.h"

namespace {

using jvtest::FragmentedMovieForm;
using jvtest::TopBox;
using kit::testing::TempDir;

bool wholeMovie(const std::string& bytes) {
    return kit::Mp4Reader::spansWholeMovie(
        bytes.size(), [&](uint64_t offset, uint64_t length) -> std::optional<std::string_view> {
            if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
            return std::string_view(bytes).substr(offset, length);
        });
}

std::vector<TopBox> boxesOfType(const std::vector<TopBox>& boxes, const std::string& type) {
    std::vector<TopBox> out;
    for (const auto& b : boxes)
        if (b.type == type) out.push_back(b);
    return out;
}

// Where the first box of a type starts inside [from, to), looking into the containers on the
// way ("moov", "mvex", "moof", "traf", "mfra").
size_t innerBoxAt(const std::string& bytes, size_t from, size_t to, const std::string& type) {
    for (const auto& b : jvtest::boxesIn(bytes, from, to)) {
        if (b.type == type) return b.start;
        if (b.type == "moov" || b.type == "mvex" || b.type == "moof" || b.type == "traf" ||
            b.type == "mfra") {
            if (size_t at = innerBoxAt(bytes, b.start + 8, b.end, type)) return at;
        }
    }
    return 0;
}

// Three fragmented movies of 3 s (one fragment a second), written once: with the fragment
// index and the fragment duration, with only one of them, and with neither.
class FragmentedMp4 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        both = jvtest::writeFragmentedMovie(dir->path() / "both.mp4", 30, {true, true});
        durationOnly = jvtest::writeFragmentedMovie(dir->path() / "mehd.mp4", 30, {false, true});
        indexOnly = jvtest::writeFragmentedMovie(dir->path() / "mfra.mp4", 30, {true, false});
        neither = jvtest::writeFragmentedMovie(dir->path() / "neither.mp4", 30, {false, false});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static inline TempDir* dir = nullptr;
    static inline std::string both, durationOnly, indexOnly, neither;
};

TEST_F(FragmentedMp4, TheMoviesAreFragmentedAsTheTestsNeedThem) {
    for (const std::string* movie : {&both, &durationOnly, &indexOnly, &neither}) {
        const auto boxes = jvtest::topLevelBoxes(*movie);
        ASSERT_EQ(boxes.back().end, movie->size());
        EXPECT_EQ(boxesOfType(boxes, "moof").size(), 3u);
        EXPECT_EQ(boxesOfType(boxes, "mdat").size(), 3u);
        EXPECT_NE(innerBoxAt(*movie, 0, movie->size(), "mvex"), 0u);
        const bool indexed = movie == &both || movie == &indexOnly;
        EXPECT_EQ(boxes.back().type, indexed ? "mfra" : "mdat");
        const bool withDuration = movie == &both || movie == &durationOnly;
        EXPECT_EQ(innerBoxAt(*movie, 0, movie->size(), "mehd") != 0, withDuration);
    }
}

// A fragmented movie sent without a length is taken whole only where its own boxes prove its
// end: the fragment index closing it, or the fragment duration reached by its samples. Cut
// between two fragments, its top-level boxes still span the bytes exactly and it still has its
// movie box and media data, which is all a movie without fragments needs.
TEST_F(FragmentedMp4, OnlyAFragmentedMovieWhoseBoxesProveItsEndIsWhole) {
    auto ends = [](const std::string& movie, const std::string& type) {
        std::vector<size_t> out;
        for (const auto& b : boxesOfType(jvtest::topLevelBoxes(movie), type))
            out.push_back(b.end);
        return out;
    };
    auto starts = [](const std::string& movie, const std::string& type) {
        std::vector<size_t> out;
        for (const auto& b : boxesOfType(jvtest::topLevelBoxes(movie), type))
            out.push_back(b.start);
        return out;
    };
    // A box's size field set to 0: it runs to the end of the file.
    auto runsToTheEnd = [](std::string movie, size_t boxStart) {
        jvtest::writeBigEndian(movie, boxStart, 4, 0);
        return movie;
    };
    auto withField = [](std::string movie, size_t at, uint64_t value, int width = 4) {
        jvtest::writeBigEndian(movie, at, width, value);
        return movie;
    };
    const size_t indexAt = starts(indexOnly, "mfra").front();
    const size_t mfroAt = innerBoxAt(indexOnly, 0, indexOnly.size(), "mfro");
    const size_t tfraAt = innerBoxAt(indexOnly, 0, indexOnly.size(), "tfra");
    const size_t mehdAt = innerBoxAt(durationOnly, 0, durationOnly.size(), "mehd");
    const size_t tfhdAt = innerBoxAt(durationOnly, 0, durationOnly.size(), "tfhd");
    const std::string indexOfTheWhole = indexOnly.substr(indexAt);
    // The last fragment's run says where its media data starts, from the fragment's first byte.
    const size_t lastRunAt =
        innerBoxAt(indexOnly, starts(indexOnly, "moof").back(), indexOnly.size(), "trun");
    // Where the index's first entry gives its fragment's place.
    const bool wideIndex = indexOnly[tfraAt + 8] == 1;
    const size_t firstPlaceAt = tfraAt + 24 + (wideIndex ? 8 : 4);

    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    const Case cases[] = {
        {"index and duration", both, true},
        {"duration, no index", durationOnly, true},
        {"index, no duration", indexOnly, true},
        {"neither index nor duration", neither, false},
        {"index and duration, cut before the index", both.substr(0, starts(both, "mfra").front()),
         true},
        {"index, cut before it", indexOnly.substr(0, indexAt), false},
        {"duration, cut after the first fragment",
         durationOnly.substr(0, ends(durationOnly, "mdat")[0]), false},
        {"duration, cut after the second fragment",
         durationOnly.substr(0, ends(durationOnly, "mdat")[1]), false},
        {"index, cut after the second fragment", indexOnly.substr(0, ends(indexOnly, "mdat")[1]),
         false},
        {"both, cut after the second fragment", both.substr(0, ends(both, "mdat")[1]), false},
        {"duration, cut inside the last fragment's media",
         durationOnly.substr(0, ends(durationOnly, "mdat")[2] - 100), false},
        {"index, cut inside a fragment box", indexOnly.substr(0, starts(indexOnly, "moof")[1] + 20),
         false},
        {"index, cut inside the index", indexOnly.substr(0, indexOnly.size() - 4), false},
        {"duration, the movie box alone", durationOnly.substr(0, starts(durationOnly, "moof")[0]),
         false},
        {"cut after the second fragment, the whole movie's index after it",
         indexOnly.substr(0, ends(indexOnly, "mdat")[1]) + indexOfTheWhole, false},
        {"duration, its last media data running to the end",
         runsToTheEnd(durationOnly, starts(durationOnly, "mdat")[2]), false},
        {"index, running to the end", runsToTheEnd(indexOnly, indexAt), false},
        {"index, its closing size another", withField(indexOnly, mfroAt + 12, 64), false},
        {"index, a fragment's place another",
         withField(indexOnly, firstPlaceAt, starts(indexOnly, "moof")[0] + 8, wideIndex ? 8 : 4),
         false},
        {"index naming a track the movie has not", withField(indexOnly, tfraAt + 12, 9), false},
        {"duration longer than the samples reach",
         withField(durationOnly, mehdAt + 12,
                   jvtest::readBigEndian(durationOnly, mehdAt + 12, 4) + 1),
         false},
        {"duration just reached",
         withField(durationOnly, mehdAt + 12,
                   jvtest::readBigEndian(durationOnly, mehdAt + 12, 4) - 1),
         true},
        {"a fragment of a track the movie has not", withField(durationOnly, tfhdAt + 12, 7), false},
        {"index, the last fragment's media past the bytes",
         withField(indexOnly, lastRunAt + 16, 0x7fff0000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wholeMovie(c.bytes), c.whole);
    }
}

// Every cut of each movie, one byte at a time: only its whole length, and for a movie whose
// fragment duration is reached, the end of its last fragment, prove an end.
TEST_F(FragmentedMp4, NoOtherCutOfAFragmentedMovieIsWhole) {
    for (const std::string* movie : {&both, &durationOnly, &indexOnly, &neither}) {
        const auto mdats = boxesOfType(jvtest::topLevelBoxes(*movie), "mdat");
        const bool withDuration = movie == &both || movie == &durationOnly;
        const bool indexed = movie == &both || movie == &indexOnly;
        std::vector<size_t> whole;
        for (size_t length = 0; length <= movie->size(); ++length)
            if (wholeMovie(movie->substr(0, length))) whole.push_back(length);
        std::vector<size_t> expected;
        if (withDuration) expected.push_back(mdats.back().end);
        if (indexed) expected.push_back(movie->size());
        EXPECT_EQ(whole, expected);
    }
}

// Sizes and counts that lie, in every box the proof reads: it refuses them without reading
// outside the bytes (the sanitizers watch) and without counting what is not there.
TEST_F(FragmentedMp4, BoxesThatLieAboutTheirSizesAreRefused) {
    const auto boxes = jvtest::topLevelBoxes(durationOnly);
    const size_t moof = boxesOfType(boxes, "moof")[0].start;
    const size_t mehd = innerBoxAt(durationOnly, 0, durationOnly.size(), "mehd");
    const size_t trun = innerBoxAt(durationOnly, moof, durationOnly.size(), "trun");
    const size_t tfdt = innerBoxAt(durationOnly, moof, durationOnly.size(), "tfdt");
    const size_t traf = innerBoxAt(durationOnly, moof, durationOnly.size(), "traf");
    auto with = [&](size_t at, int width, uint64_t value) {
        std::string bytes = durationOnly;
        jvtest::writeBigEndian(bytes, at, width, value);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a fragment as long as can be said", with(moof, 4, 0xffffffff)},
        {"a fragment of 64-bit size past the end", with(moof, 4, 1)},
        {"a fragment's part past the fragment", with(traf, 4, 0xfffffff0)},
        {"a part's header of 1 byte", with(traf + 8, 4, 9)},
        {"samples counted past the run", with(trun + 12, 4, 0xffffffff)},
        {"a run of 8 bytes", with(trun, 4, 8)},
        {"a base time cut to its header", with(tfdt, 4, 8)},
        {"a fragment duration cut to its header", with(mehd, 4, 8)},
        {"a fragment duration of 0", with(mehd + 12, 4, 0)},
        {"a movie box past the end", with(boxes[1].start, 4, 0x7fffffff)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(wholeMovie(c.bytes));
    }
    // The same lies, every byte of the fragment boxes overwritten one at a time: whatever the
    // answer, the reader stays inside the bytes.
    for (const auto& f : boxesOfType(boxes, "moof")) {
        for (size_t at = f.start; at < f.end; ++at) {
            std::string bytes = durationOnly;
            bytes[at] = static_cast<char>(~bytes[at]);
            (void)wholeMovie(bytes);
        }
    }
}

// A fragmented movie on disk is as long as its fragments reach; a header alone says nothing.
TEST_F(FragmentedMp4, AFragmentedFileIsAsLongAsItsFragments) {
    for (const char* name : {"both.mp4", "mehd.mp4", "mfra.mp4", "neither.mp4"}) {
        SCOPED_TRACE(name);
        auto summary = kit::Mp4Reader::parseFile(dir->path() / name);
        ASSERT_TRUE(summary) << summary.error();
        EXPECT_NEAR(summary->duration, 3.0, 1e-6);
        EXPECT_TRUE(summary->hasVideoTrack);
    }
}

}  // namespace
