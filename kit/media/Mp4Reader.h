#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Geometry.h"

namespace kit {

// What the box reader learns of a movie: the presentation's duration from the movie header and,
// for the first video track, its natural size and its preferred transform (the rotation of the
// track header's matrix).
struct Mp4Summary {
    double duration = 0;  // seconds
    bool hasVideoTrack = false;
    Size naturalSize;
    AffineTransform preferredTransform;
    uint64_t movieBoxEnd = 0;  // where the movie box ends: the bytes the reader needed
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
    // Whether `length` bytes are a whole movie by their top-level boxes: each box gives its size
    // (none runs "to the end of the file"), the last one ends exactly at `length`, and a movie
    // box ("moov") and media data ("mdat") are among them. Bytes cut anywhere fail this, also
    // at a box boundary, where a box the movie needs is then missing. A read that is not
    // answered fails it too.
    static bool spansWholeMovie(uint64_t length, const ReadBytes& read);
    // A whole file on disk.
    static Result<Mp4Summary> parseFile(const std::filesystem::path& file);

    static constexpr const char* kErrorDomain = "kit.media";
};

}  // namespace kit
