#pragma once
#include <memory>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class GestureRecognizer;
class View;
class Window;

// Stands in for a finger in tests. A tap hit-tests the window (the topmost visible, interactive
// view under the point wins), then: a tap recogniser on the hit view or between it and the
// nearest enabled control fires (and, when it cancels touches, keeps the control from acting);
// otherwise the control sends touch-up-inside; otherwise the nearest tap recogniser above fires.
// So a button's action wins over a tap recogniser on an ancestor.
class TouchInjector {
public:
    struct Result {
        View* hitView = nullptr;                  // nullptr: nothing was hit
        GestureRecognizer* recognizer = nullptr;  // the recogniser that fired, if any
        bool controlActed = false;                // a control sent touch-up-inside
    };
    static Result tap(Window& window, Point windowPoint);
    // Taps the middle of the view's visible frame (in its window, or in its root view).
    static Result tap(View& view);
    static Result tap(View& root, Point rootPoint);
};

}  // namespace kit
