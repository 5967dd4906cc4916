#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

class IWActionSheet;

class IWActionSheetDelegate {
public:
    virtual ~IWActionSheetDelegate() = default;
    // The sheet has closed: index i for option i, -1 for the cancel row (or a tap outside a
    // sheet that has one), -2 for the title row, -3 for a tap outside a sheet without a cancel
    // row; the row's button, none for -3.
    virtual void actionSheet(IWActionSheet& sheet, int64_t index,
                             std::shared_ptr<kit::Button> button) {
        (void)sheet;
        (void)index;
        (void)button;
    }
};

// The application's bottom option sheet: a full-screen overlay that dims what lies below and
// slides up rounded panels from the bottom edge: the options (a check mark on the chosen one),
// an optional cancel row below them and an optional title row above. A tap on an option marks
// it and closes the sheet 0.4 s later; cancel or a tap outside the panels closes it at once.
// The sheet reports once, after its closing animation, to its delegate. Create one per use.
class IWActionSheet : public kit::View, public IWActionSheetDelegate {
public:
    using CompleteBlock = std::function<void(int64_t index)>;

    static constexpr int64_t kCancelIndex = -1;
    static constexpr int64_t kTitleIndex = -2;
    static constexpr int64_t kNoRowIndex = -3;

    // Laid out for the main screen as it is now.
    static std::shared_ptr<IWActionSheet> create(std::optional<std::string> title,
                                                 std::weak_ptr<IWActionSheetDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::vector<std::string> otherButtonTitlesAry);
    // The option titles up to the first null one.
    static std::shared_ptr<IWActionSheet> create(
        std::optional<std::string> title, std::weak_ptr<IWActionSheetDelegate> delegate,
        std::optional<std::string> cancelButtonTitle,
        std::initializer_list<const char*> otherButtonTitles);

private:
    struct Token {};  // views link to their superview weakly, so a sheet is made by create()

public:
    IWActionSheet(Token, std::weak_ptr<IWActionSheetDelegate> delegate);

    KIT_TYPE_NAME(IWActionSheet)

    // Slides the panels up over the view.
    void showInView(const std::shared_ptr<kit::View>& view);
    // With a block, the sheet reports to it (the index alone) instead of the delegate given at
    // creation.
    void showInViewCompleteBlock(const std::shared_ptr<kit::View>& view, CompleteBlock block);
    // The panels rest `bottom` points above the screen's bottom edge, leaving that strip in
    // sight (under the dimming).
    void showInViewBottom(const std::shared_ptr<kit::View>& view, double bottom);
    // Closes the sheet and reports; a sheet already closing ignores it.
    void removeFromView();

    // Marks an option (-1 and -2 mark none). An index that is no row is ignored.
    void setSelected(int64_t selected);
    int64_t selected() const { return selected_; }
    std::shared_ptr<kit::Button> selectedButton() const { return selectedButton_; }

    std::shared_ptr<IWActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWActionSheetDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const CompleteBlock& completeBlock() const { return completeBlock_; }
    void setCompleteBlock(CompleteBlock block) { completeBlock_ = std::move(block); }

    std::shared_ptr<kit::Button> cancelButton() const { return cancelButton_; }
    const std::vector<std::shared_ptr<kit::Button>>& buttonAry() const { return buttonAry_; }
    std::shared_ptr<kit::Button> titleButton() const { return titleButton_; }
    std::shared_ptr<kit::ScrollView> optionsPanel() const { return optionsPanel_; }
    std::shared_ptr<kit::View> maskView() const { return maskView_; }
    std::shared_ptr<kit::View> cntView() const { return cntView_; }
    std::shared_ptr<kit::View> cntOutView() const { return cntOutView_.lock(); }
    double bottom() const { return bottom_; }

    // Its own delegate answer: hands the index to the complete block, when there is one.
    void actionSheet(IWActionSheet& sheet, int64_t index,
                     std::shared_ptr<kit::Button> button) override;

private:
    void build(const std::optional<std::string>& title,
               const std::optional<std::string>& cancelButtonTitle,
               const std::vector<std::string>& otherButtonTitles);
    // Each returns the top of what it built, where the part above it ends.
    double buildCancelButton(const std::string& text, double W, double H);
    double buildOptionsPanel(const std::vector<std::string>& titles, double W, double base);
    void buildTitleButton(const std::string& text, double W, double base);
    std::function<void(kit::Control&)> onTap();
    void buttonClicked(kit::Button& button);
    void report();

    std::weak_ptr<IWActionSheetDelegate> delegate_;
    CompleteBlock completeBlock_;
    int64_t selected_ = kCancelIndex;
    std::shared_ptr<kit::Button> selectedButton_;
    std::shared_ptr<kit::Button> cancelButton_;
    std::shared_ptr<kit::Button> titleButton_;
    std::vector<std::shared_ptr<kit::Button>> buttonAry_;
    std::shared_ptr<kit::ScrollView> optionsPanel_;
    std::shared_ptr<kit::View> maskView_;
    std::shared_ptr<kit::View> cntView_;
    // The container holds the sheet as its subview and its superview holds the container; a
    // strong link back would keep both alive if the screen went with the sheet still up.
    std::weak_ptr<kit::View> cntOutView_;
    bool inContainer_ = false;
    double bottom_ = 0;
    bool decided_ = false;  // a row was tapped or the close began: later taps are ignored
    bool closing_ = false;  // the close began: it reports once, at its end
};
