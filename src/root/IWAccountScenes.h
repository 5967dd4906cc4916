#pragma once
#include "kit/ui/SceneId.h"

// The storyboards of the account screens: "Auth" (the sign-in navigation with sign-in,
// registration, password recovery, the password screen and the agreement page) and
// "UserCenter" (the user centre's navigation with the profile editor, settings, the password
// screen, about and the two web pages). The user's lists join "UserCenter" from their own
// folder (IWRegisterMyListScenes); segues to them are defined here by scene identifier.
void IWRegisterAccountScenes();

// The account scenes no screen opens by itself (those are declared beside the screen: the
// sign-in gate's navigation, registration and password recovery).
namespace IWAccountScenes {
inline constexpr kit::SceneId kLoginScene{"idIWLoginViewController"};
inline constexpr kit::SceneId kPasswordSetScene{"idIWPasswordSetViewController"};
inline constexpr kit::SceneId kUserAgreementScene{"idIWUserAgreementViewController"};
inline constexpr kit::SceneId kUserCenterScene{"idIWUserCenterViewController"};
inline constexpr kit::SceneId kUserInfoEditScene{"idIWUserInfoEditViewController"};
inline constexpr kit::SceneId kSettingsScene{"idIWSettingsViewController"};
inline constexpr kit::SceneId kAboutScene{"idIWAboutJorvistaTableViewController"};
inline constexpr kit::SceneId kContactUsScene{"idIWContactUsViewController"};
}  // namespace IWAccountScenes
