/*
 * Drives the walk one top-level box at a time. add keeps only the part of each piece that begins
 * at position() and passes it to take. take first gathers a box header in held_. It then either
 * skips the box by moving next_ past it, or gathers a whole moof and hands it to Mp4Fragments with
 * its file offset.
 */
#include "kit/media/Mp4FragmentScanner.h"

#include <algorithm>

#include "kit/media/Mp4Boxes.h"

namespace kit {

// Clamped so that a movie box said to end beyond the file leaves the scanner already at its end.
Mp4FragmentScanner::Mp4FragmentScanner(const Mp4Summary& movie, uint64_t fileLength)
    : fragments_(movie), fileLength_(fileLength), next_(std::min(movie.movieBoxEnd, fileLength)) {}

void Mp4FragmentScanner::add(uint64_t offset, std::string_view bytes) {
    while (!stopped_ && !reachedEnd()) {
        const uint64_t at = position();
        // A piece that starts after position(), or ends at or before it, is left alone. With
        // position 250, a piece covering 300..399 is dropped, and one covering 200..299 is used
        // from 250 on.
        if (offset > at || offset + bytes.size() <= at) return;
        const size_t used = take(bytes.substr(static_cast<size_t>(at - offset)));
        // Nothing taken means the walk stopped or waits, so the rest of the piece cannot be used.
        if (used == 0) return;
        bytes = bytes.substr(static_cast<size_t>(at - offset) + used);
        offset = at + used;
    }
}

size_t Mp4FragmentScanner::take(std::string_view bytes) {
    const uint64_t left = fileLength_ - next_;
    size_t used = 0;
    auto append = [&](uint64_t upTo) {
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(upTo - held_.size(), bytes.size() - used));
        held_.append(bytes.substr(used, n));
        used += n;
        return held_.size() == upTo;
    };
    // The header: 8 bytes, or 16 with a 64-bit size.
    if (left < 8) {
        stopped_ = true;
        return 0;
    }
    // The max keeps a header already partly held from an earlier piece; append returns false until
    // all 8 bytes are held.
    if (!append(std::max<size_t>(held_.size(), 8))) return used;
    const bool wide = mp4::be32(mp4::bytesAt(held_, 0)) == 1;
    if (wide && left < 16) {
        stopped_ = true;
        return used;
    }
    if (wide && !append(std::max<size_t>(held_.size(), 16))) return used;
    const uint64_t headerSize = wide ? 16 : 8;
    const uint64_t size =
        wide ? mp4::be64(mp4::bytesAt(held_, 8)) : mp4::be32(mp4::bytesAt(held_, 0));
    const bool fragment = held_.compare(4, 4, "moof") == 0;
    // A size of 0 runs to the end of the file: nothing after it can be told apart.
    if (size < headerSize || size > left || (fragment && size > Mp4Reader::kMaxMovieBox)) {
        stopped_ = true;
        return used;
    }
    if (!fragment) {
        // Stepped over; its bytes are not kept.
        next_ += size;
        held_.clear();
        return used;
    }
    if (!append(size)) return used;
    // Mp4Fragments refuses a bad fragment whole, so stopping here leaves the duration as the
    // earlier fragments made it.
    if (!fragments_.add(held_, next_)) {
        stopped_ = true;
        return used;
    }
    next_ += size;
    held_.clear();
    return used;
}

}  // namespace kit
