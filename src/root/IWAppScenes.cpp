/*
 * Registers the two app-level nibs, then each family of scenes. Order matters: the user lists
 * extend "UserCenter", and the scenic screens extend "Main", so each runs after the call that
 * defines its board.
 */
#include "root/IWAppScenes.h"

#include "app/IWDefaultLoadingView.h"
#include "app/IWLaunchScreenView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "root/IWAccountScenes.h"
#include "root/IWCaptureScenes.h"
#include "root/IWMyListScenes.h"
#include "root/IWPlaceScenes.h"
#include "root/IWShowScenes.h"

void IWRegisterAppScenes() {
    kit::Nib::define(IWLaunchScreenView::kNibName, &IWLaunchScreenView::buildNib);
    kit::Nib::define(IWDefaultLoadingView::kNibName, &IWDefaultLoadingView::buildNib);
    IWRegisterAccountScenes();
    IWRegisterMyListScenes();
    IWRegisterShowScenes();
    IWRegisterPlaceScenes();
    IWRegisterCaptureScenes();
}
