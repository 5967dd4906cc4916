/*
 * Registers the ProgressHUD drawing routine with ViewDrawing. The routine optionally dims the
 * whole bounds, then measures the indicator (or custom view), the label and the details. It sizes
 * a dark rounded box to fit them plus the margin, centres it, and draws each part top to bottom on
 * the box's horizontal middle. Measuring and placing apply the same gap rules in two passes, so a
 * change to spacing or order must be made in both.
 */
#include <algorithm>
#include <cmath>

#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TextMetrics.h"

namespace kit {

namespace {

// Width and height of the spinner and progress indicators in points; drawProgress derives its ring
// radius from it, 37 / 2 - 2 = 16.5.
constexpr double kIndicatorSize = 37;
// Vertical space between two parts that are both present; nothing is added above the first part.
constexpr double kGap = 4;

void drawSpinner(Canvas& canvas, Point centre) {
    cairo_t* cr = canvas.cairo();
    cairo_save(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Twelve spokes 30 degrees apart, starting straight up (-π/2 in Cairo's y-down space) and
    // going clockwise. Alpha rises from 0.25 at i = 0 to 1.0 at i = 11, so the brightest spoke
    // sits just left of the top. Each spoke runs from radius 8 to 15 and is stroked alone so it
    // can have its own colour.
    for (int i = 0; i < 12; ++i) {
        const double angle = i * M_PI / 6 - M_PI / 2;
        setSourceColor(cr, Color::white(1, 0.25 + 0.75 * i / 11.0));
        cairo_move_to(cr, centre.x + 8 * std::cos(angle), centre.y + 8 * std::sin(angle));
        cairo_line_to(cr, centre.x + 15 * std::cos(angle), centre.y + 15 * std::sin(angle));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void drawProgress(Canvas& canvas, Point centre, double progress, bool annular) {
    cairo_t* cr = canvas.cairo();
    const double r = kIndicatorSize / 2 - 2;
    // The sweep ends at that fraction of a full turn from the top, clockwise: progress 0.25 gives
    // end = 0 (three o'clock), and values outside 0..1 are clamped.
    const double end = -M_PI / 2 + 2 * M_PI * std::clamp(progress, 0.0, 1.0);
    cairo_save(cr);
    setSourceColor(cr, Color::white());
    cairo_set_line_width(cr, annular ? 2 : 1.5);
    // Annular: a faint full ring at alpha 0.2 with the completed part redrawn bright over it.
    // Otherwise: a thin outline ring plus a filled pie wedge from the centre, 2 points inside the
    // ring.
    if (annular) {
        setSourceColor(cr, Color::white(1, 0.2));
        cairo_arc(cr, centre.x, centre.y, r, 0, 2 * M_PI);
        cairo_stroke(cr);
        setSourceColor(cr, Color::white());
        cairo_arc(cr, centre.x, centre.y, r, -M_PI / 2, end);
        cairo_stroke(cr);
    } else {
        cairo_arc(cr, centre.x, centre.y, r, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, centre.x, centre.y);
        cairo_arc(cr, centre.x, centre.y, r - 2, -M_PI / 2, end);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace

// A dark rounded box in the middle: the indicator (or the custom view), the label and the
// details below one another, the margin around them.
void addProgressHUDDrawing(ViewDrawing& drawing) {
    drawing.add<ProgressHUD>([](const ProgressHUD& hud, Canvas& canvas) {
        const Rect b = hud.bounds();
        if (hud.dimBackground()) canvas.fill(b, Color::black().withAlpha(0.5));
        const double margin = hud.margin();
        // Widest text allowed: the bounds minus two margins for the box's distance from the edges
        // and two for its padding; at least 1, so the details are never measured against a zero or
        // negative width.
        const double maxWidth = std::max(1.0, b.size.width - 4 * margin);

        Size indicator{0, 0};
        auto custom = hud.mode() == HUDMode::customView ? hud.customView() : nullptr;
        switch (hud.mode()) {
            case HUDMode::indeterminate:
            case HUDMode::determinate:
            case HUDMode::annularDeterminate:
                indicator = {kIndicatorSize, kIndicatorSize};
                break;
            case HUDMode::customView:
                if (custom) indicator = custom->bounds().size;
                break;
            case HUDMode::text:
                break;
        }
        const auto label = hud.labelText().value_or("");
        const auto details = hud.detailsLabelText().value_or("");
        // The label is measured with 0 as its width argument and its width is then capped at
        // maxWidth; the details are measured against maxWidth.
        Size labelSize = label.empty() ? Size{0, 0} : TextMetrics::size(label, hud.labelFont(), 0);
        labelSize.width = std::min(labelSize.width, maxWidth);
        const Size detailsSize = details.empty()
                                     ? Size{0, 0}
                                     : TextMetrics::size(details, hud.detailsLabelFont(), maxWidth);

        // Heights stack with kGap only between parts that exist. Indicator 37 and label 20 with no
        // details give 37 + 4 + 20 = 61; text mode with only a label gives 20.
        double contentHeight = indicator.height;
        for (double h : {labelSize.height, detailsSize.height})
            if (h > 0) contentHeight += (contentHeight > 0 ? kGap : 0) + h;
        const double contentWidth = std::max({indicator.width, labelSize.width, detailsSize.width});
        const Size box{contentWidth + 2 * margin, contentHeight + 2 * margin};
        const Rect boxRect{b.origin.x + (b.size.width - box.width) / 2,
                           b.origin.y + (b.size.height - box.height) / 2, box.width, box.height};
        canvas.fill(boxRect, Color::black().withAlpha(0.8), 10);

        const double midX = boxRect.origin.x + box.width / 2;
        double y = boxRect.origin.y + margin;
        const Point centre{midX, y + indicator.height / 2};
        switch (hud.mode()) {
            case HUDMode::indeterminate:
                drawSpinner(canvas, centre);
                break;
            case HUDMode::determinate:
            case HUDMode::annularDeterminate:
                drawProgress(canvas, centre, hud.progress(),
                             hud.mode() == HUDMode::annularDeterminate);
                break;
            case HUDMode::customView:
                if (custom) {
                    // The custom view is not in the tree: its frame is placed at the centre.
                    const Rect f = custom->frame();
                    cairo_save(canvas.cairo());
                    cairo_translate(canvas.cairo(), midX - f.size.width / 2 - f.origin.x,
                                    y - f.origin.y);
                    canvas.drawView(*custom);
                    cairo_restore(canvas.cairo());
                }
                break;
            case HUDMode::text:
                break;
        }
        y += indicator.height;
        if (labelSize.height > 0) {
            // A gap goes above the label only when the indicator has already moved y below the top
            // padding.
            if (y > boxRect.origin.y + margin) y += kGap;
            canvas.drawText(label, {hud.labelFont(), Color::white(), TextAlignment::center, 1},
                            {midX - labelSize.width / 2, y, labelSize.width, labelSize.height});
            y += labelSize.height;
        }
        if (detailsSize.height > 0) {
            // Same test for the details. They are drawn in a maxWidth-wide rectangle centred on
            // midX, the width they were measured against.
            if (y > boxRect.origin.y + margin) y += kGap;
            canvas.drawText(details,
                            {hud.detailsLabelFont(), Color::white(), TextAlignment::center, 0},
                            {midX - maxWidth / 2, y, maxWidth, detailsSize.height});
        }
    });
}

}  // namespace kit
