#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/Button.h"

namespace kit {

// The title and the image are the button's own label and image view, drawn as its subviews.
void addButtonDrawing(ViewDrawing& drawing) {
    drawing.add<Button>([](const Button& button, Canvas& canvas) {
        canvas.drawImage(button.currentBackgroundImage(), button.bounds());
    });
}

}  // namespace kit
