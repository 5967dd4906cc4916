/*
 * Redraws images into fresh bitmap contexts. Each function checks the source size, and the target
 * where it matters, with drawable, then sets up a BitmapContext, draws, and returns makeImage's
 * result. The scaling functions compute a placement rectangle; rotation and fixOrientation set the
 * context's transform before drawing; the background and append functions draw the source at its
 * own size and paint more over or under it.
 */
#include "ui/ImageDrawing.h"

#include <cmath>
#include <numbers>

#include "kit/image/BitmapContext.h"

namespace IW {

using kit::BitmapContext;
using kit::Image;
using kit::ImageOrientation;
using kit::Rect;
using kit::Size;

namespace {

// A zero, negative or non-finite side leaves nothing to scale from or to; a canvas that comes
// out below one pixel is empty by itself.
bool drawable(Size s) {
    return s.width > 0 && s.height > 0 && std::isfinite(s.width) && std::isfinite(s.height);
}

std::shared_ptr<Image> emptyImage() {
    return std::make_shared<Image>();
}

}  // namespace

std::shared_ptr<Image> imageByScalingAndCroppingForSize(const Image& image, Size target) {
    Size is = image.size();
    if (!drawable(is) || !drawable(target)) return emptyImage();
    BitmapContext ctx(target);
    // An image already the target size is drawn as it is, with no factor arithmetic.
    if (is == target) {
        ctx.drawImage(image, Rect{0, 0, target.width, target.height});
        return ctx.makeImage();
    }
    double wf = target.width / is.width;
    double hf = target.height / is.height;
    // The larger factor makes both sides cover the target, and the overflowing side is cropped
    // evenly. For example, 200×100 into 100×100 gives wf 0.5, hf 1 and s 1, so it is drawn 200×100
    // at x = -50 and the middle half shows.
    double s = wf > hf ? wf : hf;
    Size drawn{is.width * s, is.height * s};
    double x = 0, y = 0;
    // Equal factors mean an exact fit, so x and y stay 0.
    if (wf > hf) {
        y = (target.height - drawn.height) / 2;
    } else if (wf < hf) {
        x = (target.width - drawn.width) / 2;
    }
    ctx.drawImage(image, Rect{x, y, drawn.width, drawn.height});
    return ctx.makeImage();
}

std::shared_ptr<Image> imageByScalingForSize(const Image& image, Size target, bool fit) {
    Size is = image.size();
    if (!drawable(is)) return emptyImage();
    Size out = target;
    if (fit) {
        // For example, 100×200 with fit into 50×50 takes the target height: out is 100·50/200 = 25
        // wide and 50 tall.
        if (is.width <= is.height) {
            out = {is.width * target.height / is.height, target.height};
        } else {
            out = {target.width, is.height * target.width / is.width};
        }
    }
    // This is the first check on the target, made after fit may have changed it.
    if (!drawable(out)) return emptyImage();
    BitmapContext ctx(out);
    ctx.drawImage(image, Rect{0, 0, out.width, out.height});
    return ctx.makeImage();
}

std::shared_ptr<Image> imageRotatedByRadians(const Image& image, double radians) {
    return imageRotatedByDegrees(image, radians * 180 / std::numbers::pi);
}

std::shared_ptr<Image> imageRotatedByDegrees(const Image& image, double degrees) {
    Size is = image.size();
    if (!drawable(is)) return emptyImage();
    double angle = degrees * std::numbers::pi / 180;
    // The canvas is the bounding box of the rotated rectangle; 100×50 turned 90 degrees gives
    // about 50×100.
    Rect box = kit::AffineTransform::makeRotation(angle).apply(Rect{0, 0, is.width, is.height});
    BitmapContext ctx(box.size);
    // The origin moves to the canvas centre and the image is drawn centred on it, so the rotation
    // turns it about its own centre.
    ctx.translateCTM(box.size.width / 2, box.size.height / 2);
    ctx.rotateCTM(angle);
    // Drawn as shown, so a camera image with an orientation turns from what the user sees.
    ctx.drawImage(image, Rect{-is.width / 2, -is.height / 2, is.width, is.height});
    return ctx.makeImage();
}

std::shared_ptr<Image> imageByDrawBackgroudWithColor(const Image& image, const kit::Color& color) {
    Size is = image.size();
    if (!drawable(is)) return emptyImage();
    BitmapContext ctx(is);
    ctx.fillRect(Rect{0, 0, is.width, is.height}, color);
    ctx.drawImage(image, Rect{0, 0, is.width, is.height});
    return ctx.makeImage();
}

std::shared_ptr<Image> imageByAppendImage(const Image& image, const std::vector<Image>& images,
                                          const std::vector<Rect>& rects) {
    Size is = image.size();
    if (!drawable(is)) return emptyImage();
    BitmapContext ctx(is);
    ctx.drawImage(image, Rect{0, 0, is.width, is.height});
    for (size_t i = 0; i < images.size() && i < rects.size(); ++i)
        ctx.drawImage(images[i], rects[i]);
    return ctx.makeImage();
}

std::shared_ptr<Image> imageByGray(const Image& image) {
    Size is = image.size();
    if (!drawable(is)) return nullptr;
    BitmapContext ctx(is, 1.0, kit::PixelFormat::Grey8);
    // A context that could not be made gives null here, not an empty image.
    if (ctx.empty()) return nullptr;
    ctx.drawImage(image, Rect{0, 0, is.width, is.height});
    return ctx.makeImage();
}

std::shared_ptr<const Image> fixOrientation(std::shared_ptr<const Image> image) {
    if (!image) return nullptr;
    // An upright image is returned itself, without being redrawn.
    if (image->orientation() == ImageOrientation::Up) return image;
    Size shown = image->size();
    double w = shown.width, h = shown.height;
    constexpr double pi = std::numbers::pi;

    kit::AffineTransform t;
    switch (image->orientation()) {
        case ImageOrientation::Down:
        case ImageOrientation::DownMirrored:
            // The first switch applies the rotation that stands the pixels up; the second then
            // flips the mirrored cases horizontally.
            t = t.translated(w, h).rotated(pi);
            break;
        case ImageOrientation::Left:
        case ImageOrientation::LeftMirrored:
            t = t.translated(w, 0).rotated(pi / 2);
            break;
        case ImageOrientation::Right:
        case ImageOrientation::RightMirrored:
            t = t.translated(0, h).rotated(-pi / 2);
            break;
        default:
            break;
    }
    switch (image->orientation()) {
        case ImageOrientation::UpMirrored:
        case ImageOrientation::DownMirrored:
            t = t.translated(w, 0).scaled(-1, 1);
            break;
        case ImageOrientation::LeftMirrored:
        case ImageOrientation::RightMirrored:
            // For the Left and Right mirrored cases the stored pixels are h wide, so the flip
            // translates by h instead of w.
            t = t.translated(h, 0).scaled(-1, 1);
            break;
        default:
            break;
    }

    // Always RGBA8: a grey or paletted source would otherwise decide the result's format, and a
    // format the context cannot take would lose the image altogether.
    BitmapContext ctx(Size{std::trunc(w), std::trunc(h)}, 1.0, kit::PixelFormat::RGBA8,
                      BitmapContext::Origin::BottomLeft);
    // A context that could not be made gives an empty image; null comes only from a null argument.
    if (ctx.empty()) return std::make_shared<const Image>();
    ctx.concatCTM(t);
    // Left and Right orientations store the pixels with width and height swapped, so the bitmap is
    // drawn h by w and the transform turns it into w by h.
    if (kit::swapsWidthAndHeight(image->orientation())) {
        ctx.drawBitmap(*image, Rect{0, 0, h, w});
    } else {
        ctx.drawBitmap(*image, Rect{0, 0, w, h});
    }
    return ctx.makeImage();
}

}  // namespace IW
