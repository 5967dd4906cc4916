#pragma once
#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

// The device screen: 375 x 667 points at scale 2 unless a test picks another phone.
class Screen {
public:
    static Screen& main();
    Rect bounds() const { return {0, 0, size_.width, size_.height}; }
    double scale() const { return scale_; }
    void setSize(Size size) { size_ = size; }
    void setScale(double scale) { scale_ = scale; }
    void reset();

private:
    Size size_{375, 667};
    double scale_ = 2;
};

}  // namespace kit
