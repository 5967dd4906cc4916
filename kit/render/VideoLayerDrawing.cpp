/*
 * Draws the current picture of a player layer or a capture preview layer. drawPicture scales the
 * picture into the layer's bounds by the gravity, clips it to those bounds and turns it by quarter
 * turns about their centre.
 */
#include "kit/render/VideoLayerDrawing.h"

#include <algorithm>
#include <numbers>

#include "kit/media/CaptureSession.h"
#include "kit/media/PlayerLayer.h"
#include "kit/render/Canvas.h"

namespace kit {

namespace {

void drawPicture(Canvas& canvas, const std::shared_ptr<const Image>& picture, const Rect& bounds,
                 VideoGravity gravity, int quarterTurns) {
    if (!picture || picture->empty() || bounds.size.width <= 0 || bounds.size.height <= 0) return;
    const bool turned = quarterTurns % 2 == 1;
    // The picture as it stands upright.
    const double uw = turned ? picture->pixelHeight() : picture->pixelWidth();
    const double uh = turned ? picture->pixelWidth() : picture->pixelHeight();
    double w = bounds.size.width, h = bounds.size.height;
    // Aspect fit takes the smaller scale and fill takes the larger. A 1920×1080 upright picture in
    // 300×300 bounds fits at 0.15625 as 300×168.75, or fills at about 0.278 as 533×300. Resize
    // keeps the bounds' size.
    if (gravity != VideoGravity::resize) {
        const double sx = w / uw, sy = h / uh;
        const double s =
            gravity == VideoGravity::resizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
        w = uw * s;
        h = uh * s;
    }
    cairo_t* cr = canvas.cairo();
    cairo_save(cr);
    cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
    // The clip cuts off whatever aspect fill pushes past the bounds.
    cairo_clip(cr);
    cairo_translate(cr, bounds.origin.x + bounds.size.width / 2,
                    bounds.origin.y + bounds.size.height / 2);
    // Cairo's y axis points down, as the screen's does: a positive angle turns clockwise.
    cairo_rotate(cr, quarterTurns * std::numbers::pi / 2);
    // w and h are the upright size, but the image is drawn before the rotation in its stored
    // orientation, so an odd turn swaps them back.
    const double sw = turned ? h : w, sh = turned ? w : h;
    canvas.drawImage(picture, Rect{-sw / 2, -sh / 2, sw, sh});
    cairo_restore(cr);
}

}  // namespace

void drawVideoLayer(const Layer& layer, Canvas& canvas) {
    if (auto player = dynamic_cast<const PlayerLayer*>(&layer)) {
        drawPicture(canvas, player->currentFrame(), player->bounds(), player->videoGravity(),
                    player->frameQuarterTurns());
    } else if (auto preview = dynamic_cast<const CaptureVideoPreviewLayer*>(&layer)) {
        drawPicture(canvas, preview->currentFrame(), preview->bounds(), preview->videoGravity(),
                    preview->frameQuarterTurns());
    }
}

}  // namespace kit
