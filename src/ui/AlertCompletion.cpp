/*
 * Lets an alert or an action sheet report taps to a std::function. The block and a fresh
 * forwarding delegate are attached to the view itself and that delegate is installed, so both live
 * as long as the view keeps its attached values. On a tap, the delegate looks the block up again
 * and calls it with the button index.
 */
#include "ui/AlertCompletion.h"

namespace IW {

namespace {

// Keys under which the block and the forwarding delegate are attached to the alert or sheet.
constexpr const char* kBlockKey = "IW.completeBlock";
constexpr const char* kOwnDelegateKey = "IW.completeBlock.delegate";

// Reads the block at tap time, so a block dropped with the attached values is not called.
void callAttachedBlock(const kit::View& carrier, int64_t index) {
    auto block = carrier.attachedAs<ButtonIndexBlock>(kBlockKey);
    if (block && *block) {
        ButtonIndexBlock call = *block;  // the block may replace what is attached
        call(index);
    }
}

class AlertOwnDelegate : public kit::AlertViewDelegate {
public:
    void clickedButtonAtIndex(kit::AlertView& alert, int64_t index) override {
        callAttachedBlock(alert, index);
    }
};

class SheetOwnDelegate : public kit::ActionSheetDelegate {
public:
    void clickedButtonAtIndex(kit::ActionSheet& sheet, int64_t index) override {
        callAttachedBlock(sheet, index);
    }
};

template <class Delegate, class Carrier>
void attachBlock(Carrier& carrier, ButtonIndexBlock block) {
    // Clearing every attached value first drops any earlier block and delegate on the same view.
    carrier.removeAllAttached();
    carrier.setAttached(kBlockKey, std::move(block));
    auto own = std::make_shared<Delegate>();
    // Attaching the delegate as well ties its lifetime to the carrier's attached values, alongside
    // the block.
    carrier.setAttached(kOwnDelegateKey, std::shared_ptr<Delegate>(own));
    carrier.setDelegate(own);
}

}  // namespace

void showWithCompleteBlock(kit::AlertView& alert, ButtonIndexBlock block) {
    if (block) attachBlock<AlertOwnDelegate>(alert, std::move(block));
    alert.show();
}

void showInView(kit::ActionSheet& sheet, const std::shared_ptr<kit::View>& view,
                ButtonIndexBlock block) {
    if (block) attachBlock<SheetOwnDelegate>(sheet, std::move(block));
    sheet.showInView(view);
}

}  // namespace IW
