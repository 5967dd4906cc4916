/*
 * Draws the system chrome over a window's own views. The status bar's ink is picked from the
 * brightness of the pixels already under it. When the window shows action sheets, or is the key
 * window with visible alerts, a dimming wash is laid down and then those sheets and alerts. Layout
 * is worked out from fixed point sizes and text measurement on each call, and nothing is kept
 * between calls.
 */
#include "kit/render/SystemOverlays.h"

#include <algorithm>
#include <vector>

#include "kit/render/Canvas.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextMetrics.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

const Color kOverlayTint = Color::fromHex(0x007AFF);
const Color kDestructive = Color::fromHex(0xFF3B30);
const Color kSeparator = Color::white(0, 0.15);
const Color kPanel = Color::white(0.97);
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
// Height of one action sheet row, the cancel row included.
constexpr double kSheetRow = 57;

// The average brightness of what is drawn under the status bar, 0..1.
double brightnessUnder(Canvas& canvas, double width) {
    // Reads the target's pixels directly; the flush makes pending drawing visible to that read.
    // The status bar's rectangle is mapped to device pixels through the current transform, and
    // every second pixel in each direction is sampled.
    cairo_surface_t* target = cairo_get_target(canvas.cairo());
    cairo_surface_flush(target);
    double x0 = 0, y0 = 0, x1 = width, y1 = NavigationController::statusBarHeight;
    cairo_user_to_device(canvas.cairo(), &x0, &y0);
    cairo_user_to_device(canvas.cairo(), &x1, &y1);
    const int w = cairo_image_surface_get_width(target);
    const int h = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    double sum = 0;
    int count = 0;
    for (int y = std::max(0, int(y0)); y < std::min(h, int(y1)); y += 2) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = std::max(0, int(x0)); x < std::min(w, int(x1)); x += 2) {
            const uint32_t px = row[x];
            // Over white where nothing was drawn, as the screen's backdrop shows.
            const double a = (px >> 24) / 255.0;
            // Luma uses the 0.299/0.587/0.114 weights on premultiplied channels, so adding 1 - a
            // composites the pixel over white: a transparent pixel counts as 1, opaque black as 0.
            const double luma =
                (0.299 * ((px >> 16) & 0xFF) + 0.587 * ((px >> 8) & 0xFF) + 0.114 * (px & 0xFF)) /
                255.0;
            sum += luma + (1 - a);
            ++count;
        }
    }
    // With nothing sampled, the backdrop counts as bright, which gives black ink.
    return count ? sum / count : 1;
}

Rect dim(const Window& window, Canvas& canvas) {
    const Rect b = window.bounds();
    // 40% black over the whole window; the bounds are returned as the screen the overlays are laid
    // out in.
    canvas.fill(b, Color::black().withAlpha(0.4));
    return b;
}

void drawAlert(const AlertView& alert, const Rect& screen, Canvas& canvas) {
    // Text width inside the 270-point alert, with 16 points of padding on each side: 238.
    const double inner = kAlertWidth - 32;
    const Font titleFont = Font::boldSystemFont(17), messageFont = Font::systemFont(13);
    const auto title = alert.title().value_or(""), message = alert.message().value_or("");
    const double titleH = title.empty() ? 0 : TextMetrics::size(title, titleFont, inner).height;
    const double messageH =
        message.empty() ? 0 : TextMetrics::size(message, messageFont, inner).height;
    const int64_t buttons = alert.numberOfButtons();
    const bool sideBySide = buttons == 2;
    // Exactly two buttons share one row; any other count stacks one per row, and zero leaves no
    // button area.
    const double buttonsH = buttons == 0 ? 0 : (sideBySide ? 1 : buttons) * kButtonHeight;
    // 20 points above and below the text, with a 4-point gap only when both title and message
    // exist. Title 22, message 16 and two buttons give 20 + 22 + 4 + 16 + 20 = 82, and a height of
    // 82 + 44 = 126.
    const double textH = 20 + titleH + (titleH > 0 && messageH > 0 ? 4 : 0) + messageH + 20;
    const double height = textH + buttonsH;
    const Rect box{screen.origin.x + (screen.size.width - kAlertWidth) / 2,
                   screen.origin.y + (screen.size.height - height) / 2, kAlertWidth, height};
    canvas.fill(box, kPanel, 13);
    const double x = box.origin.x + 16;
    double y = box.origin.y + 20;
    if (titleH > 0) {
        canvas.drawText(title, {titleFont, Color::black(), TextAlignment::center, 0},
                        {x, y, inner, titleH}, false);
        y += titleH + 4;
    }
    if (messageH > 0)
        canvas.drawText(message, {messageFont, Color::black(), TextAlignment::center, 0},
                        {x, y, inner, messageH}, false);
    // The cancel button sits on the left of two, at the bottom of a column.
    std::vector<int64_t> order;
    for (int64_t i = 0; i < buttons; ++i)
        if (i != alert.cancelButtonIndex()) order.push_back(i);
    // Three buttons with cancel 0 give the order 1, 2, 0; two buttons with cancel 1 give 1, 0.
    if (alert.cancelButtonIndex() >= 0)
        order.insert(sideBySide ? order.begin() : order.end(), alert.cancelButtonIndex());
    for (size_t k = 0; k < order.size(); ++k) {
        const Rect r = sideBySide ? Rect{box.origin.x + k * kAlertWidth / 2, box.origin.y + textH,
                                         kAlertWidth / 2, kButtonHeight}
                                  : Rect{box.origin.x, box.origin.y + textH + k * kButtonHeight,
                                         kAlertWidth, kButtonHeight};
        // Every button gets a hairline along its top; the right-hand one of a pair also gets one
        // along its left edge.
        canvas.fill({r.origin.x, r.origin.y, r.size.width, 0.5}, kSeparator);
        if (sideBySide && k == 1)
            canvas.fill({r.origin.x, r.origin.y, 0.5, r.size.height}, kSeparator);
        const bool cancel = order[k] == alert.cancelButtonIndex();
        canvas.drawText(alert.buttonTitle(order[k]),
                        {cancel ? Font::boldSystemFont(17) : Font::systemFont(17), kOverlayTint,
                         TextAlignment::center, 1},
                        r);
    }
}

