#include <algorithm>

#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/TextView.h"

namespace kit {

// Laid out as TextView::contentHeight measures it: inside the container insets and the line
// padding, in the content's coordinates (the bounds' origin is the scroll offset).
void addTextViewDrawing(ViewDrawing& drawing) {
    drawing.add<TextView>([](const TextView& view, Canvas& canvas) {
        if (view.text().empty()) return;
        const EdgeInsets in = view.textContainerInset();
        const double pad = TextView::lineFragmentPadding;
        const double width = std::max(1.0, view.bounds().size.width - in.left - in.right - 2 * pad);
        canvas.drawText(
            view.text(),
            {view.font(), view.textColor().value_or(Color::black()), view.textAlignment(), 0},
            {in.left + pad, in.top, width, 0}, false);
    });
}

}  // namespace kit
