/*
 * Registers the table's separators as an overlay with no content routine, so each hairline is
 * drawn above the cell subviews, along the bottom of each visible cell.
 */
#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/TableView.h"

namespace kit {

// The cells are subviews; the table adds a hairline under each cell in view.
void addTableViewDrawing(ViewDrawing& drawing) {
    drawing.add<TableView>(nullptr, [](const TableView& table, Canvas& canvas) {
        if (table.separatorStyle() != TableViewCellSeparatorStyle::singleLine) return;
        const Color color = table.separatorColor().value_or(Color::fromHex(0xC8C7CC));
        const EdgeInsets inset = table.separatorInset();
        // All separators share one width, the table's less both insets: a 320-wide table with
        // insets of 15 left and 0 right gets 305.
        const double width = table.bounds().size.width - inset.left - inset.right;
        for (const auto& sub : table.subviews()) {
            if (sub->isHidden() || !dynamic_cast<const TableViewCell*>(sub.get())) continue;
            const Rect f = sub->frame();
            canvas.fill({f.origin.x + inset.left, f.maxY() - 0.5, width, 0.5}, color);
        }
    });
}

}  // namespace kit
