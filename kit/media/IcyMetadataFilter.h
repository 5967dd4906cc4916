#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kit {

// A station that announces "icy-metaint: N" in its answer interleaves a metadata block into its
// audio after every N audio bytes: one length byte L, then L * 16 bytes of text (the song title,
// padded with NULs). Fed the answer's body in pieces of any size, in order, the filter keeps
// the audio and drops the blocks, so a player or a cache file sees the audio alone.
class IcyMetadataFilter {
public:
    // The interval of an "icy-metaint" value: a positive decimal number, else none (no blocks).
    static std::optional<size_t> intervalFrom(std::string_view headerValue);

    explicit IcyMetadataFilter(size_t interval);

    // Keeps the audio of bytes[0, count), moved to the front in order; returns how many.
    size_t filter(uint8_t* bytes, size_t count);

private:
    size_t interval_;
    size_t audioLeft_;         // audio bytes before the next length byte
    size_t metadataLeft_ = 0;  // bytes of the current block still to drop
};

}  // namespace kit
