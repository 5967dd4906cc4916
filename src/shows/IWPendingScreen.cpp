/*
 * Titles the screen with its destination and shows one label reading "pending: " and the
 * destination.
 */
#include "shows/IWPendingScreen.h"

#include "kit/ui/Label.h"

void IWPendingScreen::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    setTitle(destination_);
    auto label = std::make_shared<kit::Label>();
    label->setFrame({16, 100, view()->frame().size.width - 32, 24});
    label->setText("pending: " + destination_);
    view()->addSubview(label);
}
