#pragma once
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Recognises a drag: it begins once the finger has moved more than kHysteresis points from
// where it went down, reports each move as changed and the lift as ended. Driven by
// kit/ui/Finger.h.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kHysteresis = 10;
    using GestureRecognizer::GestureRecognizer;
    KIT_TYPE_NAME(PanGestureRecognizer)

    // How far the finger has moved since the drag began (or since setTranslation), in the
    // view's coordinates (nullptr: the window's).
    Point translationIn(const View* view) const;
    void setTranslation(Point translation, const View* view);

    // A whole drag along window points (at least two): began at the first, changed at the ones
    // between, ended (or cancelled) at the last. Returns whether it was recognised (enabled,
    // and the delegate let it begin).
    bool drag(const std::vector<Point>& windowPoints, bool cancelAtEnd = false);

protected:
    void willDrive(GestureState state, Point windowPoint) override;

private:
    Point start_;  // window coordinates of the finger when the translation was zero
};

}  // namespace kit
