#pragma once
#include <string>

namespace kit {

class Canvas;
class Window;

// What the system draws over an app's window rather than the app itself, in the window's
// coordinates.
// The status bar: signal, the time, the battery; dark on a light top edge, light on a dark one.
void drawStatusBar(const Window& window, Canvas& canvas, const std::string& time);
// The alerts shown (in the middle) and the action sheets shown (at the bottom) over a dimmed
// window, the latest on top.
void drawSystemAlerts(const Window& window, Canvas& canvas);

}  // namespace kit
