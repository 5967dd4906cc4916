#pragma once
#include <cstdint>

struct AVFrame;
struct SwsContext;

namespace kit {

// Converts pictures between FFmpeg's frames and packed RGBA rows, at any size, scaled or not.
// FFmpeg's converter reads and writes whole blocks of pixels with its vector code: past the end
// of a row, past the last row, and, where a row's stride leaves no room for the block, not at
// all (the last columns are then never written). So it only ever works on frames FFmpeg itself
// laid out (rows aligned, padding after the last), and the packed rows are copied in or out.
// Inside kit/media only; one thread at a time.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // The decoded picture at width x height, as packed RGBA rows into out (width * height * 4
    // bytes). False when the conversion cannot be set up.
    bool toRgba(const AVFrame& from, int width, int height, uint8_t* out);
    // Packed RGBA rows (width x height) into a writable frame of its own size and format.
    bool fromRgba(const uint8_t* rgba, int width, int height, AVFrame& into);

private:
    bool stage(int width, int height);

    SwsContext* scaler_ = nullptr;
    AVFrame* staging_ = nullptr;  // RGBA in FFmpeg's layout
};

}  // namespace kit
