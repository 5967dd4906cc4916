/*
 * Implements the Canvas drawing steps on a Cairo context and the free helpers that the view kinds'
 * routines share. Fills, strokes and colours go through one rounded-rectangle path and one clamped
 * colour setter. Images are painted from the Renderer's surfaces through a pattern matrix that
 * maps user space onto the stored pixels. Text is broken by TextMetrics and shown through
 * TextEngine's cached Pango layouts while the engine's lock is held. The blurs rewrite the pixels
 * of the current group target in place, so they apply to whatever has been drawn before the call.
 */
#include "kit/render/Canvas.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/render/Renderer.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/TextMetrics.h"

namespace kit {

// Cairo's init order (xx, yx, xy, yy, x0, y0) matches a, b, c, d, tx, ty, so the fields pass
// through in order.
cairo_matrix_t cairoMatrix(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// Each component is clamped to 0–1 before it reaches Cairo; a red of 1.2 becomes 1.0 and a
// negative alpha becomes 0.
void setSourceColor(cairo_t* cr, const Color& color) {
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    cairo_set_source_rgba(cr, clamp(color.redComponent()), clamp(color.greenComponent()),
                          clamp(color.blueComponent()), clamp(color.alpha()));
}

// The radius is capped at half the shorter side, so a 100×40 rectangle with radius 30 gets r = 20
// and fully round ends. A zero or negative radius gives a plain rectangle.
void roundedRectPath(cairo_t* cr, const Rect& rect, double radius) {
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    const double r = std::min({radius, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A fresh sub-path keeps the first arc from being joined by a line to any current point. The
    // arcs then run clockwise from the top right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Rectangles with zero or negative width or height draw nothing. A pattern colour whose image or
// surface cannot be had also draws nothing.
void Canvas::fill(const Rect& rect, const Color& color, double cornerRadius) {
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_save(cr_);
    if (auto name = color.patternImageName()) {
        auto image = Image::named(*name);
        cairo_surface_t* surface = image ? renderer_.surfaceFor(image) : nullptr;
        if (!surface) {
            // This restore balances the save above on the early return.
            cairo_restore(cr_);
            return;
        }
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        // Tiles start at the user-space origin, at the image's own scale.
        cairo_matrix_t m;
        // Cairo's pattern matrix maps user space to pattern space, so scaling by the image's scale
        // packs that many pixels into each point. A 20-pixel tile at scale 2 repeats every 10
        // points.
        cairo_matrix_init_scale(&m, image->scale(), image->scale());
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr_, pattern);
        // Once set as the source, the context holds its own reference to the pattern, so ours is
        // released here.
        cairo_pattern_destroy(pattern);
    } else {
        setSourceColor(cr_, color);
    }
    roundedRectPath(cr_, rect, cornerRadius);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// A zero or negative line width, or an empty rectangle, draws nothing.
void Canvas::stroke(const Rect& rect, const Color& color, double width, double cornerRadius) {
    if (width <= 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_save(cr_);
    setSourceColor(cr_, color);
    cairo_set_line_width(cr_, width);
    // The path is inset by half the width because Cairo centres the line on the path. For a 100×50
    // rectangle at the origin and width 4, the path is 2,2,96,46 and the stroke covers exactly
    // 0–100 by 0–50.
    const Rect inset{rect.origin.x + width / 2, rect.origin.y + width / 2, rect.size.width - width,
                     rect.size.height - width};
    // The radius shrinks by half the width so the stroke's outer edge keeps the requested corner.
    // Radius 10 at width 4 gives a path radius of 8, never below 0.
    roundedRectPath(cr_, inset, std::max(0.0, cornerRadius - width / 2));
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Canvas::fillEllipse(const Rect& rect, const Color& color) {
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_save(cr_);
    // A unit circle under this translate and scale becomes the ellipse inscribed in rect.
    cairo_translate(cr_, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    cairo_scale(cr_, rect.size.width / 2, rect.size.height / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // Cairo stores the path in device space, so restoring the matrix before the fill keeps the
    // ellipse's shape.
    cairo_restore(cr_);
    setSourceColor(cr_, color);
    cairo_fill(cr_);
}

void Canvas::drawImage(const std::shared_ptr<const Image>& image, const Rect& rect) {
    // Written as !(x > 0) so that NaN sizes are turned away as well as zero and negative ones.
    if (!image || image->empty() || !(rect.size.width > 0) || !(rect.size.height > 0)) return;
    cairo_surface_t* surface = renderer_.surfaceFor(image);
    if (!surface) return;
    // The stored pixel size feeds the orientation mapping; the shown size is what gets stretched
    // over rect. With rect at 10,20, 100×50 and a shown size of 200×100, user point (60,45)
    // becomes (50,25), then shown pixel (100,50).
    const double pw = image->pixelWidth(), ph = image->pixelHeight();
    const double sw = image->shownPixelWidth(), sh = image->shownPixelHeight();
    // User space to the stored pixels: into the rectangle, to shown pixels, through the
    // orientation to the pixels as stored.
    const AffineTransform toStored =
        AffineTransform::makeTranslation(-rect.origin.x, -rect.origin.y)
            .concat(AffineTransform::makeScale(sw / rect.size.width, sh / rect.size.height))
            .concat(shownToStored(image->orientation(), pw, ph));
    // The transform runs from user space to the stored pixels because that is the direction
    // Cairo's pattern matrix takes.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    const cairo_matrix_t m = cairoMatrix(toStored);
    cairo_pattern_set_matrix(pattern, &m);
    // PAD repeats the edge pixels, so sampling at the rectangle's border does not blend in
    // transparency from outside the image.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_save(cr_);
    cairo_set_source(cr_, pattern);
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_pattern_destroy(pattern);
}

// An image size that is zero, negative or NaN returns the bounds unchanged. For 100×100 bounds and
// a 200×100 image, aspect fit uses s = min(0.5, 1) and gives 100×50 at y 25. Aspect fill uses s =
// max(0.5, 1) and gives 200×100 at x −50.
Rect Canvas::placement(Size image, const Rect& bounds, ContentMode mode) {
    const double bw = bounds.size.width, bh = bounds.size.height;
    const double iw = image.width, ih = image.height;
    if (!(iw > 0) || !(ih > 0)) return bounds;
    auto centred = [&](double w, double h) {
        return Rect{bounds.origin.x + (bw - w) / 2, bounds.origin.y + (bh - h) / 2, w, h};
    };
    switch (mode) {
        case ContentMode::scaleToFill:
            return bounds;
        case ContentMode::scaleAspectFit: {
            const double s = std::min(bw / iw, bh / ih);
            return centred(iw * s, ih * s);
        }
        case ContentMode::scaleAspectFill: {
            const double s = std::max(bw / iw, bh / ih);
            return centred(iw * s, ih * s);
        }
        case ContentMode::center:
            return centred(iw, ih);
        // The edge modes keep the image's own size, pinned to that edge and centred along the
        // other axis; they overflow when the image is larger than the bounds.
        case ContentMode::top:
            return {bounds.origin.x + (bw - iw) / 2, bounds.origin.y, iw, ih};
        case ContentMode::bottom:
            return {bounds.origin.x + (bw - iw) / 2, bounds.origin.y + bh - ih, iw, ih};
        case ContentMode::left:
            return {bounds.origin.x, bounds.origin.y + (bh - ih) / 2, iw, ih};
        case ContentMode::right:
            return {bounds.origin.x + bw - iw, bounds.origin.y + (bh - ih) / 2, iw, ih};
    }
    // Reached only for a value outside the listed modes.
    return bounds;
}

void Canvas::drawImage(const std::shared_ptr<const Image>& image, const Rect& bounds,
                       ContentMode mode) {
    if (!image) return;
    // The image's size in points drives the placement; the rectangle it yields is then stretched
    // over by the other overload.
    drawImage(image, placement(image->size(), bounds, mode));
}

// The number of lines shown is the ranges found, capped by numberOfLines when that is positive.
// With 5 ranges and a limit of 3, three lines are drawn and the third carries the cut remainder.
void Canvas::drawText(std::string_view utf8, const TextStyle& style, const Rect& box,
                      bool centredVertically) {
    if (utf8.empty()) return;
    const double width = box.size.width;
    const bool oneLine = style.numberOfLines == 1;
    const auto ranges = TextMetrics::lineRanges(utf8, style.font, oneLine ? 0 : width);
    size_t shown = ranges.size();
    if (style.numberOfLines > 0) shown = std::min(shown, static_cast<size_t>(style.numberOfLines));
    const double lineHeight = style.font.lineHeight();
    const double blockHeight = shown * lineHeight;
    double top = box.origin.y;
    // With a 40-point box and two 17-point lines, top moves down 3. A block taller than the box
    // gives a negative shift, and the text spills above and below it.
    if (centredVertically) top += (box.size.height - blockHeight) / 2;

    auto& engine = TextEngine::shared();
    // The lock is held from before the first cachedLine until the function returns, so it covers
    // every use of each returned layout.
    auto lock = engine.lock();
    cairo_save(cr_);
    setSourceColor(cr_, style.color);
    for (size_t i = 0; i < shown; ++i) {
        const auto& r = ranges[i];
        std::string line(utf8.substr(r.offset, r.length));
        const bool last = i + 1 == shown;
        // Only the last line shown, and only when ranges remain after it, takes the whole rest of
        // the text.
        const bool textLeft = last && shown < ranges.size();
        if (textLeft) {
            // The last line shown carries on with the rest of the text, cut with the ellipsis.
            line = std::string(utf8.substr(r.offset));
            // Newlines become spaces so the remainder stays one paragraph, cut by the ellipsis on
            // a single line.
            std::replace(line.begin(), line.end(), '\n', ' ');
        }
        // Only the last line gets a width, and only a positive one, so earlier lines are never
        // cut. A one-line style passes width 0 to lineRanges, but its line is still cut at the box
        // width.
        PangoLayout* layout = engine.cachedLine(line, style.font, last && width > 0 ? width : 0);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        // Widths are measured without the layout's width box; alignment is done here.
        PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
        PangoRectangle lineLogical;
        pango_layout_line_get_extents(first, nullptr, &lineLogical);
        // Pango units are divided by PANGO_SCALE to get points.
        const double lineWidth = lineLogical.width / double(PANGO_SCALE);
        double x = box.origin.x;
        switch (style.alignment) {
            case TextAlignment::center:
                x += (width - lineWidth) / 2;
                break;
            case TextAlignment::right:
                x += width - lineWidth;
                break;
            default:
                break;
        }
        // The layout's own height is centred in its lineHeight slot; a 17-point layout in a
        // 20-point line sits 1.5 points down.
        const double y =
            top + i * lineHeight + (lineHeight - logical.height / double(PANGO_SCALE)) / 2;
        // Subtracting the line's logical x makes the line's logical start fall exactly on the
        // aligned x.
        cairo_move_to(cr_, x - lineLogical.x / double(PANGO_SCALE), y);
        pango_cairo_show_layout(cr_, layout);
    }
    cairo_restore(cr_);
}

// Inside a pushed group, Cairo's group target differs from the original target. In that case the
// window's pixels under rect are first copied into the group with SOURCE, replacing what the group
// holds there. Without a group, the target already holds the backdrop.
void Canvas::blurBehind(const Rect& rect, double radius) {
    cairo_surface_t* window = cairo_get_target(cr_);
    if (cairo_get_group_target(cr_) != window) {
        cairo_save(cr_);
        cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr_);
        // In device space the window's pixels line up with the group's.
        cairo_identity_matrix(cr_);
        cairo_set_source_surface(cr_, window, 0, 0);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr_);
        // The restore drops the clip, the matrix change and the SOURCE operator before the blur.
        cairo_restore(cr_);
    }
    blurBackdrop(rect, radius);
}

void Canvas::blurBackdrop(const Rect& rect, double radius) {
    cairo_surface_t* target = cairo_get_group_target(cr_);
    // Only image surfaces expose their pixel data; any other target is left untouched.
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    // The flush makes pending drawing land in the data read below; mark_dirty at the end tells
    // Cairo the pixels were changed directly.
    cairo_surface_flush(target);
    double dx = 0, dy = 0;
    // user_to_device gives device coordinates, and subtracting the surface's device offset turns
    // them into pixel indices of the group surface.
    cairo_surface_get_device_offset(target, &dx, &dy);
    // The rectangle's bounding box in the target's pixels.
    double xs[4], ys[4];
    const Point corners[4] = {rect.origin,
                              {rect.maxX(), rect.origin.y},
                              {rect.origin.x, rect.maxY()},
                              {rect.maxX(), rect.maxY()}};
    for (int i = 0; i < 4; ++i) {
        xs[i] = corners[i].x;
        ys[i] = corners[i].y;
        cairo_user_to_device(cr_, &xs[i], &ys[i]);
        xs[i] -= dx;
        ys[i] -= dy;
    }
    const int w = cairo_image_surface_get_width(target);
    const int h = cairo_image_surface_get_height(target);
    // The bounding box of all four corners covers a rotated rect, and clamping keeps it inside the
    // surface, so an off-surface rectangle can end up empty.
    const int x0 = std::clamp(static_cast<int>(std::floor(*std::min_element(xs, xs + 4))), 0, w);
    const int x1 = std::clamp(static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))), 0, w);
    const int y0 = std::clamp(static_cast<int>(std::floor(*std::min_element(ys, ys + 4))), 0, h);
    const int y1 = std::clamp(static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))), 0, h);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    // The square root of the matrix's determinant is its average linear scale, so at a uniform 2×
    // scale the radius counts double.
    const double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
    // Three box blurs of this width come close to a gaussian of the radius.
    const int box = static_cast<int>(std::lround(radius * scale * 0.6));
    // Regions under 2 pixels on a side, or a box that rounds to 0, are left as they are.
    if (x1 - x0 < 2 || y1 - y0 < 2 || box < 1) return;

    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const int rw = x1 - x0, rh = y1 - y0;
    // Floats keep three rounds of averaging from losing precision to repeated rounding. All four
    // channels are blurred alike, so premultiplied colour never exceeds alpha.
    std::vector<float> buf(static_cast<size_t>(rw) * rh * 4);
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
            for (int c = 0; c < 4; ++c)
                buf[(static_cast<size_t>(y) * rw + x) * 4 + c] =
                    data[(y + y0) * stride + (x + x0) * 4 + c];
    std::vector<float> line;
    // This is a sliding-window sum. Indices outside 0…count−1 are clamped, so the edge pixel
    // repeats. For count 5 and box 1, the first sum is p0 + p0 + p1.
    auto pass = [&](int count, int step, auto index) {
        // One box blur along a row or column of count pixels, edges held.
        line.resize(static_cast<size_t>(count) * 4);
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = -box; k <= box; ++k)
                sum += buf[index(std::clamp(k, 0, count - 1)) + c];
            // Each step adds the pixel that enters at i+box+1 and drops the one that leaves at
            // i−box. Results go to line first, so every sum reads only unblurred values of this
            // row or column.
            for (int i = 0; i < count; ++i) {
                line[static_cast<size_t>(i) * 4 + c] = static_cast<float>(sum / (2 * box + 1));
                sum += buf[index(std::min(i + box + 1, count - 1)) + c] -
                       buf[index(std::max(i - box, 0)) + c];
            }
        }
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 4; ++c)
                buf[index(i) + c] = line[static_cast<size_t>(i) * 4 + c];
        (void)step;
    };
    // Each round blurs every row and then every column; rows index y·rw+i and columns i·rw+x.
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < rh; ++y)
            pass(rw, 1, [&](int i) { return (static_cast<size_t>(y) * rw + i) * 4; });
        for (int x = 0; x < rw; ++x)
            pass(rh, rw, [&](int i) { return (static_cast<size_t>(i) * rw + x) * 4; });
    }
    // Averages of 0–255 values stay in 0–255, so rounding back into bytes cannot overflow.
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
            for (int c = 0; c < 4; ++c)
                data[(y + y0) * stride + (x + x0) * 4 + c] = static_cast<unsigned char>(
                    std::lround(buf[(static_cast<size_t>(y) * rw + x) * 4 + c]));
    cairo_surface_mark_dirty(target);
}

void Canvas::drawView(const View& view) {
    // The Renderer that owns this canvas draws the view into this same context.
    renderer_.drawView(view, *this);
}

}  // namespace kit
