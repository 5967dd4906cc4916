#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/base/Error.h"

namespace kit {

// Encodes mono 16-bit samples into an MP3 file's bytes (MPEG-1 Layer III frames through FFmpeg's
// LAME encoder, constant bit rate, no tags). nullopt (and the reason) when the encoder is missing
// or fails.
std::optional<std::vector<uint8_t>> encodeMp3(const std::vector<int16_t>& samples, int sampleRate,
                                              int bitRate, Error* error = nullptr);

}  // namespace kit
