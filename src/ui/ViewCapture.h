#pragma once
#include <memory>

#include "kit/image/Image.h"
#include "kit/ui/View.h"

namespace IW {

// An image of the view: a transparent canvas of the view's size at the screen's scale, with
// the view and its visible subviews drawn in (their transforms and alpha applied, later
// subviews on top). The kit draws background colours and the images of image views; text,
// borders and corner rounding are not drawn until the kit can render them.
std::shared_ptr<kit::Image> capture(const kit::View& view);

}  // namespace IW
