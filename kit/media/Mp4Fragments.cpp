/*
 * Reads movie fragments into per-track decode end times and the furthest end of their media data.
 * add checks the moof box, then reads each traf in turn. A traf's tfhd gives the track, the base
 * data offset and the sample defaults, and its tfdt gives an optional start time. Each trun goes
 * through readRun, which sums sample durations and moves the data position. The results are kept
 * as TrackRun values and applied only after every traf has been read. reachedTicks and
 * reachedSeconds report the furthest track.
 */
#include "kit/media/Mp4Fragments.h"

#include <algorithm>

#include "kit/media/Mp4Boxes.h"

namespace kit {

namespace {

// What one track's part of a fragment adds: where it starts (if it says) and how long it lasts.
struct TrackRun {
    uint32_t track = 0;
    std::optional<uint64_t> baseDecodeTime;
    uint64_t duration = 0;
};

// Bits of the tfhd box's 24-bit flags, each marking an optional field or a base rule, as the ISO
// base media file format lays them out.
constexpr uint32_t kTfhdBaseDataOffset = 0x000001;
constexpr uint32_t kTfhdSampleDescription = 0x000002;
constexpr uint32_t kTfhdDefaultDuration = 0x000008;
constexpr uint32_t kTfhdDefaultSize = 0x000010;
constexpr uint32_t kTfhdDefaultBaseIsMoof = 0x020000;
// Bits of the trun box's 24-bit flags, one for each optional field of the run or of every sample
// record.
constexpr uint32_t kTrunDataOffset = 0x000001;
constexpr uint32_t kTrunFirstSampleFlags = 0x000004;
constexpr uint32_t kTrunSampleDuration = 0x000100;
constexpr uint32_t kTrunSampleSize = 0x000200;
constexpr uint32_t kTrunSampleFlags = 0x000400;
constexpr uint32_t kTrunCompositionOffset = 0x000800;

// Values for samples that carry no duration or size of their own: taken from the movie box's trex,
// then replaced by the tfhd's when it has them.
struct RunDefaults {
    uint32_t duration = 0;
    uint32_t size = 0;
};

// One "trun" payload [from, to) of the fragment's bytes: its samples' durations added to
// `duration`, and its media data placed from `data` on (moved to where it ends). False when
// the run does not fit its box or its data would start before the file.
bool readRun(std::string_view bytes, uint64_t from, uint64_t to, RunDefaults defaults,
             uint64_t base, uint64_t& data, uint64_t& duration) {
    // The payload starts with 4 bytes of version and flags, then the 32-bit sample count.
    if (to - from < 8) return false;
    const uint32_t flags = mp4::be32(mp4::bytesAt(bytes, from)) & 0xffffff;
    const uint64_t count = mp4::be32(mp4::bytesAt(bytes, from + 4));
    uint64_t at = from + 8;
    if (flags & kTrunDataOffset) {
        if (to - at < 4) return false;
        const auto offset = static_cast<int32_t>(mp4::be32(mp4::bytesAt(bytes, at)));
        // A negative offset reaches back from base: base 1000 with offset -200 puts the data at
        // 800, while -1200 would fall before the file and is refused.
        if (offset < 0 && static_cast<uint64_t>(-static_cast<int64_t>(offset)) > base) return false;
        data = offset < 0 ? base - static_cast<uint64_t>(-static_cast<int64_t>(offset))
                          : mp4::addClamped(base, static_cast<uint64_t>(offset));
        at += 4;
    }
    // The first sample's flags are stepped over; nothing here needs them.
    if (flags & kTrunFirstSampleFlags) at += 4;
    if (at > to) return false;
    uint64_t perSample = 0;
    // Each flagged per-sample field is 4 bytes, so a run carrying durations and sizes has records
    // of 8 bytes.
    for (uint32_t field :
         {kTrunSampleDuration, kTrunSampleSize, kTrunSampleFlags, kTrunCompositionOffset})
        if (flags & field) perSample += 4;
    // Samples without fields of their own all take the defaults, however many the run claims;
    // otherwise every sample's fields must be there.
    if (perSample > 0 && count > (to - at) / perSample) return false;
    // With 40 bytes of 8-byte records, at most 5 samples fit, so a count of 6 was refused above;
    // the loops below therefore only read inside the box.
    uint64_t durations = 0, sizes = 0;
    if (flags & kTrunSampleDuration) {
        for (uint64_t i = 0; i < count; ++i)
            durations =
                mp4::addClamped(durations, mp4::be32(mp4::bytesAt(bytes, at + i * perSample)));
    } else {
        durations = mp4::mulClamped(count, defaults.duration);
    }
    if (flags & kTrunSampleSize) {
        // When a record has both a duration and a size, the size follows the duration.
        const uint64_t sizeAt = at + ((flags & kTrunSampleDuration) ? 4 : 0);
        for (uint64_t i = 0; i < count; ++i)
            sizes = mp4::addClamped(sizes, mp4::be32(mp4::bytesAt(bytes, sizeAt + i * perSample)));
    } else {
        sizes = mp4::mulClamped(count, defaults.size);
    }
    // Both outputs accumulate, so several truns of one traf add up. A later run without its own
    // data offset starts where this run's data ended.
    duration = mp4::addClamped(duration, durations);
    data = mp4::addClamped(data, sizes);
    return true;
}

}  // namespace

// Each track starts from the decode time its movie box samples already reach.
Mp4Fragments::Mp4Fragments(const Mp4Summary& movie) : timescale_(movie.timescale) {
    for (const auto& timing : movie.tracks)
        tracks_.push_back({timing, timing.movieBoxSamplesEnd});
}

bool Mp4Fragments::hasTrack(uint32_t id) const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [id](const Track& t) { return t.timing.id == id; });
}

