/*
 * Finds and reads the movie box of an MP4 or QuickTime file through a caller's ReadBytes callback.
 * parse walks the top-level boxes and asks for bytes the callback does not have yet. It hands the
 * moov to parseMovie, which reads the movie header, each track's header matrix, size and timing,
 * and the movie extends box. spansWholeMovie decides from all the bytes whether they hold the
 * entire movie. parseFile runs parse over a file and, when the movie box leaves the duration open,
 * reads the fragments to complete it.
 */
#include "kit/media/Mp4Reader.h"

#include <cmath>
#include <fstream>

#include "kit/media/Mp4Boxes.h"
#include "kit/media/Mp4Fragments.h"

namespace kit {

namespace {

using mp4::be32;
using mp4::be64;
using mp4::Box;

// Signed 16.16 fixed point: 0x00010000 reads as 1.0 and 0xFFFF0000 as -1.0.
double fixed1616(const unsigned char* p) {
    return static_cast<int32_t>(be32(p)) / 65536.0;
}

Error readFailure(const std::string& text) {
    return Error{Mp4Reader::kErrorDomain, -11829, "无法读取视频：" + text};
}

// A box header inside [from, limit) of a buffer; fails when it does not fit.
Result<Box> boxIn(const std::string_view& bytes, uint64_t base, uint64_t from, uint64_t limit) {
    // Checked first so a short header gets its own message, and so the type read for the other
    // failure stays inside the eight header bytes.
    if (limit - from < 8) return readFailure("盒子头不完整");
    auto box = mp4::boxAt(bytes, base, from, limit, true);
    if (!box) {
        std::string type(bytes.substr(from - base + 4, 4));
        return readFailure("盒子“" + type + "”的长度越界");
    }
    return *box;
}

// Every child box of [from, to), in order; fails on the first box that does not fit.
Result<std::vector<Box>> children(const std::string_view& bytes, uint64_t base, uint64_t from,
                                  uint64_t to) {
    // Like mp4::childBoxes, but the failure names the box that overran.
    std::vector<Box> out;
    while (from < to) {
        auto box = boxIn(bytes, base, from, to);
        if (!box) return box.error();
        out.push_back(*box);
        from = box->end;
    }
    return out;
}

std::optional<Box> child(const std::vector<Box>& boxes, const char* type) {
    return mp4::firstBox(boxes, type);
}

// The parts of a track header kept to describe the movie's video.
struct TrackInfo {
    bool video = false;
    Size size;
    AffineTransform transform;
};

// A track's clock, read leniently: a movie that is not fragmented never needs it, so what is
// missing or short stays 0 instead of failing the movie.
Mp4TrackTiming trackTiming(std::string_view bytes, uint64_t base, const Box& tkhd,
                           const std::vector<Box>& media) {
    Mp4TrackTiming timing;
    const unsigned char* t = mp4::bytesAt(bytes, tkhd.payload - base);
    // The id follows version and flags and the creation and modification times, which are 4 bytes
    // each in version 0 and 8 in version 1.
    timing.id = be32(t + (t[0] == 1 ? 20 : 12));  // the caller checked the header's length
    auto mdhd = child(media, "mdhd");
    if (mdhd) {
        const unsigned char* m = mp4::bytesAt(bytes, mdhd->payload - base);
        const uint64_t length = mdhd->end - mdhd->payload;
        // A version 1 mdhd has 64-bit times, putting the timescale at 20; version 0 has it at 12.
        if (length >= 4 && m[0] == 1 && length >= 32)
            timing.timescale = be32(m + 20);
        else if (length >= 20 && m[0] != 1)
            timing.timescale = be32(m + 12);
    }
    auto minf = child(media, "minf");
    // Each missing or unreadable level leaves the next one empty, so movieBoxSamplesEnd stays 0.
    auto info = minf ? mp4::childBoxes(bytes, base, minf->payload, minf->end) : std::nullopt;
    auto stbl = info ? child(*info, "stbl") : std::nullopt;
    auto table = stbl ? mp4::childBoxes(bytes, base, stbl->payload, stbl->end) : std::nullopt;
    auto stts = table ? child(*table, "stts") : std::nullopt;
    if (stts && stts->end - stts->payload >= 8) {
        const uint64_t from = stts->payload - base;
        // The entry count is capped by the bytes the box actually holds.
        const uint64_t entries = std::min<uint64_t>(be32(mp4::bytesAt(bytes, from + 4)),
                                                    (stts->end - stts->payload - 8) / 8);
        for (uint64_t i = 0; i < entries; ++i) {
            const unsigned char* e = mp4::bytesAt(bytes, from + 8 + i * 8);
            // Each entry is a sample count and a sample duration: entries (10, 1000) and (1, 500)
            // reach 10500.
            timing.movieBoxSamplesEnd =
                mp4::addClamped(timing.movieBoxSamplesEnd, mp4::mulClamped(be32(e), be32(e + 4)));
        }
    }
    return timing;
}

// The movie extends box: the fragment duration, and each track's default sample duration.
void readMovieExtends(std::string_view bytes, uint64_t base, const Box& mvex, Mp4Summary& summary) {
    // Set whenever mvex exists, even when its children cannot be read.
    summary.fragmented = true;
    auto parts = mp4::childBoxes(bytes, base, mvex.payload, mvex.end);
    if (!parts) return;
    for (const auto& box : *parts) {
        const unsigned char* p = mp4::bytesAt(bytes, box.payload - base);
        const uint64_t length = box.end - box.payload;
        if (box.type == "mehd" && length >= 8) {
            // A version 1 mehd holds a 64-bit duration. A duration of 0, or a version 1 box too
            // short for it, leaves fragmentDuration unset.
            const uint64_t duration = p[0] == 1 ? (length >= 12 ? be64(p + 4) : 0) : be32(p + 4);
            if (duration > 0) summary.fragmentDuration = duration;
        } else if (box.type == "trex" && length >= 16) {
            for (auto& track : summary.tracks)
                if (track.id == be32(p + 4)) {
                    track.defaultSampleDuration = be32(p + 12);
                    if (length >= 20) track.defaultSampleSize = be32(p + 16);
                }
        }
    }
}

// base is the file offset of bytes[0], so every box offset here is a file offset.
Result<Mp4Summary> parseMovie(std::string_view bytes, uint64_t base, const Box& moov) {
    auto boxes = children(bytes, base, moov.payload, moov.end);
    if (!boxes) return boxes.error();
    auto mvhd = child(*boxes, "mvhd");
    if (!mvhd) return readFailure("缺少影片头");
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + (mvhd->payload - base));
    uint64_t len = mvhd->end - mvhd->payload;
    if (len < 4) return readFailure("影片头太短");
    int version = p[0];
    uint64_t timescale = 0, duration = 0;
    // Version 1 has 64-bit creation and modification times, which move the timescale from 12 to 20
    // and widen the duration.
    if (version == 1) {
        if (len < 32) return readFailure("影片头太短");
        timescale = be32(p + 20);
        duration = be64(p + 24);
    } else {
        if (len < 20) return readFailure("影片头太短");
        timescale = be32(p + 12);
        duration = be32(p + 16);
    }
    // The timescale divides every duration below.
    if (timescale == 0) return readFailure("影片头的时间刻度为0");
    Mp4Summary summary;
    summary.duration = static_cast<double>(duration) / static_cast<double>(timescale);
    summary.movieBoxEnd = moov.end;
    for (const auto& trak : *boxes) {
        if (trak.type != "trak") continue;
        auto parts = children(bytes, base, trak.payload, trak.end);
        if (!parts) return parts.error();
        auto tkhd = child(*parts, "tkhd");
        if (!tkhd) return readFailure("缺少轨道头");
        TrackInfo info;
        auto* t = reinterpret_cast<const unsigned char*>(bytes.data() + (tkhd->payload - base));
        uint64_t tlen = tkhd->end - tkhd->payload;
        if (tlen < 4) return readFailure("轨道头太短");
        // After version and flags: times, id, duration (32 or 64 bits), then reserved, layer,
        // group, volume, the 3x3 matrix and the width and height in 16.16.
        uint64_t matrixAt =
            t[0] == 1 ? 4 + 8 + 8 + 4 + 4 + 8 + 8 + 8 : 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8;
        if (tlen < matrixAt + 36 + 8) return readFailure("轨道头太短");
        const unsigned char* m = t + matrixAt;
        // The matrix is stored row by row; its third column, at 8, 20 and 32, is not read.
        info.transform.a = fixed1616(m);
        info.transform.b = fixed1616(m + 4);
        info.transform.c = fixed1616(m + 12);
        info.transform.d = fixed1616(m + 16);
        info.transform.tx = fixed1616(m + 24);
        info.transform.ty = fixed1616(m + 28);
        info.size = {fixed1616(m + 36), fixed1616(m + 40)};
        std::vector<Box> noMedia;
        if (auto mdia = child(*parts, "mdia")) {
            auto media = children(bytes, base, mdia->payload, mdia->end);
            if (!media) return media.error();
            // The handler type follows version and flags and another 4-byte field.
            if (auto hdlr = child(*media, "hdlr"); hdlr && hdlr->end - hdlr->payload >= 12) {
                std::string_view type = bytes.substr(hdlr->payload - base + 8, 4);
                info.video = type == "vide";
            }
            // Every trak gets a timing entry, video or not, so a fragment for any of its tracks
            // can be matched.
            summary.tracks.push_back(trackTiming(bytes, base, *tkhd, *media));
        } else {
            summary.tracks.push_back(trackTiming(bytes, base, *tkhd, noMedia));
        }
        // Only the first video track sets the natural size and transform.
        if (info.video && !summary.hasVideoTrack) {
            // Written as a negated test so that a NaN size fails too.
            if (!(info.size.width >= 0 && info.size.height >= 0))
                return readFailure("视频尺寸无效");
            summary.hasVideoTrack = true;
            summary.naturalSize = info.size;
            summary.preferredTransform = info.transform;
        }
    }
    summary.timescale = static_cast<uint32_t>(timescale);
    if (auto mvex = child(*boxes, "mvex")) {
        readMovieExtends(bytes, base, *mvex, summary);
        // An mehd duration covers the whole movie. Otherwise the duration is what the movie box
        // reaches so far, and it is marked as not whole.
        if (summary.fragmentDuration) {
            summary.duration =
                static_cast<double>(*summary.fragmentDuration) / static_cast<double>(timescale);
        } else {
            // What the movie box's own samples reach, until the fragments are read.
            summary.duration = std::max(summary.duration, Mp4Fragments(summary).reachedSeconds());
            summary.durationIsWhole = false;
        }
    }
    if (!std::isfinite(summary.duration)) return readFailure("时长无效");
    return summary;
}

}  // namespace

