/*
 * Shakes a view by adding a linear, autoreversing "position" animation that swings it 8 points to
 * either side of its centre, and runs the optional completion when that animation stops.
 */
#include "kit/ui/ViewShake.h"

namespace kit {

void shake(View& view, std::function<void()> completion) {
    const Point at = view.center();
    Animation animation;
    animation.keyPath = "position";
    animation.duration = 0.05;
    // Each of the four repeats runs forward and back, so the shake lasts 4 × 2 × 0.05 = 0.4 s.
    animation.repeatCount = 4;
    animation.autoreverses = true;
    animation.curve = AnimationCurve::linear;
    animation.fromValue = Point{at.x - 8, at.y};
    animation.toValue = Point{at.x + 8, at.y};
    // The stop flag is ignored, so the completion runs whether or not the animation finished.
    if (completion) animation.onStop = [completion = std::move(completion)](bool) { completion(); };
    view.layer().addAnimation(std::move(animation), kShakeKey);
}

}  // namespace kit
