/*
 * Runs a recogniser's actions either in one discrete step through recognize or as a series of
 * states pushed from outside through drive. In both cases the window point is stored so that
 * actions can read it through locationIn.
 */
#include "kit/ui/GestureRecognizer.h"

#include "kit/ui/View.h"

namespace kit {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::addAction(Action action) {
    if (action) actions_.push_back(std::move(action));
}

Point GestureRecognizer::locationIn(const View* view) const {
    // A null view gives the point in window coordinates, unchanged.
    return view ? view->convertPointFrom(windowPoint_, nullptr) : windowPoint_;
}

bool GestureRecognizer::recognize(Point windowPoint) {
    if (!enabled_) return false;
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
        state_ = GestureState::failed;
        return false;
    }
    windowPoint_ = windowPoint;
    state_ = GestureState::ended;
    // Actions run over a copy, so an action may add actions without breaking the loop.
    for (const auto& action : std::vector<Action>(actions_))
        action(*this);
    // Actions see ended, then the recogniser returns to possible so it can fire again.
    state_ = GestureState::possible;
    return true;
}

void GestureRecognizer::drive(GestureState state, Point windowPoint) {
    willDrive(state, windowPoint);
    windowPoint_ = windowPoint;
    state_ = state;
    // failed runs no actions but still records the point and state before resetting.
    if (state != GestureState::failed) {
        for (const auto& action : std::vector<Action>(actions_))
            action(*this);
    }
    // Terminal states reset to possible right after the actions, so state() reads possible once
    // drive returns.
    if (state == GestureState::ended || state == GestureState::cancelled ||
        state == GestureState::failed)
        state_ = GestureState::possible;
}

}  // namespace kit
