#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "kit/media/MovieWriter.h"
#include "kit/media/RgbaFrame.h"

namespace jvtest {

// A movie whose every frame carries its own number: in the lower three quarters, eight bands
// from left to right, white for a set bit of the number (lowest bit first) and black for a
// clear one; in the top quarter a grey strip with a red block at its left end, so a picture
// that stands wrongly shows it.
inline kit::RgbaFrame numberedPicture(int width, int height, int number) {
    kit::RgbaFrame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &f.pixels[(static_cast<size_t>(y) * width + x) * 4];
            if (y < height / 4) {
                const bool red = x < width / 8;
                p[0] = red ? 220 : 128;
                p[1] = red ? 20 : 128;
                p[2] = red ? 20 : 128;
            } else {
                const int bit = std::min(7, x * 8 / width);
                const uint8_t v = (number >> bit) & 1 ? 255 : 0;
                p[0] = p[1] = p[2] = v;
            }
        }
    }
    return f;
}

// Writes `frames` numbered frames. With a rotation the stored frames lie turned back by it, so
// the track's rotation brings the numbered picture (width x height as shown) upright.
inline void writeNumberedMovie(const std::filesystem::path& file, int width, int height, int fps,
                               int frames, int rotation = 0) {
    const bool turned = rotation % 180 != 0;
    kit::MovieWriter::Options options;
    options.width = turned ? height : width;
    options.height = turned ? width : height;
    options.framesPerSecond = fps;
    options.rotationDegrees = rotation;
    options.bitRate = 1000000;
    std::filesystem::create_directories(file.parent_path());
    auto written = kit::writeMovie(file, options, frames, [&](int n) {
        return kit::rotatedClockwise(numberedPicture(width, height, n), 360 - rotation);
    });
    ASSERT_TRUE(written) << written.error();
}

// The number shown in a part of a picture (pixels), read as numberedPicture draws it; -1 when a
// band is neither clearly black nor clearly white.
inline int readNumber(const kit::Image& image, kit::Rect area) {
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int x = static_cast<int>(area.origin.x + (bit + 0.5) * area.size.width / 8);
        const int y = static_cast<int>(area.origin.y + area.size.height * 5 / 8);
        const kit::Rgba8 p = image.pixel(x, y);
        const int luma = kit::lumaOf(p.r, p.g, p.b);
        if (luma > 170)
            number |= 1 << bit;
        else if (luma > 85)
            return -1;
    }
    return number;
}
inline int readNumber(const kit::Image& image) {
    return readNumber(image, {0, 0, double(image.pixelWidth()), double(image.pixelHeight())});
}

// Whether the red block stands at the top left of that part of the picture.
inline bool standsUpright(const kit::Image& image, kit::Rect area) {
    auto red = [&](double fx, double fy) {
        const kit::Rgba8 p = image.pixel(static_cast<int>(area.origin.x + fx * area.size.width),
                                         static_cast<int>(area.origin.y + fy * area.size.height));
        return p.r > 160 && p.g < 90 && p.b < 90;
    };
    return red(1.0 / 16, 1.0 / 8) && !red(15.0 / 16, 1.0 / 8) && !red(1.0 / 16, 7.0 / 8);
}

}  // namespace jvtest
