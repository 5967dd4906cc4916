/*
 * Strips metadata blocks from a byte stream with a small state machine whose counters carry over
 * between calls, so a block may begin in one piece and end in the next.
 */
#include "kit/media/IcyMetadataFilter.h"

#include <algorithm>
#include <cstring>

namespace kit {

std::optional<size_t> IcyMetadataFilter::intervalFrom(std::string_view headerValue) {
    auto first = headerValue.find_first_not_of(" \t");
    auto last = headerValue.find_last_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    // Blanks and tabs around the number are trimmed; an empty or all-blank value gives none.
    headerValue = headerValue.substr(first, last - first + 1);
    // Far above any station's interval; a value past it is no interval at all.
    constexpr size_t kMaxInterval = size_t{1} << 30;
    size_t value = 0;
    for (char c : headerValue) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<size_t>(c - '0');
        if (value > kMaxInterval) return std::nullopt;
    }
    // Zero would leave no audio between length bytes, so it counts as no interval.
    if (value == 0) return std::nullopt;
    return value;
}

IcyMetadataFilter::IcyMetadataFilter(size_t interval) : interval_(interval), audioLeft_(interval) {}

size_t IcyMetadataFilter::filter(uint8_t* bytes, size_t count) {
    size_t kept = 0;
    size_t at = 0;
    while (at < count) {
        if (metadataLeft_ > 0) {
            const size_t skip = std::min(metadataLeft_, count - at);
            at += skip;
            metadataLeft_ -= skip;
            if (metadataLeft_ == 0) audioLeft_ = interval_;
        } else if (audioLeft_ == 0) {
            metadataLeft_ = size_t{bytes[at]} * 16;
            ++at;
            if (metadataLeft_ == 0) audioLeft_ = interval_;
        } else {
            const size_t take = std::min(audioLeft_, count - at);
            // Audio moves down only once something in this call has been dropped; until then it
            // already sits in place.
            if (kept != at) std::memmove(bytes + kept, bytes + at, take);
            kept += take;
            at += take;
            audioLeft_ -= take;
        }
    }
    return kept;
}

}  // namespace kit
