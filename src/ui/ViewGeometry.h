#pragma once
#include <any>

#include "kit/graphics/Geometry.h"
#include "kit/ui/View.h"

// Frame helpers on views, grouped under IW like the other helpers on system types. Everything
// reads and writes the view's frame, in its superview's coordinates; a setter that names one
// edge or one side keeps the rest of the frame as it was.
namespace IW {

kit::Point origin(const kit::View& view);
void setOrigin(kit::View& view, kit::Point origin);
kit::Size size(const kit::View& view);
void setSize(kit::View& view, kit::Size size);

double top(const kit::View& view);
void setTop(kit::View& view, double top);
double left(const kit::View& view);
void setLeft(kit::View& view, double left);
double bottom(const kit::View& view);  // y + height
void setBottom(kit::View& view, double bottom);
double right(const kit::View& view);  // x + width
void setRight(kit::View& view, double right);
double width(const kit::View& view);
void setWidth(kit::View& view, double width);
double height(const kit::View& view);
void setHeight(kit::View& view, double height);

kit::Point topRight(const kit::View& view);
kit::Point bottomLeft(const kit::View& view);
kit::Point bottomRight(const kit::View& view);

// Moves the centre by the offset.
void moveBy(kit::View& view, kit::Point offset);
// Multiplies width and height by the factor; the origin stays.
void scaleBy(kit::View& view, double factor);
// Shrinks the frame, keeping its aspect ratio and origin, until it fits the size; never grows
// it. A side of 0 skips the step that would divide by it.
void fitInSize(kit::View& view, kit::Size size);

// Any value a screen wants to carry on a view (a row's model on a button); it lives and dies
// with the view. Attached under exUserInfoKey.
inline constexpr const char* exUserInfoKey = "ASSOCIATION_MUTABLE_USER_INFO";
const std::any* exUserInfo(const kit::View& view);
void setExUserInfo(kit::View& view, std::any info);  // an empty any removes it

}  // namespace IW
