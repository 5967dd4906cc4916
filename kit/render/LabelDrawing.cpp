#include <algorithm>
#include <cmath>

#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/Label.h"

namespace kit {

void addLabelDrawing(ViewDrawing& drawing) {
    drawing.add<Label>([](const Label& label, Canvas& canvas) {
        auto text = label.text();
        if (!text || text->empty()) return;
        // As on the platform, a label shows no more lines than its frame holds, whatever its
        // own limit (none at 0), and always at least one; the last line shown ends in the
        // ellipsis when text is left.
        const double height = label.bounds().size.height;
        const double lineHeight = label.font().lineHeight();
        const int fits = lineHeight > 0
                             ? std::max(1, static_cast<int>(std::floor(height / lineHeight + 1e-6)))
                             : 1;
        const int limit = label.numberOfLines();
        const int lines = limit > 0 ? std::min(limit, fits) : fits;
        canvas.drawText(*text,
                        {label.font(), label.textColor().value_or(Color::black()),
                         label.textAlignment(), lines},
                        label.bounds());
    });
}

}  // namespace kit
