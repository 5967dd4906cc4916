#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Geometry.h"

namespace kit {

// A track's clock as the movie box gives it, for reading its movie fragments.
struct Mp4TrackTiming {
    uint32_t id = 0;
    uint32_t timescale = 0;              // of the track's media
    uint64_t movieBoxSamplesEnd = 0;     // the decode time the samples in the movie box reach
    uint32_t defaultSampleDuration = 0;  // of its fragments' samples ("trex")
    uint32_t defaultSampleSize = 0;
};

// What the box reader learns of a movie: the presentation's duration and, for the first video
// track, its natural size and its preferred transform (the rotation of the track header's matrix).
//
// A fragmented movie (its movie box holds "mvex") carries most of its samples in movie fragments
// after the movie box, and its movie header leaves the duration empty or short. Its duration is
// then the fragment duration of "mehd" where there is one; otherwise only what the movie box's own
// samples reach, and durationIsWhole is false until the fragments have been read (Mp4Fragments).
struct Mp4Summary {
    double duration = 0;  // seconds
    bool durationIsWhole = true;
    bool hasVideoTrack = false;
    Size naturalSize;
    AffineTransform preferredTransform;
    uint64_t movieBoxEnd = 0;  // where the movie box ends: the bytes the reader needed

    bool fragmented = false;
    uint32_t timescale = 0;                    // of the movie header
    std::optional<uint64_t> fragmentDuration;  // "mehd", in the movie header's timescale
    std::vector<Mp4TrackTiming> tracks;
};

// Reads the boxes of an MP4 file (ISO base media) that say how long it is and how large its
// picture is: "moov" found among the top-level boxes, then "mvhd", and in each "trak" its
// "tkhd" and the handler type of "mdia/hdlr". It never trusts a size: a box that overruns its
// parent or the file, a movie box larger than kMaxMovieBox, or a missing header fails.
//
// The bytes come from a reader that may not have them yet (a movie streamed through a resource
// loader): parse() then answers which range it needs next, and is called again once it is there.
class Mp4Reader {
public:
    static constexpr uint64_t kMaxMovieBox = 32ull << 20;

    // The bytes [offset, offset + length), or nullopt while they are not available. Reads never
    // ask beyond fileLength.
    using ReadBytes =
        std::function<std::optional<std::string_view>(uint64_t offset, uint64_t length)>;
    struct NeedBytes {
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    using Outcome = std::variant<Mp4Summary, NeedBytes, Error>;

    static Outcome parse(uint64_t fileLength, const ReadBytes& read);
    // Whether `length` bytes are a whole movie by their own boxes. The top-level boxes must give
    // their sizes (a box of size 0 runs to wherever the bytes end, so it proves nothing about a
    // cut), the last one must end exactly at `length`, and a movie box ("moov") and media data
    // ("mdat") must be among them. Bytes cut anywhere fail this, also at a box boundary, where a
    // box the movie needs is then missing.
    //
    // A fragmented movie can be cut between two fragments and still pass that, so its end needs
    // a proof of its own. Every fragment ("moof") must be readable and the media data of its
    // samples inside the bytes, and then either
    //  - the last box is the fragment index ("mfra"), which is written after the last fragment,
    //    its closing "mfro" gives the index's own size, and every fragment it lists starts a
    //    fragment box of these bytes; or
    //  - "mehd" gives the fragment duration, and the samples of the longest track, those of the
    //    movie box and of every fragment ("tfdt", "trun" with the "tfhd" and "trex" defaults),
    //    reach it.
    // Neither, and the bytes are not taken for the whole movie. A read that is not answered
    // fails it too.
    static bool spansWholeMovie(uint64_t length, const ReadBytes& read);
    // A whole file on disk; a fragmented movie's fragments are read for its duration.
    static Result<Mp4Summary> parseFile(const std::filesystem::path& file);

    static constexpr const char* kErrorDomain = "kit.media";
};

}  // namespace kit
