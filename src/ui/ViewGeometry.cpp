/*
 * Frame accessors for views. Each getter reads one field of frame(), or the sum of two fields.
 * Each setter copies the frame, changes what it names and writes the whole frame back through
 * setFrame. moveBy works on the centre instead, and fitInSize and scaleBy rescale both sides at
 * once. exUserInfo keeps a std::any as an attachment under a fixed key.
 */
#include "ui/ViewGeometry.h"

namespace IW {

using kit::Point;
using kit::Rect;
using kit::Size;
using kit::View;

Point origin(const View& view) {
    return view.frame().origin;
}

void setOrigin(View& view, Point origin) {
    Rect f = view.frame();
    f.origin = origin;
    view.setFrame(f);
}

Size size(const View& view) {
    return view.frame().size;
}

void setSize(View& view, Size size) {
    Rect f = view.frame();
    f.size = size;
    view.setFrame(f);
}

double top(const View& view) {
    return view.frame().origin.y;
}

void setTop(View& view, double top) {
    Rect f = view.frame();
    f.origin.y = top;
    view.setFrame(f);
}

double left(const View& view) {
    return view.frame().origin.x;
}

void setLeft(View& view, double left) {
    Rect f = view.frame();
    f.origin.x = left;
    view.setFrame(f);
}

double bottom(const View& view) {
    Rect f = view.frame();
    return f.origin.y + f.size.height;
}

void setBottom(View& view, double bottom) {
    Rect f = view.frame();
    // Keeps the height and moves the origin: setBottom(v, 100) on a frame 40 high puts y at 60.
    f.origin.y = bottom - f.size.height;
    view.setFrame(f);
}

double right(const View& view) {
    Rect f = view.frame();
    return f.origin.x + f.size.width;
}

void setRight(View& view, double right) {
    Rect f = view.frame();
    // Keeps the width: setRight(v, 320) on a frame 100 wide puts x at 220.
    f.origin.x = right - f.size.width;
    view.setFrame(f);
}

double width(const View& view) {
    return view.frame().size.width;
}

void setWidth(View& view, double width) {
    Rect f = view.frame();
    f.size.width = width;
    view.setFrame(f);
}

double height(const View& view) {
    return view.frame().size.height;
}

void setHeight(View& view, double height) {
    Rect f = view.frame();
    f.size.height = height;
    view.setFrame(f);
}

Point topRight(const View& view) {
    Rect f = view.frame();
    return {f.origin.x + f.size.width, f.origin.y};
}

Point bottomLeft(const View& view) {
    Rect f = view.frame();
    return {f.origin.x, f.origin.y + f.size.height};
}

Point bottomRight(const View& view) {
    Rect f = view.frame();
    return {f.origin.x + f.size.width, f.origin.y + f.size.height};
}

void moveBy(View& view, Point offset) {
    // Shifting the centre moves the frame without touching its size.
    Point c = view.center();
    view.setCenter({c.x + offset.x, c.y + offset.y});
}

void scaleBy(View& view, double factor) {
    Rect f = view.frame();
    // The origin is not adjusted, so the view grows or shrinks toward its bottom-right: a factor
    // of 2 on (10, 10, 20, 20) gives (10, 10, 40, 40).
    f.size.width *= factor;
    f.size.height *= factor;
    view.setFrame(f);
}

void fitInSize(View& view, Size size) {
    Rect f = view.frame();
    // First step, for a frame that is too tall: 200x400 into 300x300 scales by 0.75 to 150x300.
    if (f.size.height != 0 && f.size.height > size.height) {
        double k = size.height / f.size.height;
        f.size.width *= k;
        f.size.height *= k;
    }
    // Second step, on the result of the first: 150x300 is narrower than 300 and stays, while
    // 600x100 into 300x300 skips the first step and here scales by 0.5 to 300x50; an equal width
    // scales by 1.
    if (f.size.width != 0 && f.size.width >= size.width) {
        double k = size.width / f.size.width;
        f.size.width *= k;
        f.size.height *= k;
    }
    view.setFrame(f);
}

const std::any* exUserInfo(const View& view) {
    return view.attached(exUserInfoKey);
}

void setExUserInfo(View& view, std::any info) {
    // An empty any means removal, so this setter never stores an empty value.
    if (!info.has_value()) {
        view.removeAttached(exUserInfoKey);
        return;
    }
    view.setAttached(exUserInfoKey, std::move(info));
}

}  // namespace IW
