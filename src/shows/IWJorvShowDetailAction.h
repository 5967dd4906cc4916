#pragma once
#include <functional>

#include "kit/ui/View.h"

// What a person asks of the show detail screen. The screen's child views build the controls and
// send these; the screen alone decides what they do.
enum class IWJorvShowDetailAction {
    play,
    fullscreen,
    uploader,  // the avatar: opens or closes the uploader's card
    like,
    comments,  // the comment count: all comments
    collect,
    share,
    footprint,
    moreComments,  // under the first comments: all comments
    relatedShow,   // the sender's tag is the show
    follow,
    report,
    send,
};

// How a child view hands an action to its screen, with the control that was tapped.
using IWJorvShowDetailActionSink = std::function<void(IWJorvShowDetailAction, kit::View& sender)>;
