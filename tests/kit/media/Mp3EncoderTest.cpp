#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/media/Mp3Encoder.h"

namespace {

std::vector<int16_t> tone(int sampleRate, double seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(sampleRate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(i) / sampleRate));
    return samples;
}

TEST(Mp3Encoder, WritesLayerThreeFramesAtTheAskedBitRate) {
    auto bytes = kit::encodeMp3(tone(44100, 1.0), 44100, 64000);
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_GT(bytes->size(), 4u);
    // The first frame header: sync, MPEG-1, Layer III; then 64 kbit/s at 44.1 kHz.
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1] & 0xFE, 0xFA);
    EXPECT_EQ((*bytes)[2] >> 4, 5) << "bit-rate index of 64 kbit/s";
    EXPECT_EQ(((*bytes)[2] >> 2) & 3, 0) << "sample-rate index of 44.1 kHz";
    // One second of 64 kbit/s is 8000 bytes, give or take the encoder's delay and padding.
    EXPECT_GT(bytes->size(), 7500u);
    EXPECT_LT(bytes->size(), 9500u);
}

TEST(Mp3Encoder, ARateTheEncoderCannotTakeFailsWithTheReason) {
    auto bytes = kit::encodeMp3(tone(12345, 0.1), 12345, 64000);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), (kit::Error{"kit.media", -1, "无法编码MP3：无法打开编码器"}));
}

}  // namespace