bool Mp4Fragments::add(std::string_view moof, uint64_t at) {
    // A size of 0 is refused, and the box must fill the buffer exactly.
    auto box = mp4::boxAt(moof, 0, 0, moof.size(), false);
    if (!box || box->type != "moof" || box->end != moof.size()) return false;
    auto parts = mp4::childBoxes(moof, 0, box->payload, box->end);
    if (!parts) return false;
    std::vector<TrackRun> runs;
    uint64_t dataEnd = dataEnd_;
    // For the first traf this is the moof's own offset, which becomes its implicit base.
    uint64_t previousData = at;  // where the previous part's media data ended
    for (const auto& traf : *parts) {
        if (traf.type != "traf") continue;
        auto children = mp4::childBoxes(moof, 0, traf.payload, traf.end);
        if (!children) return false;
        auto tfhd = mp4::firstBox(*children, "tfhd");
        // The tfhd must hold its flags and track id, 8 bytes.
        if (!tfhd || tfhd->end - tfhd->payload < 8) return false;
        TrackRun run;
        const uint32_t flags = mp4::be32(mp4::bytesAt(moof, tfhd->payload)) & 0xffffff;
        run.track = mp4::be32(mp4::bytesAt(moof, tfhd->payload + 4));
        auto track = std::find_if(tracks_.begin(), tracks_.end(),
                                  [&](const Track& t) { return t.timing.id == run.track; });
        // A track the movie box lacks refuses the whole fragment before anything is counted.
        if (track == tracks_.end()) return false;
        RunDefaults defaults{track->timing.defaultSampleDuration, track->timing.defaultSampleSize};
        // The optional fields come in the order of their flags; each must be there.
        uint64_t field = tfhd->payload + 8;
        auto next = [&](uint64_t width) -> std::optional<uint64_t> {
            if (tfhd->end - field < width) return std::nullopt;
            const uint64_t v = width == 8 ? mp4::be64(mp4::bytesAt(moof, field))
                                          : mp4::be32(mp4::bytesAt(moof, field));
            field += width;
            return v;
        };
        // Without default-base-is-moof, the base is where the previous traf's data ended; an
        // explicit base data offset read below replaces either.
        uint64_t base = (flags & kTfhdDefaultBaseIsMoof) ? at : previousData;
        if (flags & kTfhdBaseDataOffset) {
            auto v = next(8);
            if (!v) return false;
            base = *v;
        }
        // The sample description index is read only to step past it.
        if ((flags & kTfhdSampleDescription) && !next(4)) return false;
        if (flags & kTfhdDefaultDuration) {
            auto v = next(4);
            if (!v) return false;
            defaults.duration = static_cast<uint32_t>(*v);
        }
        if (flags & kTfhdDefaultSize) {
            auto v = next(4);
            if (!v) return false;
            defaults.size = static_cast<uint32_t>(*v);
        }
        if (auto tfdt = mp4::firstBox(*children, "tfdt")) {
            const uint64_t length = tfdt->end - tfdt->payload;
            if (length < 8) return false;
            // A version 1 tfdt holds a 64-bit time and version 0 a 32-bit one, both after 4 bytes
            // of version and flags.
            const bool wide = mp4::bytesAt(moof, tfdt->payload)[0] == 1;
            if (wide && length < 12) return false;
            run.baseDecodeTime = wide ? mp4::be64(mp4::bytesAt(moof, tfdt->payload + 4))
                                      : mp4::be32(mp4::bytesAt(moof, tfdt->payload + 4));
        }
        uint64_t data = base;
        for (const auto& trun : *children) {
            if (trun.type != "trun") continue;
            if (!readRun(moof, trun.payload, trun.end, defaults, base, data, run.duration))
                return false;
            // The furthest data end of any run, starting from what earlier fragments reached.
            dataEnd = std::max(dataEnd, data);
        }
        // The next traf's implicit base follows this traf's data.
        previousData = data;
        runs.push_back(run);
    }
    // Counted only once the whole fragment has been read.
    for (const auto& run : runs) {
        // The track was found when its traf was read, so this search cannot miss.
        auto& track = *std::find_if(tracks_.begin(), tracks_.end(),
                                    [&](const Track& t) { return t.timing.id == run.track; });
        // With a tfdt the run starts there; otherwise it continues the track. A track end of 9000
        // plus a run of 3000 gives 12000, and with a tfdt of 20000 it gives 23000.
        track.end = mp4::addClamped(run.baseDecodeTime.value_or(track.end), run.duration);
    }
    dataEnd_ = dataEnd;
    return true;
}

// Each track's end is moved into the movie timescale, rounded up in 128 bits and capped at
// UINT64_MAX. At a track timescale of 44100 and a movie timescale of 600, 1 tick becomes 1 and
// 44100 ticks become 600.
uint64_t Mp4Fragments::reachedTicks() const {
    uint64_t reached = 0;
    for (const auto& t : tracks_) {
        // A track whose media header gave no timescale cannot be converted and is left out.
        if (t.timing.timescale == 0) continue;
        const unsigned __int128 scaled =
            (static_cast<unsigned __int128>(t.end) * timescale_ + t.timing.timescale - 1) /
            t.timing.timescale;
        reached = std::max<uint64_t>(
            reached, scaled > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(scaled));
    }
    return reached;
}

// The same furthest track, in seconds from each track's own timescale, with no rounding.
double Mp4Fragments::reachedSeconds() const {
    double reached = 0;
    for (const auto& t : tracks_)
        if (t.timing.timescale > 0)
            reached = std::max(reached, static_cast<double>(t.end) / t.timing.timescale);
    return reached;
}

}  // namespace kit
