// Drawing the feed screen (its first page of 10 rows, the rows in view with their covers, the bar)
// to a 750 x 1334 picture, side by side with Cairo and Pango drawing the same rectangles, images
// and strings directly.
//
// The direct side is handed, before timing, everything the renderer finds for itself: the list
// of what to draw with each item's place on the picture, and the covers already as Cairo
// surfaces. It draws the rectangles, gradients, images (clipped as the screen clips them) and
// strings (each one Pango layout in its label's box) onto a picture of the same size. The
// renderer walks the window's view tree each frame and hands back the picture as the kit's
// image. Both run interleaved in one process and the medians are compared.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Smoke.h"
#include "Stopwatch.h"
#include "demo/IWEmbeddedPeer.h"
#include "kit/base/Paths.h"
#include "kit/base/ProcessExit.h"
#include "kit/net/Reachability.h"
#include "kit/render/Canvas.h"
#include "kit/render/Renderer.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/GradientLayer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/Window.h"
#include "peer/Peer.h"
#include "root/AppDelegate.h"
#include "root/IWAppScenes.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Timed rounds; each round times all three ways of drawing once, in the same order, so any drift
// in the machine falls on all of them alike.
int kRounds = 60;  // one in a smoke run
// Pixels per point: a window of 375 x 667 points gives the 750 x 1334 picture, and every Cairo
// context below is scaled by this before drawing in points.
constexpr double kScale = 2;

// One thing to draw, in picture points, with the clip it is drawn under.
struct Item {
    // The items are filled by positional brace initialisers in collect, so a field added, removed
    // or moved here must be matched in each of them. Only some fields matter for each kind: rect
    // uses rect and color; gradient uses rect and colors; image uses rect, surface and the pixel
    // size; text uses rect, color, text, font, lines and alignment.
    enum class Kind { rect, gradient, image, text } kind;
    cairo_matrix_t matrix;          // the item's own coordinates to the picture's points
    std::optional<kit::Rect> clip;  // in the picture's points
    kit::Rect rect;
    kit::Color color;
    std::vector<kit::Color> colors;
    // Not owned by the item: the surfaces vector in main holds each one and destroys it after the
    // timing.
    cairo_surface_t* surface = nullptr;  // images: made before timing
    double imageWidth = 0, imageHeight = 0;
    std::string text;
    kit::Font font;
    // From the label's numberOfLines; drawDirectly caps the lines only when this is above zero, so
    // 0 leaves the text unlimited.
    int lines = 1;
    kit::TextAlignment alignment = kit::TextAlignment::natural;
};

