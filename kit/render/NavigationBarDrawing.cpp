/*
 * Draws a navigation bar together with the top screen's bar items, back button and title view,
 * taken from the navigation controller's stack. Left items are laid out from the left edge and
 * right items from the right edge, with 8-point gaps. The back button follows the left items. The
 * title view is centred on the whole bar, while a plain title is centred in the span both sides
 * leave free.
 */
#include <algorithm>

#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextMetrics.h"

namespace kit {

namespace {

const Color kTint = Color::fromHex(0x007AFF);
const Font kItemFont = Font::systemFont(17);
constexpr double kEdge = 8;

// A bar button at x (from the left edge, or the right one when fromRight); its width.
double drawItem(Canvas& canvas, const BarButtonItem& item, double x, double height, bool fromRight,
                double barWidth) {
    // The size comes from the custom view's bounds, else the image's size, else the title's
    // one-line width by the item font's line height; an item with none of these takes zero width.
    Size size{0, 0};
    if (auto custom = item.customView()) {
        size = custom->bounds().size;
    } else if (auto image = item.image()) {
        size = image->size();
    } else if (auto title = item.title()) {
        size = {TextMetrics::size(*title, kItemFont, 0).width, kItemFont.lineHeight()};
    }
    // From the right, x counts in from the right edge: on a 375-point bar, x 8 and width 40 give
    // left 327. Items are centred vertically.
    const double left = fromRight ? barWidth - x - size.width : x;
    const Rect r{left, (height - size.height) / 2, size.width, size.height};
    if (auto custom = item.customView()) {
        const Rect f = custom->frame();
        cairo_save(canvas.cairo());
        // The canvas draws a view at its frame, so the translation moves the frame's origin onto
        // r.
        cairo_translate(canvas.cairo(), r.origin.x - f.origin.x, r.origin.y - f.origin.y);
        canvas.drawView(*custom);
        cairo_restore(canvas.cairo());
    } else if (auto image = item.image()) {
        canvas.drawImage(image, r);
    } else if (auto title = item.title()) {
        // A done-style title is drawn bold, and a disabled item in gray.
        const Font font =
            item.style() == BarButtonStyle::done ? Font::boldSystemFont(17) : kItemFont;
        canvas.drawText(
            *title, {font, item.isEnabled() ? kTint : Color::gray(), TextAlignment::left, 1}, r);
    }
    return size.width;
}

}  // namespace

// The bar's background reaches up under the status bar when the bar sits just below it; the top
// screen's items, title (or title view) and the back button are drawn from the navigation item,
// since they are not views of the tree.
void addNavigationBarDrawing(ViewDrawing& drawing) {
    drawing.add<NavigationBar>([](const NavigationBar& bar, Canvas& canvas) {
        const Rect b = bar.bounds();
        // When the bar's top is at or above the status bar height, the fill reaches up by the
        // bar's y, clamped to 0. For example, a 44-point bar at y 20 below a 20-point status bar
        // is filled from −20, 64 points high.
        const double under = bar.frame().origin.y <= NavigationController::statusBarHeight + 1e-9
                                 ? std::max(0.0, bar.frame().origin.y)
                                 : 0;
        const Color background =
            bar.barTintColor().value_or(bar.isTranslucent() ? Color::white(0.97) : Color::white());
        canvas.fill({b.origin.x, b.origin.y - under, b.size.width, b.size.height + under},
                    background);
        // A half-point line along the bottom edge.
        canvas.fill({b.origin.x, b.maxY() - 0.5, b.size.width, 0.5}, Color::white(0, 0.3));

        auto nav = bar.navigationController();
        auto top = nav ? nav->topViewController() : nullptr;
        // left and right hold the width used from each edge, including the gap after every item,
        // so the back button and title start past them.
        double left = kEdge, right = kEdge;
        if (top) {
            for (const auto& item : top->navigationItem().leftBarButtonItems())
                left += drawItem(canvas, *item, left, b.size.height, false, b.size.width) + kEdge;
            for (const auto& item : top->navigationItem().rightBarButtonItems())
                right += drawItem(canvas, *item, right, b.size.height, true, b.size.width) + kEdge;
        }
        // The back button needs a screen beneath the top one. Its title is that screen's back item
        // title, else its non-empty title, else the default label.
        if (bar.showsBackButton() && nav && nav->viewControllers().size() > 1) {
            const auto& stack = nav->viewControllers();
            auto& previous = stack[stack.size() - 2]->navigationItem();
            std::string title = "返回";
            if (auto back = previous.backBarButtonItem(); back && back->title())
                title = *back->title();
            else if (previous.title() && !previous.title()->empty())
                title = *previous.title();
            const std::string text = "‹ " + title;
            const double w = TextMetrics::size(text, kItemFont, 0).width;
            canvas.drawText(text, {kItemFont, kTint, TextAlignment::left, 1},
                            {left, 0, w, b.size.height});
            left += w + kEdge;
        }
        if (top && top->navigationItem().titleView()) {
            auto view = top->navigationItem().titleView();
            const Rect f = view->frame();
            cairo_save(canvas.cairo());
            // The title view is centred on the whole bar, ignoring the items.
            cairo_translate(canvas.cairo(), (b.size.width - f.size.width) / 2 - f.origin.x,
                            (b.size.height - f.size.height) / 2 - f.origin.y);
            canvas.drawView(*view);
            cairo_restore(canvas.cairo());
        } else if (auto title = bar.title()) {
            // Centred on the bar, narrowed where the items would overlap it.
            const double half = b.size.width / 2 - std::max(left, right);
            canvas.drawText(*title,
                            {bar.titleFont(), bar.titleColor().value_or(Color::black()),
                             TextAlignment::center, 1},
                            {b.size.width / 2 - half, 0, 2 * half, b.size.height});
        }
    });
}

}  // namespace kit
