/*
 * Draws the deterministic pictures and tone of the synthetic capture devices. captureTestPicture
 * fills one row of sliding colour bars, copies it down every line and stamps the time over it in a
 * small block font. captureTestTone writes a sine wave indexed by absolute sample number, so
 * successive chunks continue seamlessly.
 */
#include "kit/media/CaptureTestPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace kit {

namespace {

// 3x5 digits, one row per entry, high bit on the left.
constexpr uint8_t kDigits[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0},  // ':' and, at the bottom only, '.'
};

constexpr uint8_t kBackBars[7][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                     {235, 16, 235},  {235, 16, 16},  {16, 16, 235}};
constexpr uint8_t kFrontBars[7][3] = {{250, 200, 160}, {200, 120, 90},  {140, 90, 60}, {90, 60, 50},
                                      {180, 160, 220}, {120, 100, 200}, {60, 50, 120}};

// Clips the rectangle to the frame, so parts outside it are skipped; alpha is always opaque.
void fillRect(RgbaFrame& f, int x0, int y0, int w, int h, const uint8_t* rgb) {
    for (int y = std::max(0, y0); y < std::min(f.height, y0 + h); ++y) {
        uint8_t* row = &f.pixels[(static_cast<size_t>(y) * f.width) * 4];
        for (int x = std::max(0, x0); x < std::min(f.width, x0 + w); ++x) {
            row[x * 4] = rgb[0];
            row[x * 4 + 1] = rgb[1];
            row[x * 4 + 2] = rgb[2];
            row[x * 4 + 3] = 255;
        }
    }
}

// Each glyph is 3 cells wide plus a one-cell gap, scale pixels per cell, over a black box with a
// one-cell margin. Example: scale 12 and 8 characters give 48-pixel glyphs and a 408 by 84 box.
// Any non-digit uses the last table entry, and '.' keeps only that entry's bottom row.
void stamp(RgbaFrame& f, const char* text, int scale) {
    static constexpr uint8_t black[3] = {0, 0, 0};
    static constexpr uint8_t white[3] = {255, 255, 255};
    const int glyph = 4 * scale;
    int len = 0;
    while (text[len])
        ++len;
    fillRect(f, 0, 0, glyph * len + scale * 2, 7 * scale, black);
    for (int i = 0; i < len; ++i) {
        const char c = text[i];
        int index = c >= '0' && c <= '9' ? c - '0' : 10;
        for (int row = 0; row < 5; ++row) {
            uint8_t bits = kDigits[index][row];
            if (c == '.') bits = row == 4 ? 2 : 0;
            for (int col = 0; col < 3; ++col)
                if (bits & (4 >> col))
                    fillRect(f, scale + i * glyph + col * scale, scale + row * scale, scale, scale,
                             white);
        }
    }
}

}  // namespace

RgbaFrame captureTestPicture(int width, int height, CaptureDevicePosition camera, int frameIndex,
                             double seconds) {
    RgbaFrame f;
    f.width = width;
    f.height = height;
    f.pixels.resize(static_cast<size_t>(width) * height * 4);
    const bool front = camera == CaptureDevicePosition::front;
    const auto& bars = front ? kFrontBars : kBackBars;
    // At least 1, so frames narrower than 7 pixels don't divide by zero; columns past seven whole
    // bars wrap to the first slot.
    const int barWidth = std::max(1, width / 7);
    const int shift = (front ? -4 : 4) * frameIndex;
    // One row of bars, then copied down: the picture is the same on every line.
    for (int x = 0; x < width; ++x) {
        // The double modulo keeps the position non-negative for the front camera's negative shift.
        // Example: width 1280 gives bars of 182 and a period of 1274; at frame 10 the front shift
        // is -40, so x = 0 maps to 1234, slot 6.
        int slot = ((x + shift) % (barWidth * 7) + barWidth * 7) % (barWidth * 7) / barWidth;
        uint8_t* p = &f.pixels[static_cast<size_t>(x) * 4];
        p[0] = bars[slot][0];
        p[1] = bars[slot][1];
        p[2] = bars[slot][2];
        p[3] = 255;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 1; y < height; ++y)
        std::copy_n(f.pixels.begin(), rowBytes, f.pixels.begin() + y * rowBytes);
    // Negative times clamp to 0. Example: 65.432 s gives 6543 centiseconds and "01:05.43"; minutes
    // wrap past 99, so the text always has 8 characters.
    const int centis = static_cast<int>(std::lround(std::max(0.0, seconds) * 100));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d.%02d", centis / 6000 % 100, centis / 100 % 60,
                  centis % 100);
    // Scale 12 for 720 lines, and at least 1 for very short frames.
    stamp(f, text, std::max(1, height / 60));
    return f;
}

void captureTestTone(int sampleRate, long long first, size_t count, std::vector<float>& out) {
    out.resize(count);
    const double step = 2 * std::numbers::pi * 440.0 / sampleRate;
    // Indexing by first + i keeps the phase continuous across calls.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(0.2 * std::sin(step * static_cast<double>(first + i)));
}

}  // namespace kit
