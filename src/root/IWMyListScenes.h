#pragma once
#include "kit/ui/SceneId.h"

// Adds the user's lists (published shows, collections, followed users) to the "UserCenter"
// storyboard, with their links to the show detail screen. Call after the account screens have
// defined that storyboard; without it this does nothing.
void IWRegisterMyListScenes();

namespace IWMyListScenes {
inline constexpr kit::SceneId kMyVideosScene{"idIWMyVideosViewController"};
inline constexpr kit::SceneId kMyCollectScene{"idIWMyCollectViewController"};
inline constexpr kit::SceneId kMyAttentionScene{"idIWMyAttentionTabelViewController"};
}  // namespace IWMyListScenes
