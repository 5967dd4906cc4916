/*
 * Rasterises rectangles and images onto an owned Image canvas by scanning device pixels. Each draw
 * call maps its user-space rect through the current transform to a device bounding box.
 * forEachCoveredPixel then visits the pixels whose centres map back inside that rect. Fills blend
 * a premultiplied colour, while images are sampled bilinearly through a user-to-stored-pixel
 * transform that drawImage or drawBitmap builds and paintImage uses. The transform and alpha in
 * state_ apply to every later call, and saveGState and restoreGState push and pop them.
 */
#include "kit/image/BitmapContext.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Whole pixels for a side in points: truncated, but a product like 0.1 × 30 that lands a hair
// under a whole number still counts as that number.
int pixelsFor(double points, double scale) {
    // NaN, infinite and non-positive products all give 0, which makes the caller build an empty
    // canvas. Example: 10.7 points at scale 2 is 21.4, which gives 21 pixels. Results past 1e9 are
    // also refused rather than overflowing int.
    const double v = points * scale;
    if (!(v > 0) || !std::isfinite(v)) return 0;
    const double whole = std::floor(v + 1e-9);
    return whole >= 1 && whole <= 1e9 ? static_cast<int>(whole) : 0;
}

// Colour channels are already multiplied by alpha, all on the 0..255 scale, so interpolation and
// blending never pick up the colour of transparent pixels.
struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;  // 0..255
};

Premultiplied premultiplied(const Image& image, int x, int y) {
    const Rgba8 p = image.pixel(x, y);
    const float k = p.a / 255.0f;
    return {p.r * k, p.g * k, p.b * k, float(p.a)};
}

// Bilinear between pixel centres; (sx, sy) in stored pixel units, centres at +0.5.
Premultiplied sampleBilinear(const Image& image, double sx, double sy) {
    // Shifting by half a pixel puts pixel centres on whole numbers. Example: sx = 1.25 gives fx =
    // 0.75, so x0 = 0, x1 = 1 and tx = 0.75.
    const double fx = sx - 0.5;
    const double fy = sy - 0.5;
    const double x0f = std::floor(fx);
    const double y0f = std::floor(fy);
    const float tx = static_cast<float>(fx - x0f);
    const float ty = static_cast<float>(fy - y0f);
    const int maxX = image.pixelWidth() - 1;
    const int maxY = image.pixelHeight() - 1;
    // Neighbours are clamped to the bitmap, so near an edge both taps hit the same pixel: sx = 0.2
    // gives x0f = -1, and x0 and x1 both become 0.
    const int x0 = static_cast<int>(std::clamp(x0f, 0.0, double(maxX)));
    const int x1 = static_cast<int>(std::clamp(x0f + 1, 0.0, double(maxX)));
    const int y0 = static_cast<int>(std::clamp(y0f, 0.0, double(maxY)));
    const int y1 = static_cast<int>(std::clamp(y0f + 1, 0.0, double(maxY)));
    const Premultiplied p00 = premultiplied(image, x0, y0);
    const Premultiplied p10 = premultiplied(image, x1, y0);
    const Premultiplied p01 = premultiplied(image, x0, y1);
    const Premultiplied p11 = premultiplied(image, x1, y1);
    auto mix = [&](float a, float b, float c, float d) {
        const float top = a + (b - a) * tx;
        const float bottom = c + (d - c) * tx;
        return top + (bottom - top) * ty;
    };
    return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
            mix(p00.b, p10.b, p01.b, p11.b), mix(p00.a, p10.a, p01.a, p11.a)};
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Source-over of a premultiplied source onto one canvas pixel.
void blend(Image& canvas, int x, int y, Premultiplied s) {
    const float keep = 1.0f - s.a / 255.0f;
    // A grey canvas is opaque: the source's luma is added to the share of the old grey that the
    // source leaves showing, and alpha stays 255.
    if (canvas.format() == PixelFormat::Grey8) {
        const float grey = 0.299f * s.r + 0.587f * s.g + 0.114f * s.b;
        const float d = canvas.pixel(x, y).r;
        const uint8_t v = toByte(grey + d * keep);
        canvas.setPixel(x, y, {v, v, v, 255});
        return;
    }
    const Rgba8 d = canvas.pixel(x, y);
    // dk premultiplies the destination by its own alpha and by the share the source leaves. The
    // sums are then divided by outA to store straight alpha again. Example: half-transparent red
    // (127.5, 0, 0, 127.5) over opaque blue gives outA 255 and red and blue of 127.5 each, stored
    // as 128.
    const float dk = d.a / 255.0f * keep;
    const float outA = s.a + d.a * keep;
    // When both are transparent the pixel is stored as transparent black, which avoids a division
    // by zero.
    if (outA <= 0.0f) {
        canvas.setPixel(x, y, {});
        return;
    }
    const float unpremultiply = 255.0f / outA;
    canvas.setPixel(
        x, y,
        {toByte((s.r + d.r * dk) * unpremultiply), toByte((s.g + d.g * dk) * unpremultiply),
         toByte((s.b + d.b * dk) * unpremultiply), toByte(outA)});
}

