#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz/FuzzTargets.h"
#include "peer/ByteRange.h"

namespace jvfuzz {

// The first eight bytes are the body's size; the rest is the Range header.
int byteRange(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint64_t bodySize = 0;
    std::memcpy(&bodySize, data, 8);
    std::string_view header(reinterpret_cast<const char*>(data + 8), size - 8);
    auto range = jvpeer::ByteRange::parse(header, bodySize);
    if (range.kind == jvpeer::ByteRange::Kind::Part) {
        // A part lies inside the body and is never empty.
        if (range.first > range.last || range.last >= bodySize) std::abort();
        if (range.length() == 0 || range.length() > bodySize) std::abort();
    }
    if (range.kind != jvpeer::ByteRange::Kind::Whole && range.contentRange(bodySize).empty())
        std::abort();
    return 0;
}

}  // namespace jvfuzz
