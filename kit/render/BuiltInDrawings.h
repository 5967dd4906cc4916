#pragma once

namespace kit {

class ViewDrawing;

// The kit's own view kinds, each in a file of its own (kit/render/<Kind>Drawing.cpp). A new kind
// adds its file with an add...Drawing function and one line to the list in BuiltInDrawings.cpp.
void addBuiltInDrawings(ViewDrawing& drawing);

void addLabelDrawing(ViewDrawing& drawing);
void addImageViewDrawing(ViewDrawing& drawing);
void addButtonDrawing(ViewDrawing& drawing);
void addTextViewDrawing(ViewDrawing& drawing);
void addTableViewDrawing(ViewDrawing& drawing);
void addProgressHUDDrawing(ViewDrawing& drawing);
void addNavigationBarDrawing(ViewDrawing& drawing);
void addMapViewDrawing(ViewDrawing& drawing);
void addTextFieldDrawing(ViewDrawing& drawing);
void addVisualEffectViewDrawing(ViewDrawing& drawing);

}  // namespace kit
