#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "kit/media/Mp4Reader.h"

namespace kit {

// How far the tracks of a fragmented movie reach: from the samples of its movie box, then each
// movie fragment ("moof") read in the order of the file. In a fragment, each track's part
// ("traf") starts at its "tfdt" base decode time, or where the track's previous samples ended,
// and lasts the durations of its "trun" samples (each its own, or the default of "tfhd", else of
// the movie box's "trex"). Sizes and counts are never trusted: a fragment that does not fit its
// bytes, or names a track the movie box does not have, is refused whole.
class Mp4Fragments {
public:
    explicit Mp4Fragments(const Mp4Summary& movie);

    // One movie fragment box, its header included, found at `at` in the file; false (and
    // nothing counted) when it cannot be read.
    bool add(std::string_view moof, uint64_t at);

    // The decode time the longest track reaches, in the movie header's timescale (rounded up)
    // and in seconds.
    uint64_t reachedTicks() const;
    double reachedSeconds() const;
    bool hasTrack(uint32_t id) const;
    // Where the media data of the samples read so far ends in the file, at the furthest.
    uint64_t dataEnd() const { return dataEnd_; }

private:
    struct Track {
        Mp4TrackTiming timing;
        uint64_t end = 0;  // decode time its samples reach, in its own timescale
    };
    uint32_t timescale_ = 0;
    std::vector<Track> tracks_;
    uint64_t dataEnd_ = 0;
};

}  // namespace kit
