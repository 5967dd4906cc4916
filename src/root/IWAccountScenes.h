#pragma once

// The storyboards of the account screens: "Auth" (the sign-in navigation with sign-in,
// registration, password recovery, the password screen and the agreement page) and
// "UserCenter" (the user centre's navigation with the profile editor, settings, the password
// screen, about and the two web pages). The user's lists join "UserCenter" from their own
// folder (IWRegisterMyListScenes); segues to them are defined here by scene identifier.
void IWRegisterAccountScenes();
