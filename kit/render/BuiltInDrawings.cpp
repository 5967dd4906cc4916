/*
 * Registers each of the kit's own view kinds on one ViewDrawing, one add call per kind, all onto
 * the same registry.
 */
#include "kit/render/BuiltInDrawings.h"

namespace kit {

void addBuiltInDrawings(ViewDrawing& drawing) {
    addLabelDrawing(drawing);
    addImageViewDrawing(drawing);
    addButtonDrawing(drawing);
    addTextViewDrawing(drawing);
    addTableViewDrawing(drawing);
    addProgressHUDDrawing(drawing);
    addNavigationBarDrawing(drawing);
    addMapViewDrawing(drawing);
    addTextFieldDrawing(drawing);
    addVisualEffectViewDrawing(drawing);
}

}  // namespace kit