// The view tree flattened once, outside the timing, into what a hand-written drawing would do.
void collect(const kit::View& view, const kit::AffineTransform& toPicture,
             std::optional<kit::Rect> clip, std::vector<Item>& items,
             std::vector<cairo_surface_t*>& surfaces) {
    // Returning here also skips every subview, so a hidden view takes its whole subtree with it.
    if (view.isHidden() || view.alpha() <= 0) return;
    // One matrix per view, shared by its background, cover, label text and gradients.
    const cairo_matrix_t m = kit::cairoMatrix(toPicture);
    const kit::Rect b = view.bounds();
    // Items are drawn in the order they are pushed, so the background goes first and the cover,
    // text and gradients of the same view land on top of it.
    if (auto bg = view.backgroundColor())
        items.push_back({Item::Kind::rect, m, clip, b, *bg, {}, nullptr, 0, 0, "", {}, 1, {}});
    // Only a view that has an image gets a surface; the pixel loop below runs here, outside the
    // timing, and never while drawing.
    if (auto image = dynamic_cast<const kit::ImageView*>(&view); image && image->image()) {
        const auto& img = *image->image();
        cairo_surface_t* s =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.pixelWidth(), img.pixelHeight());
        auto* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < img.pixelHeight(); ++y)
            for (int x = 0; x < img.pixelWidth(); ++x) {
                const kit::Rgba8 p = img.pixel(x, y);
                // Cairo's ARGB32 holds premultiplied alpha with alpha in the top byte of a native
                // 32-bit word. For example, red 200 at alpha 128 is stored as 200 * 128 / 255,
                // which integer division truncates to 100.
                reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                    (uint32_t(p.a) << 24) | (uint32_t(p.r * p.a / 255) << 16) |
                    (uint32_t(p.g * p.a / 255) << 8) | uint32_t(p.b * p.a / 255);
            }
        // Required after writing the pixels through the data pointer, so that Cairo does not keep
        // an older copy of the surface.
        cairo_surface_mark_dirty(s);
        surfaces.push_back(s);
        // The placement follows the view's content mode and can reach past the bounds. Only the
        // clips gathered from enclosing views trim it, because this view's own clip is added after
        // its items.
        const kit::Rect placed = kit::Canvas::placement(img.size(), b, image->contentMode());
        items.push_back({Item::Kind::image,
                         m,
                         clip,
                         placed,
                         {},
                         {},
                         s,
                         double(img.pixelWidth()),
                         double(img.pixelHeight()),
                         "",
                         {},
                         1,
                         {}});
    }
    // A label without a colour draws in black. The alignment is copied, but drawDirectly does not
    // read it.
    if (auto label = dynamic_cast<const kit::Label*>(&view); label && label->text()) {
        items.push_back({Item::Kind::text,
                         m,
                         clip,
                         b,
                         label->textColor().value_or(kit::Color::black()),
                         {},
                         nullptr,
                         0,
                         0,
                         *label->text(),
                         label->font(),
                         label->numberOfLines(),
                         label->textAlignment()});
    }
    // Only gradient sublayers are collected. Their frames are drawn under the same matrix as the
    // view itself.
    for (const auto& layer : view.layer().sublayers())
        if (auto g = dynamic_cast<const kit::GradientLayer*>(layer.get()))
            items.push_back({Item::Kind::gradient,
                             m,
                             clip,
                             g->frame(),
                             {},
                             g->colors(),
                             nullptr,
                             0,
                             0,
                             "",
                             {},
                             1,
                             {}});
    if (view.clipsToBounds()) {
        const kit::Rect mine = toPicture.apply(b);
        // Intersecting keeps every enclosing clip in force. The narrowed clip reaches only the
        // subviews' items, since this view's items were pushed above.
        clip = clip ? clip->intersection(mine) : mine;
    }
    for (const auto& sub : view.subviews()) {
        const kit::Rect sb = sub->bounds();
        const kit::Point c = sub->center();
        // Moves the subview's bounds centre to the origin, applies its transform, then moves it to
        // its centre in the superview. For bounds 100 x 40 at (0, 0) with its centre at (60, 30)
        // and no transform, (0, 0) ends at (10, 10). A bounds origin of y 500, as in a scrolled
        // table, lifts the content by 500.
        const auto toSuper =
            kit::AffineTransform::makeTranslation(-sb.origin.x - sb.size.width / 2,
                                                  -sb.origin.y - sb.size.height / 2)
                .concat(sub->transform())
                .concat(kit::AffineTransform::makeTranslation(c.x, c.y));
        // The concatenation applies in the order written: subview to superview, then superview to
        // picture.
        collect(*sub, toSuper.concat(toPicture), clip, items, surfaces);
    }
}

