#pragma once
#include <memory>

#include "demo/IWTourContext.h"

namespace kit {
class NavigationController;
}
class IWIndexViewController;
class IWPlayer;

// The legs of the tour, each in a file of its own, walked in the order IWTour.cpp lists them.

// Launch under the overlay, the feed's first page, loading more at the end, pull to refresh.
bool IWTourFeedLeg(IWTourContext& ctx);

// The first show's video with its music in the player, played for two seconds by taps.
bool IWTourPlayerLeg(IWTourContext& ctx);

// From the feed's record button: two clips recorded, a subtitle typed, the clips reordered, an
// earlier clip picked in the clip choice; it ends on the recording screen with those clips.
bool IWTourRecordingLeg(IWTourContext& ctx);

// From the recording screen's clips: next to publishing, a description, music switched on and
// chosen, published to the server with the upload's progress, the share screen, done back to
// the feed, and the new show first in the feed after a pull to refresh.
bool IWTourPublishingLeg(IWTourContext& ctx);

// From the feed's record button to the recording screen's travel-note button: two clips chosen,
// a description for each, two photos picked for the second, published as a travel note with its
// confirmation, and back to the feed.
bool IWTourTravelNoteLeg(IWTourContext& ctx);

// The feed's avatar to the user centre, sign-in with the demo account, the profile, the
// collections and the settings, then back to the feed.
bool IWTourAccountLeg(IWTourContext& ctx);

// The scenic area of a feed row: its tabs and paging; the honeycomb search and a found area.
bool IWTourScenicLeg(IWTourContext& ctx);

// The first row's show on its detail screen: played with its music, liked by the demo account,
// all its comments, and back.
bool IWTourShowDetailLeg(IWTourContext& ctx);
// From launch to the first row's show playing for a second on its detail screen.
bool IWTourReachShowPlaying(IWTourContext& ctx);

// From the first row's show, its footprint: the travel's pins and first stop, the time line,
// the map spread two levels in, a pin's strip of covers and one stop played over the map.
bool IWTourFootprintLeg(IWTourContext& ctx);

// Waits until the feed shows its first page with the overlay gone and the covers in view (the
// covers are waited for a while only); false when the feed is not the first screen or its rows
// do not come.
bool IWTourReachFeed(IWTourContext& ctx);
// The same, then dragged down to the middle of the first page, its covers waited for a while.
bool IWTourReachFeedFurtherDown(IWTourContext& ctx);

// Whether the player's item has played `seconds` on its own clock (which waits where the bytes
// have not come) and its picture has moved on from the first frame. The frame shown is whatever
// the decoding has reached: a step never waits for the decoding to keep pace with the clock.
bool IWTourPlayedOn(const IWPlayer& player, double seconds);

// The window's root navigation, or null when the root is something else.
std::shared_ptr<kit::NavigationController> IWTourRootNavigation(const IWTourContext& ctx);

// Back to the feed at the bottom of the root navigation, without animation; null (the tour
// told why) when the feed is not there or has no row to open.
std::shared_ptr<IWIndexViewController> IWTourFeedWithRows(IWTourContext& ctx);
