/*
 * Wires the controller as its own navigation and swipe-back delegate once its view loads. Then, on
 * each willShow, it toggles the bar according to isEmpty and routes the shown screen's back bar
 * button item to backBarButtonItemClick.
 */
#include "app/IWBaseNavigationViewController.h"

void IWBaseNavigationViewController::viewDidLoad() {
    kit::NavigationController::viewDidLoad();
    // Both delegates are held as weak pointers, so the controller registering itself forms no
    // ownership cycle.
    auto self = std::static_pointer_cast<IWBaseNavigationViewController>(shared_from_this());
    setDelegate(std::weak_ptr<kit::NavigationControllerDelegate>(self));
    if (auto pop = interactivePopGestureRecognizer()) {
        pop->setDelegate(std::weak_ptr<kit::GestureRecognizerDelegate>(self));
    }
}

bool IWBaseNavigationViewController::isEmpty(kit::NavigationItem& item) {
    return item.leftBarButtonItems().empty() && item.rightBarButtonItems().empty() &&
           !item.titleView() && !item.title();
}

void IWBaseNavigationViewController::willShow(kit::NavigationController&,
                                              kit::ViewController& controller, bool) {
    auto& item = controller.navigationItem();
    // Toggles only when the current state differs, so consecutive screens of the same kind trigger
    // no redundant bar animation.
    if (isEmpty(item)) {
        if (!isNavigationBarHidden()) setNavigationBarHidden(true, true);
    } else if (isNavigationBarHidden()) {
        setNavigationBarHidden(false, true);
    }
    if (auto back = item.backBarButtonItem()) {
        // The action captures a weak pointer because the button lives on the screen's item; a
        // strong capture would tie the controller's lifetime to that item.
        std::weak_ptr<IWBaseNavigationViewController> weak =
            std::static_pointer_cast<IWBaseNavigationViewController>(shared_from_this());
        back->setAction([weak](kit::BarButtonItem&) {
            if (auto self = weak.lock()) self->backBarButtonItemClick();
        });
    }
}

void IWBaseNavigationViewController::backBarButtonItemClick() {
    pop(true);
}
