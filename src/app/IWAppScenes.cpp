/*
 * Registers at start-up the nib builders of the launch overlay and the stock loading view, then
 * each area's scenes. It has to run before those nibs are instantiated, or
 * IWDefaultLoadingView::fromNib finds no nib and answers nullptr.
 */
#include "app/IWAppScenes.h"

#include "app/IWDefaultLoadingView.h"
#include "app/IWLaunchScreenView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "places/IWPlaceScenes.h"
#include "screens/account/IWAccountScenes.h"
#include "shows/IWMyListScenes.h"
#include "shows/IWShowScenes.h"

void IWRegisterAppScenes() {
    kit::Nib::define(IWLaunchScreenView::kNibName, &IWLaunchScreenView::buildNib);
    kit::Nib::define(IWDefaultLoadingView::kNibName, &IWDefaultLoadingView::buildNib);
    IWRegisterAccountScenes();
    IWRegisterMyListScenes();
    IWRegisterShowScenes();
    IWRegisterPlaceScenes();
}
