#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/media/Mp4Fragments.h"
#include "kit/media/Mp4Reader.h"

namespace kit {

// Follows the top-level boxes of a fragmented movie after its movie box as its bytes come in
// pieces, and reads each movie fragment once the whole of it is there, so the movie's duration
// grows with the fragments read. Only the bytes that continue the walk are used (a piece beyond
// a gap waits for nothing: the walk goes on when the bytes before it come); media data is
// stepped over, never kept. A box that cannot be read (a size that overruns the file, runs to
// its end, or a fragment over Mp4Reader::kMaxMovieBox or that fails to read) stops the walk
// there: what was read stays.
class Mp4FragmentScanner {
public:
    Mp4FragmentScanner(const Mp4Summary& movie, uint64_t fileLength);

    void add(uint64_t offset, std::string_view bytes);

    // Every box up to the end of the file has been walked: the duration is the whole movie's.
    bool reachedEnd() const { return next_ == fileLength_; }
    bool stopped() const { return stopped_; }
    // Where the walk waits for bytes (the next box, or the rest of the fragment being read).
    uint64_t position() const { return next_ + held_.size(); }
    double duration() const { return fragments_.reachedSeconds(); }

private:
    // Takes what it can of bytes that start at position(); returns how many it used.
    size_t take(std::string_view bytes);

    Mp4Fragments fragments_;
    uint64_t fileLength_ = 0;
    uint64_t next_ = 0;  // where the next top-level box starts
    std::string held_;   // its bytes from next_ on: a header, or a fragment coming in
    bool stopped_ = false;
};

}  // namespace kit
