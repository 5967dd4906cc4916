#pragma once
#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Recognises a drag: it begins once the finger has moved more than kHysteresis points from
// where it went down, reports each move as changed and the lift as ended. Driven by
// kit/ui/Finger.h.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kHysteresis = 10;
    using GestureRecognizer::GestureRecognizer;
    std::string typeName() const override { return "PanGestureRecognizer"; }

    // How far the finger has moved since the drag began (or since setTranslation), in the
    // view's coordinates (nullptr: the window's).
    Point translationIn(const View* view) const;
    void setTranslation(Point translation, const View* view);

protected:
    void willDrive(GestureState state, Point windowPoint) override;

private:
    Point start_;  // window coordinates of the finger when the translation was zero
};

}  // namespace kit