// Calls paint(x, y, userPoint) for every device pixel whose centre lies in rect.
template <class Paint>
void forEachCoveredPixel(const Image& canvas, const AffineTransform& ctm, const Rect& rect,
                         Paint&& paint) {
    // Nothing is drawn for an empty rect, an empty canvas, a transform that cannot be inverted, or
    // device bounds that overflow to infinity.
    if (rect.isEmpty() || canvas.empty()) return;
    const auto deviceToUser = ctm.inverted();
    if (!deviceToUser) return;
    const Rect area = rect.standardized();
    const Rect device = ctm.apply(area);
    if (!std::isfinite(device.minX()) || !std::isfinite(device.maxX()) ||
        !std::isfinite(device.minY()) || !std::isfinite(device.maxY()))
        return;
    // The scan covers the device bounding box clipped to the canvas. Under rotation the box holds
    // extra pixels, and the centre test below rejects them.
    const int x0 = static_cast<int>(std::max(0.0, std::floor(device.minX())));
    const int y0 = static_cast<int>(std::max(0.0, std::floor(device.minY())));
    const int x1 =
        static_cast<int>(std::min<double>(canvas.pixelWidth(), std::ceil(device.maxX())));
    const int y1 =
        static_cast<int>(std::min<double>(canvas.pixelHeight(), std::ceil(device.maxY())));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Each centre is mapped back to user space and tested against the half-open rect, so
            // adjacent rects sharing an edge paint each pixel once.
            const Point user = deviceToUser->apply(Point{x + 0.5, y + 0.5});
            if (area.contains(user)) paint(x, y, user);
        }
    }
}

}  // namespace

BitmapContext::BitmapContext(Size size, double scale, PixelFormat format, Origin origin)
    : origin_(origin) {
    // A bad scale falls back to 1, and a pixel count over the image limit also gives an empty
    // canvas.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    const int w = pixelsFor(size.width, scale);
    const int h = pixelsFor(size.height, scale);
    if (w > 0 && h > 0 && int64_t{w} * h <= Image::kMaxPixelCount)
        canvas_ = Image(w, h, format, scale);
    else
        canvas_ = Image(0, 0, format, scale);
    // BottomLeft flips y about the canvas height. At 100 points tall and scale 2, user y = 0 lands
    // on device y = 200 (the bottom) and y = 100 lands on 0.
    state_.ctm = origin == Origin::TopLeft
                     ? AffineTransform::makeScale(scale, scale)
                     : AffineTransform{scale, 0, 0, -scale, 0, double(canvas_.pixelHeight())};
}

void BitmapContext::concatCTM(const AffineTransform& t) {
    state_.ctm = t.concat(state_.ctm);
}
void BitmapContext::translateCTM(double tx, double ty) {
    state_.ctm = state_.ctm.translated(tx, ty);
}
void BitmapContext::scaleCTM(double sx, double sy) {
    state_.ctm = state_.ctm.scaled(sx, sy);
}
void BitmapContext::rotateCTM(double radians) {
    state_.ctm = state_.ctm.rotated(radians);
}

void BitmapContext::setAlpha(double alpha) {
    // NaN counts as fully transparent.
    state_.alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
}

void BitmapContext::saveGState() {
    saved_.push_back(state_);
}

void BitmapContext::restoreGState() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