void drawSheet(const ActionSheet& sheet, const Rect& screen, Canvas& canvas) {
    const double width = screen.size.width - 16;
    const auto title = sheet.title().value_or("");
    const Font titleFont = Font::systemFont(13);
    const double titleH =
        title.empty() ? 0 : TextMetrics::size(title, titleFont, width - 32).height + 28;
    std::vector<int64_t> rows;
    for (int64_t i = 0; i < sheet.numberOfButtons(); ++i)
        if (i != sheet.cancelButtonIndex()) rows.push_back(i);
    const double groupH = titleH + rows.size() * kSheetRow;
    // The cancel button sits apart in its own white box 8 points above the bottom, and the group
    // of other rows stands 8 points above it.
    const bool cancel = sheet.cancelButtonIndex() >= 0;
    double bottom = screen.maxY() - 8;
    if (cancel) {
        const Rect r{screen.origin.x + 8, bottom - kSheetRow, width, kSheetRow};
        canvas.fill(r, Color::white(), 13);
        canvas.drawText(sheet.buttonTitle(sheet.cancelButtonIndex()),
                        {Font::boldSystemFont(20), kOverlayTint, TextAlignment::center, 1}, r);
        bottom -= kSheetRow + 8;
    }
    // With neither a title nor other rows there is no group to draw.
    if (groupH <= 0) return;
    const Rect group{screen.origin.x + 8, bottom - groupH, width, groupH};
    canvas.fill(group, kPanel, 13);
    double y = group.origin.y;
    if (titleH > 0) {
        canvas.drawText(title, {titleFont, Color::gray(), TextAlignment::center, 0},
                        {group.origin.x + 16, y, width - 32, titleH});
        y += titleH;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const Rect r{group.origin.x, y, width, kSheetRow};
        // No separator above the first row unless a title sits above it.
        if (k > 0 || titleH > 0) canvas.fill({r.origin.x, r.origin.y, width, 0.5}, kSeparator);
        const bool destructive = rows[k] == sheet.destructiveButtonIndex();
        canvas.drawText(sheet.buttonTitle(rows[k]),
                        {Font::systemFont(20), destructive ? kDestructive : kOverlayTint,
                         TextAlignment::center, 1},
                        r);
        y += kSheetRow;
    }
}

}  // namespace

void drawStatusBar(const Window& window, Canvas& canvas, const std::string& time) {
    const Rect b = window.bounds();
    const double h = NavigationController::statusBarHeight;
    const Color ink = brightnessUnder(canvas, b.size.width) < 0.5 ? Color::white() : Color::black();
    const Font font = Font::boldSystemFont(12);
    // Five 5.5-point dots 7 points apart at the left and the time centred across the full width.
    // On the right, a 22 x 10 battery outline ends 9 points from the edge, with a 2 x 4 nub and a
    // fill inset by 2.
    for (int i = 0; i < 5; ++i)
        canvas.fillEllipse({b.origin.x + 6 + i * 7.0, b.origin.y + 7, 5.5, 5.5}, ink);
    canvas.drawText(time, {font, ink, TextAlignment::center, 1},
                    {b.origin.x, b.origin.y, b.size.width, h});
    const Rect battery{b.maxX() - 6 - 25, b.origin.y + 5, 22, 10};
    canvas.stroke(battery, ink, 1, 2.5);
    canvas.fill({battery.maxX(), battery.origin.y + 3, 2, 4}, ink);
    canvas.fill({battery.origin.x + 2, battery.origin.y + 2, battery.size.width - 4,
                 battery.size.height - 4},
                ink, 1);
}

void drawSystemAlerts(const Window& window, Canvas& canvas) {
    auto sheets = ActionSheet::visibleSheets();
    // Only sheets shown in this window, or in a view inside it, are drawn.
    std::erase_if(sheets, [&](const auto& s) {
        auto in = s->shownInView();
        return !in || (in.get() != &window && !in->isDescendantOf(&window));
    });
    auto alerts = AlertView::visibleAlerts();
    // Alerts belong to the key window, which is the one a person sees.
    if (!window.isKeyWindow()) alerts.clear();
    if (sheets.empty() && alerts.empty()) return;
    // The window is dimmed once, however many overlays there are; alerts are drawn after sheets,
    // so they lie on top.
    const Rect screen = dim(window, canvas);
    for (const auto& sheet : sheets)
        drawSheet(*sheet, screen, canvas);
    for (const auto& alert : alerts)
        drawAlert(*alert, screen, canvas);
}

}  // namespace kit
