#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/Label.h"

namespace kit {

void addLabelDrawing(ViewDrawing& drawing) {
    drawing.add<Label>([](const Label& label, Canvas& canvas) {
        auto text = label.text();
        if (!text || text->empty()) return;
        canvas.drawText(*text,
                        {label.font(), label.textColor().value_or(Color::black()),
                         label.textAlignment(), label.numberOfLines()},
                        label.bounds());
    });
}

}  // namespace kit