// Walks the top-level boxes from offset 0 to the first moov, reading only the headers of the
// others. When read has no bytes for a range yet, the outcome is NeedBytes with that range, and
// the caller calls again from the start once it has them.
Mp4Reader::Outcome Mp4Reader::parse(uint64_t fileLength, const ReadBytes& read) {
    uint64_t at = 0;
    while (true) {
        if (at >= fileLength) return readFailure("找不到影片盒子");
        // Up to 16 bytes covers a 64-bit size; near the end of the file fewer are read.
        uint64_t headerLength = std::min<uint64_t>(16, fileLength - at);
        if (headerLength < 8) return readFailure("盒子头不完整");
        auto header = read(at, headerLength);
        if (!header) return NeedBytes{at, headerLength};
        // Bytes were given but fewer than asked for, so the file is shorter than its length said.
        if (header->size() != headerLength) return readFailure("读取不完整");
        auto* p = reinterpret_cast<const unsigned char*>(header->data());
        uint64_t size = be32(p);
        uint64_t headerSize = 8;
        if (size == 1) {
            if (headerLength < 16) return readFailure("盒子头不完整");
            size = be64(p + 8);
            headerSize = 16;
        } else if (size == 0) {
            // A size of 0 runs to the end of the file.
            size = fileLength - at;
        }
        if (size < headerSize || size > fileLength - at) return readFailure("盒子越过文件末尾");
        Box box{std::string(header->substr(4, 4)), at, at + headerSize, at + size};
        if (box.type == "moov") {
            // The movie box is read in one piece, so its size is capped first.
            if (size > kMaxMovieBox) return readFailure("影片盒子过大");
            auto whole = read(box.start, size);
            if (!whole) return NeedBytes{box.start, size};
            if (whole->size() != size) return readFailure("读取不完整");
            auto summary = parseMovie(*whole, box.start, box);
            if (!summary) return summary.error();
            return *summary;
        }
        // Every other box is stepped over by its header alone.
        at = box.end;
    }
}

