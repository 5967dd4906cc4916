#pragma once
#include "kit/base/TypeName.h"
#include "kit/runtime/Duration.h"
#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Recognises a finger held still: it begins once the finger has stayed down for
// minimumPressDuration (on the kit clock) without moving more than allowableMovement, then
// reports every move as changed and the lift as ended. A finger that moves too far first makes
// it fail. Driven by kit/ui/Finger.h.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    KIT_TYPE_NAME(LongPressGestureRecognizer)
    Duration minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(Duration held) { minimumPressDuration_ = held; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }

private:
    Duration minimumPressDuration_ = std::chrono::milliseconds(500);
    double allowableMovement_ = 10;
};

}  // namespace kit
