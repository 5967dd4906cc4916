#pragma once
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/NavigationController.h"

// The app's navigation controller. It is its own navigation delegate: before each screen shows,
// the bar is hidden (animated) for a screen whose navigation item is empty (no bar button items
// on either side, no title view, no title: an empty title text still counts) and shown again for
// any other. It is also the swipe-back recogniser's delegate without declining anything, so
// swipe-back keeps working on screens that hide the bar or replace the back button.
class IWBaseNavigationViewController : public kit::NavigationController,
                                       public kit::NavigationControllerDelegate,
                                       public kit::GestureRecognizerDelegate {
public:
    KIT_TYPE_NAME(IWBaseNavigationViewController)

    void viewDidLoad() override;
    void willShow(kit::NavigationController& nav, kit::ViewController& controller,
                  bool animated) override;
    // Pops the top screen, animated: the action of each back bar button item set on a screen.
    void backBarButtonItemClick();

    static bool isEmpty(kit::NavigationItem& item);
};
