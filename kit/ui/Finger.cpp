/*
 * Simulates a held touch. Pressing hit-tests the root and gathers, from the hit view upward, the
 * first enabled long-press and pan recognisers and possibly a control into a shared State. A
 * delayed run-loop task starts the long press. Moving past the hysteresis cancels that task and
 * starts the pan. Releasing or cancelling drives whichever recogniser began to its end. The timer
 * task holds State only weakly, so once State is gone the task does nothing.
 */
#include "kit/ui/Finger.h"

#include <cmath>

#include "kit/runtime/RunLoop.h"
#include "kit/ui/Control.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/View.h"

namespace kit {

struct Finger::State {
    std::shared_ptr<View> root;
    std::shared_ptr<View> hit;
    std::shared_ptr<LongPressGestureRecognizer> longPress;
    std::shared_ptr<PanGestureRecognizer> pan;
    std::shared_ptr<Control> control;
    // The single recogniser that has begun; it receives changed and then the lifting state.
    std::shared_ptr<GestureRecognizer> active;
    Point down;
    Point point;
    TimerId longPressTimer = 0;
    bool isDown = false;
    // Set once the finger passes the hysteresis and never cleared, which stops release from
    // tapping.
    bool movedFar = false;

    Point windowPoint(Point p) const { return p; }  // the root's coordinates stand for the window

    // On a delegate's refusal, drives the recogniser to failed, which runs none of its actions;
    // the caller then drops it.
    bool mayBegin(GestureRecognizer& r) {
        if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) {
            r.drive(GestureState::failed, point);
            return false;
        }
        return true;
    }

    // The finger leaves the glass: no long press can begin any more, and the gesture that
    // began ends in `how`. Answers whether one had begun.
    bool lift(GestureState how) {
        isDown = false;
        RunLoop::main().cancel(longPressTimer);
        longPressTimer = 0;
        if (!active) return false;
        // Cleared before driving, so anything reached from the recogniser's actions already sees
        // no active gesture.
        auto ending = std::move(active);
        ending->drive(how, point);
        return true;
    }

    void beginLongPress() {
        longPressTimer = 0;
        // The timer may fire after the finger lifted, after a pan began, or after the recogniser
        // was disabled, and each of these drops the long press quietly.
        if (!isDown || active || !longPress || !longPress->isEnabled()) return;
        if (!mayBegin(*longPress)) {
            longPress.reset();
            return;
        }
        active = longPress;
        longPress->drive(GestureState::began, point);
    }
};

