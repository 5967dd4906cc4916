#pragma once
#include <string>

#include "kit/ui/AffineTransform.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

namespace kit {

class Image;

// What views read of an image: the name it was loaded under and its size in points.
std::string imageNameOf(const Image* image);
Size imageSizeOf(const Image* image);

}  // namespace kit
