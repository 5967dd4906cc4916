/*
 * Keeps a process-wide list of shown alerts and routes taps to each alert's delegate. Each listed
 * alert is held alive by a shared pointer until a button tap or dismissAll() removes it. The
 * cancel button comes first when given, and addButton() may append more buttons at any time.
 */
#include "kit/ui/AlertView.h"

#include <algorithm>

#include "kit/base/ProcessReset.h"

namespace kit {

namespace {

std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
    static std::vector<std::shared_ptr<AlertView>> all;
    return all;
}

// Runs at static initialization to register dismissAll() with registerProcessReset.
const bool alertViewResetRegistered = [] {
    registerProcessReset([] { AlertView::dismissAll(); });
    return true;
}();

}  // namespace

// AlertView

AlertView::AlertView(std::optional<std::string> title, std::optional<std::string> message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // Cancel "OK" with others "A" and "B" gives OK, A, B and cancel index 0. Without a cancel
    // title the index stays -1.
    if (cancelButtonTitle) {
        cancelIndex_ = 0;
        buttons_.push_back(*cancelButtonTitle);
    }
    for (auto& t : otherButtonTitles)
        buttons_.push_back(std::move(t));
}

void AlertView::describeDetails(std::vector<std::string>& out) const {
    if (title_) out.push_back("title=" + describeQuoted(*title_));
    if (message_) out.push_back("message=" + describeQuoted(*message_));
    for (const auto& b : buttons_) {
        // Built by appending: "[" + text + "]" trips a false overlap warning in GCC 12.
        std::string item = "[";
        item += describeEscaped(b, false);
        item += ']';
        out.push_back(std::move(item));
    }
}

std::string AlertView::buttonTitle(int64_t index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<size_t>(index)];
}

int64_t AlertView::addButton(std::string title) {
    buttons_.push_back(std::move(title));
    // Returns the new button's index, which equals the old count: adding a third button returns 2.
    return numberOfButtons() - 1;
}

void AlertView::show() {
    // Showing twice lists the alert only once. The alert must be owned by a shared_ptr for
    // shared_from_this() to work.
    if (isVisible()) return;
    shownAlerts().push_back(std::static_pointer_cast<AlertView>(shared_from_this()));
}

bool AlertView::isVisible() const {
    auto& all = shownAlerts();
    return std::any_of(all.begin(), all.end(), [&](const auto& a) { return a.get() == this; });
}

bool AlertView::tapButton(int64_t index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return false;
    // Keeps the alert alive between leaving the list and the dismissed callback.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    std::erase(shownAlerts(), self);
    if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
    return true;
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    return shownAlerts();
}

void AlertView::dismissAll() {
    // The alerts are released when dropped goes out of scope, once the list is already empty.
    auto dropped = std::move(shownAlerts());
    shownAlerts().clear();
}

}  // namespace kit
