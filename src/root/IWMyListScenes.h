#pragma once

// Adds the user's lists (published shows, collections, followed users) to the "UserCenter"
// storyboard, with their links to the show detail screen. Call after the account screens have
// defined that storyboard; without it this does nothing.
void IWRegisterMyListScenes();
