/*
 * Implements a control's state bits, its list of event-masked actions and the rule that a disabled
 * control takes no hits. Actions keep their order of addition and run for any event bit they share
 * with the request.
 */
#include "kit/ui/Control.h"

namespace kit {

uint32_t Control::state() const {
    uint32_t s = ControlState::normal;
    if (highlighted_) s |= ControlState::highlighted;
    if (!enabled_) s |= ControlState::disabled;
    if (selected_) s |= ControlState::selected;
    return s;
}

void Control::addAction(uint32_t events, Action action) {
    // An empty function is dropped, so it never counts or runs.
    if (action) actions_.emplace_back(events, std::move(action));
}

void Control::removeAllActions() {
    actions_.clear();
}

size_t Control::actionCount(uint32_t events) const {
    size_t n = 0;
    for (const auto& [e, a] : actions_)
        n += (e & events) ? 1 : 0;
    return n;
}

void Control::sendActions(uint32_t events) {
    auto keep = shared_from_this();  // an action may remove the control
    // Because the loop runs over a copy, an action may add or remove actions without disturbing
    // it; actions added now first run on the next send.
    auto actions = actions_;
    for (auto& [e, action] : actions) {
        if (e & events) action(*this);
    }
}

View* Control::hitTest(Point point) {
    if (!enabled_) return nullptr;
    return View::hitTest(point);
}

void Control::describeDetails(std::vector<std::string>& out) const {
    if (selected_) out.push_back("selected");
    if (!enabled_) out.push_back("disabled");
}

}  // namespace kit
