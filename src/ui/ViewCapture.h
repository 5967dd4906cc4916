#pragma once
#include <memory>

#include "kit/image/Image.h"
#include "kit/ui/View.h"

namespace IW {

// An image of the view: a transparent canvas of the view's size at the screen's scale, with
// the view and its visible subviews drawn in by the kit's renderer (transforms, alpha, clipping,
// corners, borders, images and text; later subviews on top).
std::shared_ptr<kit::Image> capture(const kit::View& view);

}  // namespace IW