void BitmapContext::fillRect(const Rect& rect, const Color& color) {
    if (color.isPattern()) {
        // The tile is looked up on every pattern fill. Its pixels are reached through its shown
        // size, so its orientation is honoured.
        const auto tile = Image::named(*color.patternImageName());
        if (!tile || tile->empty()) return;
        const Size tileSize = tile->size();
        const AffineTransform shownToStored =
            kit::shownToStored(tile->orientation(), tile->pixelWidth(), tile->pixelHeight());
        const double sx = tile->shownPixelWidth() / tileSize.width;
        const double sy = tile->shownPixelHeight() / tileSize.height;
        const float alpha = static_cast<float>(state_.alpha * std::clamp(color.alpha(), 0.0, 1.0));
        forEachCoveredPixel(canvas_, state_.ctm, rect, [&](int x, int y, Point user) {
            // Tiles repeat from user-space zero. With a 10-point tile, x = 23 falls 3 points in
            // and x = -2 falls 8 points in, since floor rounds towards minus infinity.
            const Point inTile{user.x - std::floor(user.x / tileSize.width) * tileSize.width,
                               user.y - std::floor(user.y / tileSize.height) * tileSize.height};
            // Points within the tile are scaled to shown pixels, then mapped to stored pixels for
            // sampling.
            const Point stored = shownToStored.apply(Point{inTile.x * sx, inTile.y * sy});
            Premultiplied p = sampleBilinear(*tile, stored.x, stored.y);
            p = {p.r * alpha, p.g * alpha, p.b * alpha, p.a * alpha};
            blend(canvas_, x, y, p);
        });
        return;
    }
    const auto c = color.rgba8();
    // The context alpha scales the colour's own alpha, and the channels are then premultiplied by
    // the result.
    const float a = static_cast<float>(c[3] * state_.alpha);
    const Premultiplied p{c[0] * a / 255.0f, c[1] * a / 255.0f, c[2] * a / 255.0f, a};
    forEachCoveredPixel(canvas_, state_.ctm, rect,
                        [&](int x, int y, Point) { blend(canvas_, x, y, p); });
}

void BitmapContext::clearRect(const Rect& rect) {
    forEachCoveredPixel(canvas_, state_.ctm, rect, [&](int x, int y, Point) {
        canvas_.setPixel(x, y, {0, 0, 0, 0});
    });
}

void BitmapContext::paintImage(const Image& image, const Rect& rect,
                               const AffineTransform& userToStored, double alpha) {
    if (image.empty()) return;
    const float k = static_cast<float>(alpha);
    forEachCoveredPixel(canvas_, state_.ctm, rect, [&](int x, int y, Point user) {
        const Point stored = userToStored.apply(user);
        Premultiplied p = sampleBilinear(image, stored.x, stored.y);
        // An alpha of 1 or more leaves the sample unscaled.
        if (k < 1.0f) p = {p.r * k, p.g * k, p.b * k, p.a * k};
        blend(canvas_, x, y, p);
    });
}

void BitmapContext::drawImage(const Image& image, const Rect& rect) {
    if (image.empty() || rect.isEmpty()) return;
    // User points are shifted so the rect's origin is zero, then scaled to the image's shown
    // pixels. A 50×50 image in rect (10, 10, 25, 25) maps user (20, 20) to shown (20, 20). The
    // orientation's shown-to-stored map is applied last.
    const AffineTransform userToShown =
        AffineTransform::makeTranslation(-rect.origin.x, -rect.origin.y)
            .concat(AffineTransform::makeScale(image.shownPixelWidth() / rect.size.width,
                                               image.shownPixelHeight() / rect.size.height));
    const AffineTransform toStored = userToShown.concat(
        shownToStored(image.orientation(), image.pixelWidth(), image.pixelHeight()));
    paintImage(image, rect, toStored, state_.alpha);
}

void BitmapContext::drawImage(const Image& image, Point at) {
    drawImage(image, Rect(at, image.size()));
}

void BitmapContext::drawBitmap(const Image& image, const Rect& rect) {
    if (image.empty() || rect.isEmpty()) return;
    // The y flip puts the far edge origin.y + height on stored row 0 and origin.y on the last row;
    // no orientation is involved.
    const AffineTransform toStored =
        AffineTransform::makeTranslation(-rect.origin.x, -(rect.origin.y + rect.size.height))
            .concat(AffineTransform::makeScale(image.pixelWidth() / rect.size.width,
                                               -image.pixelHeight() / rect.size.height));
    paintImage(image, rect, toStored, state_.alpha);
}

std::shared_ptr<Image> BitmapContext::makeImage() const {
    // The result is a copy, so later drawing does not reach the returned image; its name is
    // cleared.
    auto image = std::make_shared<Image>(canvas_);
    image->setOrientation(ImageOrientation::Up);
    image->setName({});
    return image;
}

}  // namespace kit
