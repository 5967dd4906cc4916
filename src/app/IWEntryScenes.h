#pragma once
#include "kit/ui/SceneId.h"

// The storyboards and first scenes that screens open across folders (the feed opens the user
// centre and the recording road); the composition root builds them under these same ids.
namespace IWEntryScenes {
inline constexpr const char* kUserCenterStoryboard = "UserCenter";
inline constexpr kit::SceneId kUserCenterNavigationScene{"idIWUserCenterNavigationViewController"};
inline constexpr const char* kRecordingStoryboard = "JorvShowRecording";
inline constexpr kit::SceneId kRecordingNavigationScene{
    "idIWJorvShowRecordingNavigationViewController"};
}  // namespace IWEntryScenes
