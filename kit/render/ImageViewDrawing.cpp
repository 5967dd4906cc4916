/*
 * Registers the image view's routine: it draws the highlighted image when the view is highlighted
 * and has one, else its image, placed by its content mode in its bounds.
 */
#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/ImageView.h"

namespace kit {

void addImageViewDrawing(ViewDrawing& drawing) {
    drawing.add<ImageView>([](const ImageView& view, Canvas& canvas) {
        auto image = view.isHighlighted() && view.highlightedImage() ? view.highlightedImage()
                                                                     : view.image();
        canvas.drawImage(image, view.bounds(), view.contentMode());
    });
}

}  // namespace kit