namespace {

template <class R>
std::shared_ptr<R> firstOn(View& v) {
    for (auto& r : v.gestureRecognizers()) {
        if (!r->isEnabled()) continue;
        if (auto typed = std::dynamic_pointer_cast<R>(r)) return typed;
    }
    return nullptr;
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

Finger Finger::press(View& root, Point rootPoint) {
    auto s = std::make_shared<State>();
    s->root = root.shared_from_this();
    s->down = s->point = rootPoint;
    s->isDown = true;
    View* hit = root.hitTest(rootPoint);
    if (hit) s->hit = hit->shared_from_this();
    // The walk stops at the nearest enabled control. A recogniser found on the way, or on the
    // control itself, takes precedence, and the control then gets no events.
    for (View* v = hit; v; v = v->superview().get()) {
        if (!s->longPress) s->longPress = firstOn<LongPressGestureRecognizer>(*v);
        if (!s->pan) s->pan = firstOn<PanGestureRecognizer>(*v);
        auto c = std::dynamic_pointer_cast<Control>(v->shared_from_this());
        if (c && c->isEnabled()) {
            if (!s->longPress && !s->pan) s->control = c;
            break;
        }
    }
    if (s->control) s->control->sendActions(ControlEvent::touchDown);
    if (s->longPress) {
        s->longPressTimer = RunLoop::main().postDelayed(s->longPress->minimumPressDuration(),
                                                        [weak = std::weak_ptr<State>(s)] {
                                                            if (auto st = weak.lock())
                                                                st->beginLongPress();
                                                        });
    }
    return Finger(s);
}

Finger Finger::press(View& view) {
    View* root = &view;
    // Climbs to the topmost superview so the press point is in root coordinates.
    while (auto p = root->superview())
        root = p.get();
    Rect b = view.bounds();
    Point mid{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    return press(*root, view.convertPointTo(mid, root));
}

Finger::Finger(Finger&&) noexcept = default;
Finger& Finger::operator=(Finger&&) noexcept = default;

Finger::~Finger() {
    // A moved-from finger has no state and does nothing here.
    if (state_ && state_->isDown) release();
}

bool Finger::isDown() const {
    return state_ && state_->isDown;
}

Point Finger::location() const {
    return state_ ? state_->point : Point{};
}

View* Finger::hitView() const {
    return state_ ? state_->hit.get() : nullptr;
}

void Finger::moveTo(Point rootPoint) {
    if (!isDown()) return;
    // Holding the State keeps it alive through actions that may destroy this Finger.
    auto s = state_;
    s->point = rootPoint;
    if (s->active) {
        s->active->drive(GestureState::changed, rootPoint);
        return;
    }
    const bool far = distance(s->down, rootPoint) > PanGestureRecognizer::kHysteresis;
    // Within the hysteresis, only the point is recorded and the long-press timer keeps running.
    if (!far) return;
    if (!s->movedFar && s->longPress) {
        RunLoop::main().cancel(s->longPressTimer);
        s->longPressTimer = 0;
        // Between the hysteresis and the allowable movement, the long press is dropped with no
        // report; beyond the allowable movement it is told it failed.
        if (distance(s->down, rootPoint) > s->longPress->allowableMovement())
            s->longPress->drive(GestureState::failed, rootPoint);
        s->longPress.reset();
    }
    s->movedFar = true;
    if (s->pan) {
        if (!s->mayBegin(*s->pan)) {
            s->pan.reset();
            return;
        }
        s->active = s->pan;
        // began is reported at the down point and changed at the current one.
        s->pan->drive(GestureState::began, s->down);
        s->pan->drive(GestureState::changed, rootPoint);
    }
}

void Finger::moveBy(Point delta) {
    moveTo({location().x + delta.x, location().y + delta.y});
}

void Finger::slideTo(Point rootPoint, int steps) {
    const Point from = location();
    // Interpolates from the current location, and a step count of zero or less moves nothing.
    // Example: from (0,0) to (30,0) in 3 steps visits x = 10, 20 and 30.
    for (int i = 1; i <= steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        moveTo({from.x + (rootPoint.x - from.x) * f, from.y + (rootPoint.y - from.y) * f});
    }
}

void Finger::release() {
    if (!isDown()) return;
    auto s = state_;
    // A gesture that began takes the lift, so no control event or tap follows.
    if (s->lift(GestureState::ended)) return;
    // A long press still waiting is told it failed.
    if (s->longPress) s->longPress->drive(GestureState::failed, s->point);
    if (s->control) {
        Rect b = s->control->bounds();
        Point inside = s->control->convertPointFrom(s->point, s->root.get());
        // The bounds test is half-open, so a point on the right or bottom edge counts as outside.
        const bool in = inside.x >= b.origin.x && inside.y >= b.origin.y &&
                        inside.x < b.origin.x + b.size.width &&
                        inside.y < b.origin.y + b.size.height;
        s->control->sendActions(in ? ControlEvent::touchUpInside : ControlEvent::touchUpOutside);
        return;
    }
    // A tap happens only when no gesture began, no control tracked the finger, and the finger
    // stayed within the hysteresis.
    if (!s->movedFar) TouchInjector::tap(*s->root, s->point);
}

void Finger::cancel() {
    if (isDown()) state_->lift(GestureState::cancelled);
}

}  // namespace kit