void drawDirectly(const std::vector<Item>& items, cairo_t* cr, PangoContext* pango) {
    for (const auto& item : items) {
        // The save and restore keep each item's clip and transform from reaching the next item.
        cairo_save(cr);
        if (item.clip) {
            // The clip is set before the item's matrix because it is in picture points, under the
            // caller's scale alone.
            cairo_rectangle(cr, item.clip->minX(), item.clip->minY(), item.clip->size.width,
                            item.clip->size.height);
            cairo_clip(cr);
        }
        cairo_transform(cr, &item.matrix);
        const kit::Rect& r = item.rect;
        switch (item.kind) {
            case Item::Kind::rect:
                kit::setSourceColor(cr, item.color);
                cairo_rectangle(cr, r.minX(), r.minY(), r.size.width, r.size.height);
                cairo_fill(cr);
                break;
            case Item::Kind::gradient: {
                // A vertical gradient from the top of the rectangle to its bottom, with its stops
                // evenly spaced; three colours get stops at 0, 0.5 and 1.
                cairo_pattern_t* p = cairo_pattern_create_linear(0, r.minY(), 0, r.maxY());
                for (size_t i = 0; i < item.colors.size(); ++i) {
                    const auto& c = item.colors[i];
                    cairo_pattern_add_color_stop_rgba(p, double(i) / (item.colors.size() - 1),
                                                      c.redComponent(), c.greenComponent(),
                                                      c.blueComponent(), c.alpha());
                }
                cairo_set_source(cr, p);
                cairo_rectangle(cr, r.minX(), r.minY(), r.size.width, r.size.height);
                cairo_fill(cr);
                // The pattern can be dropped here, because cairo_set_source took its own reference
                // for the fill.
                cairo_pattern_destroy(p);
                break;
            }
            case Item::Kind::image: {
                cairo_translate(cr, r.minX(), r.minY());
                // This maps image pixels onto the placed rectangle; a cover 200 pixels wide placed
                // 100 points wide is scaled by 0.5.
                cairo_scale(cr, r.size.width / item.imageWidth, r.size.height / item.imageHeight);
                cairo_set_source_surface(cr, item.surface, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                // The pad extension repeats the edge pixels, so that the filtered edges do not
                // blend with transparency beyond the image.
                cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                cairo_rectangle(cr, 0, 0, item.imageWidth, item.imageHeight);
                cairo_fill(cr);
                break;
            }
            case Item::Kind::text: {
                // A fresh layout is made for each label on each frame from the shared context, so
                // the timing includes building the layout.
                PangoLayout* layout = pango_layout_new(pango);
                PangoFontDescription* d = pango_font_description_new();
                pango_font_description_set_family_static(d, kit::TextEngine::kFamily);
                pango_font_description_set_weight(
                    d, item.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                // An absolute size is in the context's units, so the point size passes through the
                // Cairo scale of 2 like every other coordinate.
                pango_font_description_set_absolute_size(d, item.font.pointSize * PANGO_SCALE);
                pango_layout_set_font_description(layout, d);
                pango_font_description_free(d);
                pango_layout_set_text(layout, item.text.c_str(), -1);
                pango_layout_set_width(layout, int(r.size.width * PANGO_SCALE));
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                // A negative height in Pango is a count of lines, after which the text is
                // ellipsised at the end.
                if (item.lines > 0) pango_layout_set_height(layout, -item.lines);
                int w = 0, h = 0;
                pango_layout_get_pixel_size(layout, &w, &h);
                kit::setSourceColor(cr, item.color);
                // The text block is centred vertically in the label's box: a box 40 high with text
                // 20 high starts 10 below the top.
                cairo_move_to(cr, r.minX(), r.minY() + (r.size.height - h) / 2);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
                break;
            }
        }
        cairo_restore(cr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (jvbench::takeSmokeFlag(argc, argv)) {
        kRounds = 1;
    }
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--smoke]\n", argv[0]);
        return 2;
    }
    const fs::path root =
        fs::temp_directory_path() / ("jv-bench-render-" + std::to_string(::getpid()));
    fs::create_directories(root);
    kit::Paths::setHome(root / "home");
    // The embedded peer serves the media the feed loads, from a folder inside the temporary root.
    auto peer = IWEmbeddedPeer::start(root / "demo-media");
    // Whatever road main takes out, the services' threads (reachability's monitor, transfers)
    // stop before the process destroys the statics they read, as the app does at its exit.
    struct EndServices {
        // This runs on every return from main after this point, because a local is destroyed
        // before the statics.
        ~EndServices() { kit::endProcessServices(); }
    } endServices;
    // Sets a fixed status in place of whatever the monitor would find.
    kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
    IWRegisterAppScenes();

    auto delegate = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().launch();
    auto window = delegate->window();
    // Both casts rely on the launched app having a navigation controller at the root and the feed
    // on top of it.
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    auto feed = std::dynamic_pointer_cast<IWIndexViewController>(nav->topViewController());
    auto& loop = kit::RunLoop::main();
    // The wait ends only when at least 10 rows are loaded, the launch view is gone, no refresh is
    // running and every visible cell's cover has its image; it gives up after 60 seconds.
    const bool ready = loop.runUntil(
        [&] {
            if (feed->dataAry().size() < 10 || delegate->launchView()) return false;
            if (kit::RefreshHeader::of(*feed->tableView())->isRefreshing()) return false;
            for (const auto& cell : feed->tableView()->visibleCells())
                if (!std::dynamic_pointer_cast<IWIndexTableViewCell>(cell)
                         ->coverImageView()
                         ->image())
                    return false;
            return true;
        },
        std::chrono::seconds(60));
    if (!ready) {
        std::cerr << "render_feed: the feed never showed its first page with covers\n";
        return 1;
    }
    // Frames must be final before collect reads each view's bounds, centre and transform.
    window->layoutIfNeeded();

    std::vector<Item> items;
    std::vector<cairo_surface_t*> surfaces;
    // This starts from identity, because the window's points are the picture's points.
    collect(*window, kit::AffineTransform::identity(), std::nullopt, items, surfaces);
    auto& engine = kit::TextEngine::shared();
    PangoContext* pango = nullptr;
    {
        // The direct side gets the same pinned font and unhinted settings as the renderer.
        auto lock = engine.lock();
        // A layout of the empty string serves only to reach the engine's context; the extra
        // reference keeps the context alive after the layout is released.
        auto layout = engine.layout("", kit::Font::systemFont(17));
        pango = pango_layout_get_context(layout.get());
        g_object_ref(pango);
    }
    // At a scale of 2, a window 375 points wide gives a picture 750 pixels wide.
    const int width = int(window->bounds().size.width * kScale);
    const int height = int(window->bounds().size.height * kScale);

    auto& renderer = kit::Renderer::shared();
    // Like the renderer, each frame gets a new surface. The engine's lock is held throughout,
    // because the Pango context is shared with it.
    auto direct = [&] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, kScale, kScale);
        {
            auto lock = engine.lock();
            drawDirectly(items, cr, pango);
        }
        cairo_destroy(cr);
        // The flush finishes any pending drawing before the surface is destroyed, so the time
        // covers all of the work.
        cairo_surface_flush(s);
        cairo_surface_destroy(s);
    };
    // Warm both: the renderer's surfaces of the covers, the fonts' glyph caches.
    renderer.renderWindow(*window, kScale);
    direct();

    // The renderer onto the same kind of Cairo picture, and to the kit's image (which adds
    // reading the pixels back into straight alpha).
    auto onSurface = [&] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, kScale, kScale);
        renderer.drawWindow(*window, cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        cairo_surface_destroy(s);
    };
    // A warm-up of the surface path too, so that its first timed round is not the first run.
    onSurface();

    std::vector<double> rendered, toImage, drawn;
    for (int i = 0; i < kRounds; ++i) {
        auto start = Clock::now();
        onSurface();
        rendered.push_back(msSince(start));
        start = Clock::now();
        auto image = renderer.renderWindow(*window, kScale);
        toImage.push_back(msSince(start));
        // A missing picture or a wrong width stops the benchmark before any figures are printed.
        if (!image || image->pixelWidth() != width) {
            std::cerr << "render_feed: the picture is not " << width << " wide\n";
            return 1;
        }
        start = Clock::now();
        direct();
        drawn.push_back(msSince(start));
    }
    // The rows are counted before the teardown below releases the app.
    const size_t rows = feed->tableView()->visibleCells().size();
    g_object_unref(pango);
    // These are the cover surfaces made in collect, which the items pointed to.
    for (auto* s : surfaces)
        cairo_surface_destroy(s);
    kit::Application::shared().setDelegate(nullptr);
    loop.reset();
    peer->stop();
    std::error_code ec;
    fs::remove_all(root, ec);

    const double r = median(rendered), i = median(toImage), d = median(drawn);
    std::printf(
        "The feed screen (10 rows loaded, %zu in view) drawn to %d x %d (median of %d, ms "
        "per frame; a frame at 60 per second has 16.7 ms)\n",
        rows, width, height, kRounds);
    // The ratio prints as 0 when the direct median is 0, rather than dividing by it.
    std::printf("%-44s %8.3f  ratio %5.2fx (goal: within 1.5x)\n",
                "renderer: the window's tree onto a Cairo picture", r, d > 0 ? r / d : 0);
    std::printf("%-44s %8.3f  ratio %5.2fx\n", "renderer: the same to the kit's image", i,
                d > 0 ? i / d : 0);
    std::printf("%-44s %8.3f  (%zu items)\n", "Cairo and Pango drawing the same directly", d,
                items.size());
    return 0;
}
