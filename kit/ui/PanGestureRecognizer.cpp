#include "kit/ui/PanGestureRecognizer.h"

#include "kit/ui/View.h"

namespace kit {

Point PanGestureRecognizer::translationIn(const View* view) const {
    Point now = windowPoint();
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
    start_ = view->convertPointTo({inView.x - translation.x, inView.y - translation.y}, nullptr);
}

void PanGestureRecognizer::willDrive(GestureState state, Point windowPoint) {
    if (state == GestureState::began) start_ = windowPoint;
}

}  // namespace kit
