/*
 * Declares the test-side action sheet and its delegate. Buttons are fixed at construction,
 * showInView() lists the sheet, and tapButton() calls the delegate and removes the sheet from the
 * list.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

class ActionSheet;

// Both callbacks default to doing nothing, so a delegate overrides only the ones it needs.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet& sheet, int64_t index) {
        (void)sheet;
        (void)index;
    }
    virtual void didDismissWithButtonIndex(ActionSheet& sheet, int64_t index) {
        (void)sheet;
        (void)index;
    }
};

// The system action sheet: the destructive button first (index 0) when given, the other
// buttons in order, and the cancel button last. Shown in a view; tests tap with tapButton(i).
class ActionSheet : public View {
public:
    ActionSheet(std::optional<std::string> title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);

    KIT_TYPE_NAME(ActionSheet)
    void describeDetails(std::vector<std::string>& out) const override;

    std::optional<std::string> title() const { return title_; }
    // Held weakly: the sheet never keeps its delegate alive, and this returns null once the
    // delegate has gone.
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
    std::string buttonTitle(int64_t index) const;
    int64_t cancelButtonIndex() const { return cancelIndex_; }            // -1: none
    int64_t destructiveButtonIndex() const { return destructiveIndex_; }  // -1: none

    void showInView(const std::shared_ptr<View>& view);
    // Null when the sheet was never shown or the view has since been destroyed; held weakly like
    // the delegate.
    std::shared_ptr<View> shownInView() const { return shownIn_.lock(); }
    bool isVisible() const;
    // False for an index out of range or a sheet that is not shown. Otherwise the delegate hears
    // clicked, the sheet is removed from the list, and then the delegate hears dismissed.
    bool tapButton(int64_t index);

    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();
    // Drops every shown sheet without calling any delegate.
    static void dismissAll();

private:
    std::optional<std::string> title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    int64_t cancelIndex_ = -1;
    int64_t destructiveIndex_ = -1;
    std::weak_ptr<View> shownIn_;
};

}  // namespace kit
