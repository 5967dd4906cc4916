#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// One decoded or to-be-encoded video frame: straight RGBA, 8 bits per channel, rows packed.
struct RgbaFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* pixel(int x, int y) const {
        return &pixels[(static_cast<size_t>(y) * width + x) * 4];
    }
};

// The frame turned clockwise by 0, 90, 180 or 270 degrees (other angles are rounded to those).
RgbaFrame rotatedClockwise(const RgbaFrame& frame, int degrees);

}  // namespace kit
