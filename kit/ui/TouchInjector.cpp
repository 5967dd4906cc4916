#include "kit/ui/TouchInjector.h"

#include <vector>

#include "kit/ui/Control.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

bool isTap(const GestureRecognizer& r) {
    return dynamic_cast<const TapGestureRecognizer*>(&r) != nullptr;
}

// The first enabled tap recogniser on v that takes a touch on hit.
std::shared_ptr<GestureRecognizer> tapRecognizerOn(View& v, View& hit) {
    for (auto& r : v.gestureRecognizers()) {
        if (!r->isEnabled() || !isTap(*r)) continue;
        if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, hit)) {
            continue;
        }
        return r;
    }
    return nullptr;
}

}  // namespace

TouchInjector::Result TouchInjector::tap(View& root, Point rootPoint) {
    Result result;
    auto keepRoot = root.shared_from_this();
    View* hit = root.hitTest(rootPoint);
    result.hitView = hit;
    if (!hit) return result;
    auto keepHit = hit->shared_from_this();

    Point windowPoint = rootPoint;
    std::shared_ptr<Control> control;
    // Up from the hit view to the nearest enabled control: recognisers on the way (the
    // control's own included) get the tap first; those above the control never see it.
    for (View* v = hit; v; v = v->superview().get()) {
        if (!result.recognizer) {
            if (auto r = tapRecognizerOn(*v, *hit); r && r->recognize(windowPoint)) {
                result.recognizer = r.get();
                if (r->cancelsTouchesInView()) return result;
            }
        }
        auto c = std::dynamic_pointer_cast<Control>(v->shared_from_this());
        if (c && c->isEnabled()) {
            control = c;
            break;
        }
    }
    if (control) {
        control->sendActions(ControlEvent::touchDown);
        control->sendActions(ControlEvent::touchUpInside);
        result.controlActed = true;
    }
    return result;
}

TouchInjector::Result TouchInjector::tap(Window& window, Point windowPoint) {
    return tap(static_cast<View&>(window), windowPoint);
}

TouchInjector::Result TouchInjector::tap(View& view) {
    View* root = &view;
    while (auto p = root->superview())
        root = p.get();
    Rect b = view.bounds();
    Point mid{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    Point inRoot = view.convertPointTo(mid, root);
    return tap(*root, inRoot);
}

}  // namespace kit
