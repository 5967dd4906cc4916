#pragma once
#include <cstdint>
#include <vector>

#include "kit/base/Result.h"

namespace kit {

// Encodes mono 16-bit samples into an MP3 file's bytes (MPEG-1 Layer III frames through FFmpeg's
// LAME encoder, constant bit rate, no tags). Fails when the encoder is missing or fails.
Result<std::vector<uint8_t>> encodeMp3(const std::vector<int16_t>& samples, int sampleRate,
                                       int bitRate);

}  // namespace kit
