/*
 * Renders view trees with Cairo and turns the result into the kit's images. draw() sets up a
 * scaled ARGB32 surface, runs a drawing body, converts Cairo's premultiplied pixels back to
 * straight-alpha RGBA and prunes the surface cache; render() and renderWindow() supply such
 * bodies. drawView() places a view by its centre and transform and fades it as one group.
 * drawContent() then paints the view's background, its per-type routines, free-standing layers,
 * subviews, border and mask in that order, and drawLayer() does the same for layers. surfaces_
 * holds one Cairo surface per live Image, keyed by address.
 */
#include "kit/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/base/DateFormat.h"
#include "kit/image/PngCodec.h"
#include "kit/render/Canvas.h"
#include "kit/render/SystemOverlays.h"
#include "kit/render/VideoLayerDrawing.h"
#include "kit/render/ViewDrawing.h"
#include "kit/runtime/Clock.h"
#include "kit/ui/Application.h"
#include "kit/ui/GradientLayer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ShapeLayer.h"

namespace kit {

namespace {

// A layer's own coordinates (its bounds) to its superlayer's: about the centre of the bounds,
// through the transform, to the position.
AffineTransform toSuperlayer(Rect bounds, Point position, const AffineTransform& transform) {
    // Moves the bounds centre to the origin, applies the transform there, then moves to the
    // position. With bounds (0, 0, 100, 50), position (200, 100) and the identity transform, the
    // bounds' top-left (0, 0) becomes (-50, -25) and then (150, 75).
    return AffineTransform::makeTranslation(-bounds.origin.x - bounds.size.width / 2,
                                            -bounds.origin.y - bounds.size.height / 2)
        .concat(transform)
        .concat(AffineTransform::makeTranslation(position.x, position.y));
}

// A transform that squashes the plane shows nothing, and would leave Cairo in an error state.
bool drawable(const AffineTransform& t) {
    // A determinant near zero, as with a scale of 0 along either axis, makes the callers skip the
    // layer or view entirely.
    return std::abs(t.determinant()) > 1e-12;
}

void drawGradient(const GradientLayer& gradient, cairo_t* cr) {
    const auto& colors = gradient.colors();
    if (colors.empty()) return;
    const Rect b = gradient.bounds();
    auto at = [&](Point unit) {
        return Point{b.origin.x + unit.x * b.size.width, b.origin.y + unit.y * b.size.height};
    };
    const Point s = at(gradient.startPoint()), e = at(gradient.endPoint());
    cairo_pattern_t* pattern = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
    const auto& locations = gradient.locations();
    const bool located = locations && locations->size() == colors.size();
    for (size_t i = 0; i < colors.size(); ++i) {
        // Stops come from locations only when there is one per colour. Otherwise they are evenly
        // spaced: three colours sit at 0, 0.5 and 1, and a single colour at 0. Positions and
        // components are clamped to 0..1 for Cairo.
        const double at = located              ? (*locations)[i]
                          : colors.size() == 1 ? 0
                                               : double(i) / double(colors.size() - 1);
        const Color& c = colors[i];
        cairo_pattern_add_color_stop_rgba(
            pattern, std::clamp(at, 0.0, 1.0), std::clamp(c.redComponent(), 0.0, 1.0),
            std::clamp(c.greenComponent(), 0.0, 1.0), std::clamp(c.blueComponent(), 0.0, 1.0),
            std::clamp(c.alpha(), 0.0, 1.0));
    }
    // PAD continues the end colours beyond the start and end points, so the whole rounded bounds
    // is covered.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_set_source(cr, pattern);
    roundedRectPath(cr, b, gradient.cornerRadius());
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

void drawShape(const ShapeLayer& shape, cairo_t* cr) {
    const auto& corners = shape.path();
    const auto fill = shape.fillColor();
    // Fewer than three points enclose no area, and without a fill colour there is nothing to
    // paint. The points are in the layer's bounds coordinates, the space drawLayer has set up.
    if (corners.size() < 3 || !fill) return;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, corners[0].x, corners[0].y);
    for (size_t i = 1; i < corners.size(); ++i)
        cairo_line_to(cr, corners[i].x, corners[i].y);
    cairo_close_path(cr);
    // Regions the outline encloses an even number of times stay unpainted.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgba(cr, fill->redComponent(), fill->greenComponent(), fill->blueComponent(),
                          fill->alpha());
    cairo_fill(cr);
    cairo_restore(cr);
}

// A free-standing layer (a gradient, a mask's shape) with its own sublayers, in its superlayer's
// coordinates.
void drawLayer(const Layer& layer, Canvas& canvas) {
    if (layer.isHidden() || layer.opacity() <= 0) return;
    const AffineTransform t =
        toSuperlayer(layer.bounds(), layer.position(), layer.transform().affine());
    if (!drawable(t)) return;
    cairo_t* cr = canvas.cairo();
    cairo_save(cr);
    const cairo_matrix_t m = cairoMatrix(t);
    cairo_transform(cr, &m);
    // Below full opacity, the layer and its sublayers are drawn into a group and painted once with
    // the opacity. Overlapping parts therefore fade as one picture instead of showing through each
    // other.
    const bool group = layer.opacity() < 1;
    if (group) cairo_push_group(cr);
    const Rect b = layer.bounds();
    if (auto bg = layer.backgroundColor()) canvas.fill(b, *bg, layer.cornerRadius());
    if (auto g = dynamic_cast<const GradientLayer*>(&layer)) drawGradient(*g, cr);
    if (auto shape = dynamic_cast<const ShapeLayer*>(&layer)) drawShape(*shape, cr);
    drawVideoLayer(layer, canvas);
    // The clip covers only the sublayers. The layer's own fill, gradient and shape, and the border
    // drawn after the restore, are not cut by it.
    if (layer.masksToBounds()) {
        cairo_save(cr);
        roundedRectPath(cr, b, layer.cornerRadius());
        cairo_clip(cr);
    }
    for (const auto& sub : layer.sublayers())
        drawLayer(*sub, canvas);
    if (layer.masksToBounds()) cairo_restore(cr);
    if (layer.borderWidth() > 0)
        canvas.stroke(b, layer.borderColor().value_or(Color::black()), layer.borderWidth(),
                      layer.cornerRadius());
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, layer.opacity());
    }
    cairo_restore(cr);
}

}  // namespace

