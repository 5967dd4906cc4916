#pragma once
#include <string>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class Image;

// What views read of an image: the name it was loaded under and its size in points.
std::string imageNameOf(const Image* image);
Size imageSizeOf(const Image* image);

}  // namespace kit
