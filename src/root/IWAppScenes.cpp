#include "root/IWAppScenes.h"

#include "app/IWAuthNavigationViewController.h"
#include "app/IWDefaultLoadingView.h"
#include "app/IWLaunchScreenView.h"
#include "app/IWSignInGate.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "root/IWCaptureScenes.h"
#include "root/IWPlaceScenes.h"
#include "root/IWShowScenes.h"

namespace {

// The sign-in navigation. Its root is an empty screen until the sign-in screens exist.
void defineAuthStoryboard() {
    auto board = kit::Storyboard::define(IWSignInGate::kStoryboard);
    board->addScene(IWSignInGate::kScene, [] {
        auto nav = std::make_shared<IWAuthNavigationViewController>();
        nav->setViewControllers({std::make_shared<kit::ViewController>()}, false);
        return nav;
    });
    board->setInitialScene(IWSignInGate::kScene);
}

}  // namespace

void IWRegisterAppScenes() {
    kit::Nib::define(IWLaunchScreenView::kNibName, &IWLaunchScreenView::buildNib);
    kit::Nib::define(IWDefaultLoadingView::kNibName, &IWDefaultLoadingView::buildNib);
    defineAuthStoryboard();
    IWRegisterShowScenes();
    IWRegisterPlaceScenes();
    IWRegisterCaptureScenes();
}
