#pragma once
#include "app/IWEntryScenes.h"
#include "kit/ui/SceneId.h"

// The "JorvShowRecording" storyboard: its navigation controller with the recording screen at
// the root, the clip choice, show publishing and its share screen, and the travel-note editor and
// publisher (entered from the recording screen's travel-note button); and the
// clip strip's tile nib. Called once at start-up, and by tests after a reset.
void IWRegisterCaptureScenes();

namespace IWCaptureScenes {
inline constexpr const char* kStoryboard = IWEntryScenes::kRecordingStoryboard;
inline constexpr kit::SceneId kNavigationScene = IWEntryScenes::kRecordingNavigationScene;
inline constexpr kit::SceneId kRecordScene{"idIWVideoRecordViewController"};
inline constexpr kit::SceneId kChoiceScene{"idIWVideoChoiceViewController"};
inline constexpr kit::SceneId kPubScene{"idIWJorvShowPubViewController"};
inline constexpr kit::SceneId kPubShareScene{"idIWJorvShowPubShareViewController"};
inline constexpr kit::SceneId kMarkEditScene{"idIWLookUpMarkEditViewController"};
inline constexpr kit::SceneId kMarkPubScene{"idIWLookUpMarkUploadPubViewController"};
}  // namespace IWCaptureScenes
