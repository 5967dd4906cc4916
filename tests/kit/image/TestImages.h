#pragma once
#include <map>
#include <string>
#include <vector>

#include "kit/image/Image.h"

namespace kit::testing {

// Pictures small enough to write down: each letter stands for one opaque colour, '.' for
// transparent black, ',' for transparent white (a colour that must never show).
inline const std::map<char, Rgba8>& letterColors() {
    static const std::map<char, Rgba8> colors = {
        {'A', {255, 0, 0, 255}},     {'B', {0, 255, 0, 255}},   {'C', {0, 0, 255, 255}},
        {'D', {255, 255, 0, 255}},   {'E', {0, 255, 255, 255}}, {'F', {255, 0, 255, 255}},
        {'W', {255, 255, 255, 255}}, {'K', {0, 0, 0, 255}},     {'.', {0, 0, 0, 0}},
        {',', {255, 255, 255, 0}},
    };
    return colors;
}

inline Image imageFromRows(const std::vector<std::string>& rows, double scale = 1.0) {
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    Image image(w, h, PixelFormat::RGBA8, scale);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, letterColors().at(rows[y][x]));
    return image;
}

// The stored pixels as letters; '?' for a colour that has no letter.
inline std::vector<std::string> rowsOf(const Image& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            char letter = '?';
            for (const auto& [l, c] : letterColors())
                if (c == image.pixel(x, y)) letter = l;
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace kit::testing
