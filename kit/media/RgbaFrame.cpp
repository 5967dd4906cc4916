/*
 * Turns a packed RGBA frame by whole quarter turns, copying each 4-byte pixel into a new frame
 * whose width and height swap for odd turns.
 */
#include "kit/media/RgbaFrame.h"

#include <cstring>

namespace kit {

RgbaFrame rotatedClockwise(const RgbaFrame& frame, int degrees) {
    // Rounds to the nearest quarter, negatives included: -90 gives (-90+405)%360/90 = 3; 44 gives
    // 0, 45 gives 1.
    int turns = ((degrees % 360) + 360 + 45) % 360 / 90;
    if (turns == 0 || frame.empty()) return frame;
    RgbaFrame out;
    const bool swap = turns % 2 == 1;
    out.width = swap ? frame.height : frame.width;
    out.height = swap ? frame.width : frame.height;
    out.pixels.resize(frame.pixels.size());
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            int nx = x, ny = y;
            switch (turns) {
                case 1:
                    // Clockwise: the source's top-left (0,0) lands at (height-1, 0), the
                    // top-right.
                    nx = frame.height - 1 - y;
                    ny = x;
                    break;
                case 2:
                    nx = frame.width - 1 - x;
                    ny = frame.height - 1 - y;
                    break;
                case 3:
                    nx = y;
                    ny = frame.width - 1 - x;
                    break;
            }
            std::memcpy(&out.pixels[(static_cast<size_t>(ny) * out.width + nx) * 4],
                        frame.pixel(x, y), 4);
        }
    }
    return out;
}

}  // namespace kit
