#pragma once
#include "kit/ui/SceneId.h"

// The main storyboard ("Main"): its first scene, the recommended feed inside the app's
// navigation controller, and the feed's segues and storyboard entries; the
// recording storyboard ("JorvShowRecording"), when already defined by its own screens, is left
// as it is, so call this after those. "UserCenter" belongs to the account screens.
void IWRegisterShowScenes();

namespace IWShowScenes {
inline constexpr const char* kStoryboard = "Main";
inline constexpr kit::SceneId kIndexNavigationScene{"idIWIndexNavigationViewController"};
inline constexpr kit::SceneId kIndexScene{"idIWIndexViewController"};
inline constexpr kit::SceneId kCommentListScene{"idIWCommentListViewController"};
}  // namespace IWShowScenes
