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
    for (const auto& action : std::vector<Action>(actions_))
        action(*this);
    state_ = GestureState::possible;
    return true;
}

void GestureRecognizer::fire(GestureState state, Point windowPoint) {
    windowPoint_ = windowPoint;
    state_ = state;
    for (const auto& action : std::vector<Action>(actions_))
        action(*this);
}

bool PanGestureRecognizer::drag(const std::vector<Point>& windowPoints, bool cancelAtEnd) {
    if (!isEnabled() || windowPoints.size() < 2) return false;
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) return false;
    fire(GestureState::began, windowPoints.front());
    for (size_t i = 1; i + 1 < windowPoints.size(); ++i)
        fire(GestureState::changed, windowPoints[i]);
    fire(cancelAtEnd ? GestureState::cancelled : GestureState::ended, windowPoints.back());
    resetState();
    return true;
}

}  // namespace kit
