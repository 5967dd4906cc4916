#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"

// A completion for the system alert and action sheet instead of a delegate, grouped under IW.
namespace IW {

// Called with the platform's index of the tapped button.
using ButtonIndexBlock = std::function<void(int64_t buttonIndex)>;

// With a block: every value attached to the alert is dropped, the block is attached and the
// alert answers its own taps (its delegate is replaced); the block stays until the alert goes.
// Without one the alert is shown as it is, delegate and attached values untouched.
void showWithCompleteBlock(kit::AlertView& alert, ButtonIndexBlock block);

// The same for an action sheet shown in a view.
void showInView(kit::ActionSheet& sheet, const std::shared_ptr<kit::View>& view,
                ButtonIndexBlock block);

}  // namespace IW
