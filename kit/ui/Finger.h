#pragma once
#include <memory>

#include "kit/graphics/Geometry.h"

namespace kit {

class View;

// A finger held on the screen, for tests and the tour; the continuous counterpart of
// TouchInjector's taps. Going down hit-tests the root (a window, or a view tree's root) and
// looks up from the hit view for a long-press and a pan recogniser, stopping at the nearest
// enabled control, which then tracks the finger itself (touch-down now, touch-up-inside or
// -outside on lifting). A long press begins after its minimum duration on the kit clock unless
// the finger moved too far first (it fails then and a pan may begin); a pan begins once the
// finger has moved past the pan's hysteresis. Moves report changed to whichever began, lifting
// reports ended, cancel() reports cancelled. A finger lifted where no gesture began taps through
// TouchInjector. Recognisers whose delegate refuses to begin fail. Main thread only.
class Finger {
public:
    static Finger press(View& root, Point rootPoint);
    static Finger press(View& view);  // the middle of the view's bounds

    Finger(Finger&&) noexcept;
    Finger& operator=(Finger&&) noexcept;
    ~Finger();  // a finger still down is lifted

    void moveTo(Point rootPoint);
    void moveBy(Point delta);
    // Moves in `steps` equal steps, reporting each, as a real drag does.
    void slideTo(Point rootPoint, int steps);
    void release();
    void cancel();  // the system took the touch away

    bool isDown() const;
    Point location() const;  // in the root's coordinates
    View* hitView() const;

    struct State;

private:
    explicit Finger(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace kit
