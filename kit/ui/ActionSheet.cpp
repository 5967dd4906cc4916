/*
 * Keeps a process-wide list of shown action sheets and passes each sheet's button taps to its
 * delegate. A sheet joins the list in showInView() and leaves it when a button is tapped or when
 * dismissAll() runs. While it is listed, the list's shared pointer keeps the sheet alive. The
 * button order is fixed at construction, so the destructive and cancel indices never move.
 */
#include "kit/ui/ActionSheet.h"

#include <algorithm>

#include "kit/base/ProcessReset.h"

namespace kit {

namespace {

std::vector<std::shared_ptr<ActionSheet>>& shownSheets() {
    static std::vector<std::shared_ptr<ActionSheet>> all;
    return all;
}

// Runs once during static initialization to hand dismissAll() to registerProcessReset.
const bool actionSheetResetRegistered = [] {
    registerProcessReset([] { ActionSheet::dismissAll(); });
    return true;
}();

}  // namespace

// With destructive "Delete", others "A" and "B", and cancel "Cancel", the buttons are Delete, A,
// B, Cancel: destructive index 0 and cancel index 3.
ActionSheet::ActionSheet(std::optional<std::string> title,
                         std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(*destructiveButtonTitle);
    }
    for (auto& t : otherButtonTitles)
        buttons_.push_back(std::move(t));
    if (cancelButtonTitle) {
        cancelIndex_ = numberOfButtons();
        buttons_.push_back(*cancelButtonTitle);
    }
}

void ActionSheet::describeDetails(std::vector<std::string>& out) const {
    if (title_) out.push_back("title=" + describeQuoted(*title_));
    for (const auto& b : buttons_) {
        // Built by appending: "[" + text + "]" trips a false overlap warning in GCC 12.
        std::string item = "[";
        item += describeEscaped(b, false);
        item += ']';
        out.push_back(std::move(item));
    }
}

std::string ActionSheet::buttonTitle(int64_t index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<size_t>(index)];
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    shownIn_ = view;
    // A sheet that is already shown is not listed twice, but its view is still replaced. The sheet
    // must be owned by a shared_ptr for shared_from_this() to work.
    if (isVisible()) return;
    shownSheets().push_back(std::static_pointer_cast<ActionSheet>(shared_from_this()));
}

bool ActionSheet::isVisible() const {
    auto& all = shownSheets();
    return std::any_of(all.begin(), all.end(), [&](const auto& a) { return a.get() == this; });
}

bool ActionSheet::tapButton(int64_t index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return false;
    // Keeps the sheet alive after it leaves the list, so the dismiss callback still gets a live
    // object.
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    std::erase(shownSheets(), self);
    // The delegate is looked up again, so a delegate that was changed or released inside the click
    // callback is seen here.
    if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
    return true;
}

// Returns a copy, so a caller may tap sheets while walking it even though tapping erases from the
// list.
std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
    return shownSheets();
}

void ActionSheet::dismissAll() {
    // The sheets are released only when dropped goes out of scope, by which time the list is
    // already empty.
    auto dropped = std::move(shownSheets());
    shownSheets().clear();
}

}  // namespace kit
