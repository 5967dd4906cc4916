#pragma once
#include "kit/ui/SceneId.h"

// Puts the scenic screens into the main storyboard (the scenic shows screen, the honeycomb
// search and their segues, the feed's way into the search) and registers their nibs. Runs after
// the main storyboard is defined.
void IWRegisterPlaceScenes();

namespace IWPlaceScenes {
inline constexpr kit::SceneId kScenicShowsScene{"idIWScenicShowsViewController"};
inline constexpr kit::SceneId kSixPrismScene{"idIWScenicSixPrismSearchViewController"};
}  // namespace IWPlaceScenes
