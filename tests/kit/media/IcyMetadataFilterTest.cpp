/*
 * Checks the filter that strips metadata blocks from an interleaved audio stream. `audioOf` builds
 * audio whose bytes vary with position, `interleaved` puts a block after each full interval, and
 * `filtered` feeds the result to one filter in fixed-size pieces. The first test expects the exact
 * audio back for every piece size, and the second covers parsing of the interval text.
 */
#include "kit/media/IcyMetadataFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::IcyMetadataFilter;

// Audio whose every byte tells its position, so a dropped, doubled or moved byte shows.
std::string audioOf(size_t size) {
    std::string audio(size, '\0');
    for (size_t i = 0; i < size; ++i)
        audio[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return audio;
}

// The audio as a station sends it: a block after every `interval` bytes, the blocks' lengths
// (in units of 16 bytes) taken in turn from `lengths`.
std::string interleaved(const std::string& audio, size_t interval,
                        const std::vector<uint8_t>& lengths) {
    std::string out;
    size_t block = 0;
    for (size_t at = 0; at < audio.size(); at += interval) {
        out += audio.substr(at, interval);
        // A short final chunk gets no block after it, but audio that ends exactly on an interval
        // does: with 400 bytes and an interval of 100, at=300 gives 400, which is not greater, so
        // a block follows; with 450 bytes, at=400 gives 500 > 450 and the loop stops.
        if (at + interval > audio.size()) break;
        const uint8_t length = lengths[block++ % lengths.size()];
        out += static_cast<char>(length);
        // `block` has already been incremented, so titles are numbered from 1.
        std::string text = "StreamTitle='" + std::to_string(block) + "';";
        // Pads with zeros, or truncates, to exactly length×16 bytes, so a length of 0 sends only
        // the length byte.
        text.resize(size_t{length} * 16, '\0');
        out += text;
    }
    return out;
}

// `body` is taken by value because the filter writes into the buffer it is handed.
std::string filtered(IcyMetadataFilter& filter, std::string body, size_t piece) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        auto* bytes = reinterpret_cast<uint8_t*>(body.data() + at);
        const size_t n = std::min(piece, body.size() - at);
        // Appends the first N bytes of the piece, where N is the count `filter` returns, so the
        // filter must leave the audio it keeps at the front of that piece.
        out.append(reinterpret_cast<const char*>(bytes), filter.filter(bytes, n));
    }
    return out;
}

TEST(IcyMetadataFilter, KeepsExactlyTheAudioWhateverThePiecesTheBodyArrivesIn) {
    struct Case {
        const char* name;
        size_t audio;
        size_t interval;
        std::vector<uint8_t> lengths;
    };
    const Case cases[] = {
        {"empty blocks only", 5000, 100, {0}},
        {"titles and empty blocks", 5000, 100, {2, 0, 0, 1}},
        {"the longest block there is", 3000, 512, {255}},
        {"an interval of one byte", 300, 1, {0, 1}},
        {"the body ends on a block", 400, 100, {1}},
        {"the body ends inside the audio", 450, 100, {1}},
        {"a station's usual interval", 100000, 16000, {3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string audio = audioOf(c.audio);
        const std::string body = interleaved(audio, c.interval, c.lengths);
        // The sizes split the body on and off block boundaries, from single bytes up to the whole
        // body at once.
        for (size_t piece : {size_t{1}, size_t{7}, size_t{16}, c.interval, c.interval + 1,
                             c.interval + 17, body.size()}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            // A new filter for each run, since it carries its place in the stream from one call to
            // the next.
            IcyMetadataFilter filter(c.interval);
            EXPECT_EQ(filtered(filter, body, piece), audio);
        }
    }
}

// Surrounding spaces are accepted; zero, signs, suffixes, hex, empty or blank text, and values too
// large to hold all give no interval.
TEST(IcyMetadataFilter, TheIntervalIsAPositiveNumberOrNone) {
    struct Case {
        std::string value;
        std::optional<size_t> interval;
    };
    const Case cases[] = {
        {"16000", 16000},
        {" 8192 ", 8192},
        {"1", 1},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"8k", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.value + "\"");
        EXPECT_EQ(IcyMetadataFilter::intervalFrom(c.value), c.interval);
    }
}

}  // namespace
