#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <variant>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/runtime/Duration.h"
#include "kit/ui/Transform3D.h"

namespace kit {

enum class AnimationCurve { easeInOut, easeIn, easeOut, linear };

// Options of a view animation block. Aggregate, so call sites name what they set:
// {.beginFromCurrentState = true, .curve = AnimationCurve::easeOut}.
struct AnimationOptions {
    bool beginFromCurrentState = false;
    AnimationCurve curve = AnimationCurve::easeInOut;
    bool repeat = false;  // forever, until the animation is removed from its layer
    bool autoreverse = false;
    bool allowUserInteraction = false;
};

using AnimationValue = std::variant<std::monostate, double, Point, Rect, Transform3D, Color>;

// One keyed animation on a layer: what a view animation block leaves behind for each property it
// changed, or what code adds to a layer itself. Times are on the kit clock.
struct Animation {
    std::string keyPath;
    double duration = 0.25;
    double delay = 0;  // from the moment it is added
    AnimationCurve curve = AnimationCurve::easeInOut;
    double repeatCount = 0;  // 0 or 1: once; infinity: until removed
    bool autoreverses = false;
    bool removedOnCompletion = true;
    AnimationValue fromValue;
    AnimationValue toValue;
    // Told once when the animation ends: finished is true when it ran its full time, false
    // when it was removed or replaced first.
    std::function<void(bool finished)> onStop;

    static constexpr double forever = std::numeric_limits<double>::infinity();
    bool repeatsForever() const { return repeatCount == forever; }
    // Time from being added to its natural end; infinity for one that repeats forever.
    double activeTime() const {
        if (repeatsForever()) return forever;
        double cycles = repeatCount > 1 ? repeatCount : 1;
        return delay + duration * cycles * (autoreverses ? 2 : 1);
    }
    // Progress of the curve at a fraction of one cycle.
    static double ease(AnimationCurve curve, double t);
    // The value at local time t seconds after the animation was added.
    AnimationValue valueAt(double t) const;

    // Set by the layer when the animation is added.
    MonotonicTime addedAt{};
    uint64_t serial = 0;
};

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double f);

}  // namespace kit

namespace kit {

class Layer;

// View animation blocks. Property changes made inside run() take effect at once; each changed
// layer key gets an animation, and the completion runs on the main run loop once all of them
// have ended: with true after delay + duration, or with false (on the next turn) as soon as one
// is replaced by a newer animation of the same key or removed. A block that changes nothing
// completes after delay + duration all the same. Main thread only.
class AnimationBlock {
public:
    static void run(double duration, double delay, AnimationOptions options,
                    const std::function<void()>& changes,
                    std::function<void(bool finished)> completion);
    static void withoutAnimation(const std::function<void()>& changes);
    static bool isRecording();
    static void record(Layer& layer, const std::string& key, AnimationValue from,
                       AnimationValue to);
    // A layer destroyed inside a block leaves nothing to animate.
    static void forget(const Layer* layer);
};

}  // namespace kit
