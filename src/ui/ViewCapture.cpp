#include "ui/ViewCapture.h"

#include "kit/image/BitmapContext.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"

namespace IW {

namespace {

// Draws the view in its own bounds coordinates, which the context's transform maps to pixels.
void drawView(kit::BitmapContext& ctx, const kit::View& view, double alpha) {
    const kit::Rect bounds = view.bounds();
    ctx.setAlpha(alpha);
    if (auto color = view.backgroundColor()) ctx.fillRect(bounds, *color);
    if (auto imageView = dynamic_cast<const kit::ImageView*>(&view)) {
        auto image = imageView->isHighlighted() && imageView->highlightedImage()
                         ? imageView->highlightedImage()
                         : imageView->image();
        if (image) ctx.drawImage(*image, bounds);
    }
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden() || sub->alpha() <= 0) continue;
        const kit::Rect b = sub->bounds();
        const kit::Point c = sub->center();
        // The subview's bounds to this view's bounds: about its centre, through its transform.
        auto toSuper = kit::AffineTransform::makeTranslation(-b.origin.x - b.size.width / 2,
                                                             -b.origin.y - b.size.height / 2)
                           .concat(sub->transform())
                           .concat(kit::AffineTransform::makeTranslation(c.x, c.y));
        ctx.saveGState();
        ctx.concatCTM(toSuper);
        drawView(ctx, *sub, alpha * sub->alpha());
        ctx.restoreGState();
    }
}

}  // namespace

std::shared_ptr<kit::Image> capture(const kit::View& view) {
    const kit::Rect bounds = view.bounds();
    kit::BitmapContext ctx(bounds.size, kit::Screen::main().scale());
    if (ctx.empty()) return ctx.makeImage();
    ctx.translateCTM(-bounds.origin.x, -bounds.origin.y);
    drawView(ctx, view, 1.0);
    return ctx.makeImage();
}

}  // namespace IW
