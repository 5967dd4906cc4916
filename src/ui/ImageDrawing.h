#pragma once
#include <memory>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"

// Image operations, grouped under IW. Each returns a new image and leaves its argument as it
// was; unless said otherwise the result is drawn at one pixel per point, with alpha, and the
// argument is drawn as it is shown (its orientation applied). A size that comes out below one
// pixel, or an image with no pixels to scale from, gives an empty image rather than a division
// by zero.
namespace IW {

// Scaled to fill the target and cropped to it, centred: avatars, clip covers, thumbnails.
std::shared_ptr<kit::Image> imageByScalingAndCroppingForSize(const kit::Image& image,
                                                             kit::Size target);
// Without fit: stretched to the target. With fit: an image no wider than tall takes the
// target's height, a wider one the target's width, the other side keeping the aspect ratio.
std::shared_ptr<kit::Image> imageByScalingForSize(const kit::Image& image, kit::Size target,
                                                  bool fit);
// Rotated about its centre (clockwise on screen for a positive angle) onto a canvas the size
// of the rotated image's bounding box.
std::shared_ptr<kit::Image> imageRotatedByDegrees(const kit::Image& image, double degrees);
std::shared_ptr<kit::Image> imageRotatedByRadians(const kit::Image& image, double radians);
// The image over a canvas of its size filled with the colour.
std::shared_ptr<kit::Image> imageByDrawBackgroudWithColor(const kit::Image& image,
                                                          const kit::Color& color);
// The image at the origin of a canvas of its size, then images[i] drawn into rects[i] in
// order. An image without a rectangle (or a rectangle without an image) draws nothing.
std::shared_ptr<kit::Image> imageByAppendImage(const kit::Image& image,
                                               const std::vector<kit::Image>& images,
                                               const std::vector<kit::Rect>& rects);
// The image in single-channel grey without alpha; null when the image has no pixels.
std::shared_ptr<kit::Image> imageByGray(const kit::Image& image);
// The pixels redrawn upright (orientation Up, scale 1, RGBA8). An image that already stands
// Up is returned itself.
std::shared_ptr<const kit::Image> fixOrientation(std::shared_ptr<const kit::Image> image);

}  // namespace IW
