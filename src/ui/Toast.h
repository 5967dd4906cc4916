#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/runtime/Duration.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/View.h"

namespace IW {

// How a screen's text box looks and how long it stays. Screens differ only in these, so each
// keeps its own numbers and says them once.
struct ToastStyle {
    kit::Duration shownFor = std::chrono::milliseconds(1600);
    std::optional<double> margin;    // the HUD's own when absent
    std::optional<double> fontSize;  // the HUD's own bold label when absent
};

// Shows a text-only HUD over the view and lets it go when it has hidden, so repeated reports do
// not pile hidden boxes up on the view. Returns the HUD so a caller can read it back or hide it
// sooner; nullptr when there is no view to show it on.
std::shared_ptr<kit::ProgressHUD> showToast(const std::shared_ptr<kit::View>& view,
                                            const std::string& text, const ToastStyle& style = {});

}  // namespace IW