namespace {

using TopLevelBox = mp4::Box;

// The top-level box at `at` of `length` bytes; nullopt when its header cannot be read or its
// size does not fit. A size of 0 is refused: it runs to wherever the bytes end.
std::optional<TopLevelBox> topLevelBoxAt(uint64_t at, uint64_t length,
                                         const Mp4Reader::ReadBytes& read) {
    if (at > length || length - at < 8) return std::nullopt;
    const uint64_t headerLength = std::min<uint64_t>(16, length - at);
    auto header = read(at, headerLength);
    if (!header || header->size() != headerLength) return std::nullopt;
    // The header buffer starts at `at`, so that is its base, while the limit is the whole length:
    // the box size is checked against the file even though only the header was read.
    return mp4::boxAt(*header, at, at, length, false);
}

// A whole box of at most kMaxMovieBox bytes, read in one piece.
std::optional<std::string> wholeBox(const TopLevelBox& box, const Mp4Reader::ReadBytes& read) {
    const uint64_t size = box.end - box.start;
    if (size > Mp4Reader::kMaxMovieBox) return std::nullopt;
    auto bytes = read(box.start, size);
    if (!bytes || bytes->size() != size) return std::nullopt;
    return std::string(*bytes);
}

// Whether the fragment index closing the bytes lists only fragments that start at `fragments`
// (sorted), and its "mfro" gives its own size.
bool indexClosesTheMovie(std::string_view mfra, const std::vector<uint64_t>& fragments,
                         const Mp4Fragments& tracks) {
    // The mfra box must fill the buffer exactly.
    auto box = mp4::boxAt(mfra, 0, 0, mfra.size(), false);
    if (!box || box->end != mfra.size()) return false;
    auto parts = mp4::childBoxes(mfra, 0, box->payload, box->end);
    if (!parts || parts->empty()) return false;
    // mfro must be the last child, and its size field, after version and flags, must equal the
    // size of the whole mfra.
    const Box& mfro = parts->back();
    if (mfro.type != "mfro" || mfro.end - mfro.payload < 8 ||
        be32(mp4::bytesAt(mfra, mfro.payload + 4)) != mfra.size())
        return false;
    for (const auto& tfra : *parts) {
        if (tfra.type != "tfra") continue;
        const uint64_t length = tfra.end - tfra.payload;
        if (length < 16) return false;
        const unsigned char* p = mp4::bytesAt(mfra, tfra.payload);
        const bool wide = p[0] == 1;
        // Each tfra must name a track of the movie box.
        if (!tracks.hasTrack(be32(p + 4))) return false;
        const uint32_t sizes = be32(p + 8);
        const uint64_t count = be32(p + 12);
        // Time and moof offset take 4 bytes each in version 0 and 8 in version 1. The traf, trun
        // and sample numbers take 1 to 4 bytes each, as two bits apiece of the sizes field say;
        // version 0 with sizes 0 gives 11 bytes.
        const uint64_t entryLength =
            (wide ? 16 : 8) + ((sizes >> 4) & 3) + 1 + ((sizes >> 2) & 3) + 1 + (sizes & 3) + 1;
        // Bounded before the loop so that every entry lies inside the box.
        if (count > (length - 16) / entryLength) return false;
        for (uint64_t i = 0; i < count; ++i) {
            const unsigned char* e = p + 16 + i * entryLength;
            const uint64_t moof = wide ? be64(e + 8) : be32(e + 4);
            // binary_search needs sorted starts, which the caller's walk in file order gives.
            if (!std::binary_search(fragments.begin(), fragments.end(), moof)) return false;
        }
    }
    return true;
}

}  // namespace

