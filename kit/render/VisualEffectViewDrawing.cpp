#include "kit/graphics/Color.h"
#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/VisualEffectView.h"

namespace kit {

namespace {

// A strong blur, as the platform's effect views give: shapes behind go soft, colours stay.
constexpr double kBlurRadius = 12;

// The wash each style lays over the blur.
Color washOf(BlurEffectStyle style) {
    switch (style) {
        case BlurEffectStyle::extraLight:
            return Color::white(0.97, 0.75);
        case BlurEffectStyle::light:
            return Color::white(1, 0.4);
        case BlurEffectStyle::dark:
            return Color::white(0.11, 0.73);
    }
    return Color::clear();
}

}  // namespace

void addVisualEffectViewDrawing(ViewDrawing& drawing) {
    drawing.add<VisualEffectView>([](const VisualEffectView& view, Canvas& canvas) {
        canvas.blurBehind(view.bounds(), kBlurRadius);
        canvas.fill(view.bounds(), washOf(view.style()), view.layer().cornerRadius());
    });
}

}  // namespace kit
