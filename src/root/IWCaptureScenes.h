#pragma once

// The "JorvShowRecording" storyboard: its navigation controller with the recording screen at
// the root, the clip choice, show publishing and its share screen, and the travel-note editor and
// publisher (entered from the recording screen's travel-note button); and the
// clip strip's tile nib. Called once at start-up, and by tests after a reset.
void IWRegisterCaptureScenes();

namespace IWCaptureScenes {
inline constexpr const char* kStoryboard = "JorvShowRecording";
inline constexpr const char* kNavigationScene = "idIWJorvShowRecordingNavigationViewController";
inline constexpr const char* kRecordScene = "idIWVideoRecordViewController";
inline constexpr const char* kChoiceScene = "idIWVideoChoiceViewController";
inline constexpr const char* kPubScene = "idIWJorvShowPubViewController";
inline constexpr const char* kPubShareScene = "idIWJorvShowPubShareViewController";
inline constexpr const char* kMarkEditScene = "idIWLookUpMarkEditViewController";
inline constexpr const char* kMarkPubScene = "idIWLookUpMarkUploadPubViewController";
inline constexpr const char* kPubShareSegue =
    "idIWJorvShowPubViewControllerToIWJorvShowPubShareViewController";
}  // namespace IWCaptureScenes