// Walks every top-level box to the exact end of the bytes. Any box that cannot be read, or a
// missing moov or mdat, means the bytes are not shown to hold the whole movie.
bool Mp4Reader::spansWholeMovie(uint64_t length, const ReadBytes& read) {
    std::optional<TopLevelBox> movie;
    bool mediaData = false;
    std::vector<TopLevelBox> fragments;
    TopLevelBox last;
    uint64_t at = 0;
    while (at < length) {
        auto box = topLevelBoxAt(at, length, read);
        if (!box) return false;
        // Only the first moov counts.
        if (box->type == "moov" && !movie) movie = box;
        mediaData = mediaData || box->type == "mdat";
        if (box->type == "moof") fragments.push_back(*box);
        // The last box is kept to look for a closing mfra.
        last = *box;
        at = box->end;
    }
    if (!movie || !mediaData) return false;

    // A movie without fragments ends where its boxes do.
    auto moov = wholeBox(*movie, read);
    if (!moov) return false;
    auto moovBox = mp4::boxAt(*moov, movie->start, movie->start, movie->end, false);
    if (!moovBox) return false;
    auto parts = mp4::childBoxes(*moov, movie->start, moovBox->payload, moovBox->end);
    // Without mvex the movie is not fragmented, and the complete walk above is proof enough.
    if (!parts || !mp4::firstBox(*parts, "mvex")) return true;

    // Ranges inside the moov already held are served from that copy; any other range goes to read.
    auto parsed = parse(length, [&](uint64_t offset, uint64_t count) {
        return offset >= movie->start && offset - movie->start <= moov->size() &&
                       count <= moov->size() - (offset - movie->start)
                   ? std::optional<std::string_view>(
                         std::string_view(*moov).substr(offset - movie->start, count))
                   : read(offset, count);
    });
    auto* summary = std::get_if<Mp4Summary>(&parsed);
    if (!summary || !summary->fragmented) return false;
    Mp4Fragments tracks(*summary);
    std::vector<uint64_t> fragmentStarts;
    for (const auto& fragment : fragments) {
        // A fragment before the end of the movie box is refused.
        if (fragment.start < movie->end) return false;
        auto bytes = wholeBox(fragment, read);
        // Fragments are added in file order, and one that cannot be read fails the proof.
        if (!bytes || !tracks.add(*bytes, fragment.start)) return false;
        fragmentStarts.push_back(fragment.start);
    }
    // Whichever proof follows, the samples the fragments list must all be in the bytes.
    if (tracks.dataEnd() > length) return false;
    // A closing fragment index after the movie box, listing only fragments that are present,
    // proves the end.
    if (last.type == "mfra" && last.start > movie->end) {
        auto index = wholeBox(last, read);
        if (index && indexClosesTheMovie(*index, fragmentStarts, tracks)) return true;
    }
    // Otherwise the fragments must reach the mehd duration, both counted in the movie timescale.
    return summary->fragmentDuration && tracks.reachedTicks() >= *summary->fragmentDuration;
}

