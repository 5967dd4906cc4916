/*
 * Sets a scroll view's top inset to the status bar height plus the navigation bar height, keeping
 * the other three insets, and scrolls to -top so the content starts just below the bars.
 */
#include "ui/ScrollInsets.h"

#include "kit/ui/NavigationController.h"

namespace IW {

void insetBelowNavigationBar(kit::ScrollView& scrollView) {
    const double top =
        kit::NavigationController::statusBarHeight + kit::NavigationController::barHeight;
    kit::EdgeInsets inset = scrollView.contentInset();
    inset.top = top;
    scrollView.setContentInset(inset);
    scrollView.setContentOffset({0, -top});
}

}  // namespace IW
