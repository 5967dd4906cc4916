/*
 * Keeps one window-space anchor, start_, and measures a drag as the current window point minus
 * that anchor. Both points are converted into the given view first. setTranslation moves the
 * anchor, willDrive resets it when a drag begins, and drag() feeds a whole state sequence through
 * drive().
 */
#include "kit/ui/PanGestureRecognizer.h"

#include "kit/ui/View.h"

namespace kit {

Point PanGestureRecognizer::translationIn(const View* view) const {
    Point now = windowPoint();
    // Example: with start (10,10) and the finger at (25,40), this returns (15,30).
    if (!view) return {now.x - start_.x, now.y - start_.y};
    Point a = view->convertPointFrom(start_, nullptr);
    Point b = view->convertPointFrom(now, nullptr);
    return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    Point now = windowPoint();
    if (!view) {
        start_ = {now.x - translation.x, now.y - translation.y};
        return;
    }
    Point inView = view->convertPointFrom(now, nullptr);
    // Works backwards from the finger's point in the view, then converts the result back to window
    // coordinates, so translationIn(view) afterwards returns exactly translation.
    start_ = view->convertPointTo({inView.x - translation.x, inView.y - translation.y}, nullptr);
}

void PanGestureRecognizer::willDrive(GestureState state, Point windowPoint) {
    if (state == GestureState::began) start_ = windowPoint;
}

bool PanGestureRecognizer::drag(const std::vector<Point>& windowPoints, bool cancelAtEnd) {
    if (!isEnabled() || windowPoints.size() < 2) return false;
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) return false;
    drive(GestureState::began, windowPoints.front());
    // With three points this gives began, changed, ended; with exactly two it has no changed step.
    for (size_t i = 1; i + 1 < windowPoints.size(); ++i)
        drive(GestureState::changed, windowPoints[i]);
    drive(cancelAtEnd ? GestureState::cancelled : GestureState::ended, windowPoints.back());
    return true;
}

}  // namespace kit