Renderer& Renderer::shared() {
    static Renderer renderer;
    return renderer;
}

Renderer::~Renderer() {
    for (auto& [key, cached] : surfaces_)
        cairo_surface_destroy(cached.surface);
}

cairo_surface_t* Renderer::surfaceFor(const std::shared_ptr<const Image>& image) {
    if (!image || image->empty()) return nullptr;
    auto it = surfaces_.find(image.get());
    if (it != surfaces_.end()) {
        // The key is only an address. A new image at a dead one's address is recognised because
        // the weak pointer no longer leads to it, and the stale surface is replaced.
        if (it->second.image.lock() == image) return it->second.surface;
        cairo_surface_destroy(it->second.surface);  // an image that died left its address
        surfaces_.erase(it);
    }
    const int w = image->pixelWidth(), h = image->pixelHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool grey = image->format() == PixelFormat::Grey8;
    const auto bytes = image->bytes();
    // Grey8 pixels become opaque grey. Any other format is read as four bytes per pixel, red first
    // and alpha last, and premultiplied with rounding: red 200 at alpha 128 gives (200 * 128 +
    // 127) / 255 = 100. Each pixel is stored as a native-endian 32-bit ARGB word, the layout
    // Cairo's ARGB32 uses.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        const uint8_t* src = bytes.data() + static_cast<size_t>(y) * image->bytesPerRow();
        for (int x = 0; x < w; ++x) {
            uint32_t r, g, b, a;
            if (grey) {
                r = g = b = src[x];
                a = 255;
            } else {
                const uint8_t* p = src + 4 * x;
                a = p[3];
                // Cairo keeps colours premultiplied by alpha.
                r = (p[0] * a + 127) / 255;
                g = (p[1] * a + 127) / 255;
                b = (p[2] * a + 127) / 255;
            }
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Tells Cairo its pixels were written directly, before the surface is first used as a source.
    cairo_surface_mark_dirty(surface);
    surfaces_[image.get()] = {image, surface};
    return surface;
}

// Runs after every draw(): entries whose image has died are destroyed, so the cache only holds
// surfaces of live images.
void Renderer::dropUnusedSurfaces() {
    for (auto it = surfaces_.begin(); it != surfaces_.end();) {
        if (it->second.image.expired()) {
            cairo_surface_destroy(it->second.surface);
            it = surfaces_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::drawView(const View& view, Canvas& canvas) {
    if (view.isHidden() || view.alpha() <= 0) return;
    const AffineTransform t = toSuperlayer(view.bounds(), view.center(), view.transform());
    if (!drawable(t)) return;
    cairo_t* cr = canvas.cairo();
    cairo_save(cr);
    const cairo_matrix_t m = cairoMatrix(t);
    cairo_transform(cr, &m);
    const bool faded = view.alpha() < 1;
    // As in drawLayer, a view below alpha 1 is composited as one group so its subviews do not show
    // through each other.
    if (faded) cairo_push_group(cr);
    drawContent(view, canvas);
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha());
    }
    cairo_restore(cr);
}

void Renderer::drawContent(const View& view, Canvas& canvas) {
    cairo_t* cr = canvas.cairo();
    const Layer& layer = view.layer();
    const auto mask = layer.mask();
    // With a mask, all of the view's drawing goes into a group first, and the mask's alpha cuts it
    // out at the end.
    if (mask) cairo_push_group(cr);

    const Rect b = view.bounds();
    const double radius = layer.cornerRadius();
    if (auto bg = view.backgroundColor()) canvas.fill(b, *bg, radius);
    // Clipping to the bounds covers the view's own content as well as its subviews.
    const bool clips = view.clipsToBounds();
    if (clips) {
        cairo_save(cr);
        roundedRectPath(cr, b, radius);
        cairo_clip(cr);
    }
    drawVideoLayer(layer, canvas);
    const ViewDrawing::Routines* routines = ViewDrawing::shared().find(view);
    if (routines && routines->content) routines->content(view, canvas);
    // The kit does not record where free-standing layers sit among the subviews' layers; they
    // are drawn beneath the subviews, the way a backdrop (a gradient behind texts) is meant.
    for (const auto& sub : layer.sublayers())
        drawLayer(*sub, canvas);
    for (const auto& sub : view.subviews())
        drawView(*sub, canvas);
    if (routines && routines->overlay) routines->overlay(view, canvas);
    if (clips) cairo_restore(cr);
    if (layer.borderWidth() > 0)
        canvas.stroke(b, layer.borderColor().value_or(Color::black()), layer.borderWidth(), radius);

    if (mask) {
        // Only the mask layer's alpha counts: where it is opaque the view shows.
        cairo_pattern_t* content = cairo_pop_group(cr);
        cairo_push_group(cr);
        drawLayer(*mask, canvas);
        cairo_pattern_t* shape = cairo_pop_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, shape);
        cairo_pattern_destroy(shape);
        cairo_pattern_destroy(content);
    }
}

std::shared_ptr<Image> Renderer::draw(Size size, Point origin, double scale,
                                      const std::function<void(Canvas&)>& body) {
    // A zero, negative or NaN scale takes the main screen's scale.
    if (!(scale > 0)) scale = Screen::main().scale();
    const double pw = size.width * scale, ph = size.height * scale;
    // Whole pixels, as a bitmap context counts them; a picture with no pixels is empty.
    const int w = pw >= 1 && pw < 1e5 ? static_cast<int>(std::floor(pw + 1e-9)) : 0;
    const int h = ph >= 1 && ph < 1e5 ? static_cast<int>(std::floor(ph + 1e-9)) : 0;
    if (w == 0 || h == 0) return std::make_shared<Image>(0, 0, PixelFormat::RGBA8, scale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Scale first, then translate in points, so the point origin lands on pixel (0, 0) and one
    // point spans scale pixels.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -origin.x, -origin.y);
    Canvas canvas(cr, *this);
    body(canvas);
    // The context is destroyed and the surface flushed before its pixels are read.
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    auto image = std::make_shared<Image>(w, h, PixelFormat::RGBA8, scale);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto out = image->bytes();
    // Back to straight alpha, as the kit's images keep it: opaque pixels (nearly all of a
    // screen) are copied, the others scaled by a reciprocal of their alpha in 16.16 fixed point.
    static const auto reciprocals = [] {
        // Entry a is 255 / a in 16.16 fixed point, rounded; entry 0 is unused, since transparent
        // pixels are handled apart. For a = 128 the entry is 130560, so a premultiplied 64 becomes
        // (64 * 130560 + 32768) >> 16 = 128.
        std::array<uint32_t, 256> r{};
        for (uint32_t a = 1; a < 256; ++a)
            r[a] = (255u * 65536u + a / 2) / a;
        return r;
    }();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint8_t* p = out.data() + static_cast<size_t>(y) * image->bytesPerRow();
        for (int x = 0; x < w; ++x, p += 4) {
            const uint32_t px = row[x];
            const uint32_t a = px >> 24;
            const uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            p[3] = static_cast<uint8_t>(a);
            if (a == 255) {
                p[0] = static_cast<uint8_t>(r);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(b);
            } else if (a == 0) {
                p[0] = p[1] = p[2] = 0;
            } else {
                const uint32_t k = reciprocals[a];
                // Capped at 255 in case a channel rounds above what its alpha allows.
                p[0] = static_cast<uint8_t>(std::min(255u, (r * k + 32768) >> 16));
                p[1] = static_cast<uint8_t>(std::min(255u, (g * k + 32768) >> 16));
                p[2] = static_cast<uint8_t>(std::min(255u, (b * k + 32768) >> 16));
            }
        }
    }
    cairo_surface_destroy(surface);
    dropUnusedSurfaces();
    return image;
}

std::shared_ptr<Image> Renderer::render(const View& view, double scale) {
    const Rect b = view.bounds();
    // The view itself is drawn whatever its own hidden flag and alpha: it was asked for.
    return draw(b.size, b.origin, scale, [&](Canvas& canvas) { drawContent(view, canvas); });
}

std::shared_ptr<Image> Renderer::renderWindow(const Window& window, double scale) {
    const Rect b = window.bounds();
    return draw(b.size, b.origin, scale,
                [&](Canvas& canvas) { drawWindow(window, canvas.cairo()); });
}

void Renderer::drawWindow(const Window& window, cairo_t* cr) {
    Canvas canvas(cr, *this);
    drawContent(window, canvas);
    // The status bar samples pixels already drawn, so it must follow the view content. Sheets and
    // alerts come last, and their dimming covers the status bar as well.
    if (!Application::shared().isStatusBarHidden())
        drawStatusBar(window, canvas, formatDate(clock().now(), "HH:mm"));
    drawSystemAlerts(window, canvas);
}

bool Renderer::writePng(const Window& window, const std::filesystem::path& file, double scale) {
    auto image = renderWindow(window, scale);
    return image && PngCodec::writeFile(*image, file);
}

}  // namespace kit
