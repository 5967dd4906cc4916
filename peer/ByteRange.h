#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvpeer {

// What a media host does with a request's "Range" header for a body of a given size. One range
// is served: "bytes=a-b", "bytes=a-" and "bytes=-n". A header it does not understand (another
// unit, several ranges, a last byte before the first) is ignored and the whole body goes out, as
// HTTP allows; a range that starts at or beyond the end, or asks for the last 0 bytes, cannot be
// satisfied.
struct ByteRange {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    uint64_t first = 0;  // Part: the first and last byte, both inside the body
    uint64_t last = 0;

    static ByteRange parse(std::string_view header, uint64_t size);

    uint64_t length() const { return last - first + 1; }
    // "bytes a-b/size" for a part, "bytes */size" when unsatisfiable.
    std::string contentRange(uint64_t size) const;
};

}  // namespace jvpeer