Result<Mp4Summary> Mp4Reader::parseFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (!in || ec) return readFailure("无法打开文件");
    std::string buffer;
    // Every read reuses `buffer`, so each returned view lasts only until the next read; parse
    // copies the box type it keeps, and wholeBox copies the whole box.
    const ReadBytes read = [&](uint64_t offset, uint64_t length) {
        buffer.assign(length, '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(buffer.data(), static_cast<std::streamsize>(length));
        // A short read returns the shorter view, which the callers treat as a failure.
        if (static_cast<uint64_t>(in.gcount()) != length) buffer.resize(in.gcount());
        return std::optional<std::string_view>(buffer);
    };
    auto outcome = parse(size, read);
    if (auto* s = std::get_if<Mp4Summary>(&outcome)) {
        // When the movie box already gave the whole duration, no fragment is read.
        if (s->durationIsWhole) return *s;
        // A file does not grow: its fragments, read up to the first that cannot be, are all
        // the movie has.
        Mp4Fragments tracks(*s);
        // Walks from the end of the movie box and stops at the first box or fragment that cannot
        // be read.
        for (uint64_t at = s->movieBoxEnd; at < size;) {
            auto box = topLevelBoxAt(at, size, read);
            if (!box) break;
            if (box->type == "moof") {
                auto bytes = wholeBox(*box, read);
                if (!bytes || !tracks.add(*bytes, box->start)) break;
            }
            at = box->end;
        }
        // The fragments can only lengthen the duration the movie box gave.
        s->duration = std::max(s->duration, tracks.reachedSeconds());
        s->durationIsWhole = true;
        return *s;
    }
    if (auto* e = std::get_if<Error>(&outcome)) return *e;
    // Reached only if parse asked for bytes, which the callback above never withholds.
    return readFailure("读取不完整");
}

}  // namespace kit
