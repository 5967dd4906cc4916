#pragma once
#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "shows/IWJorvShowDetailAction.h"

// The pieces the show detail screen's child views are built of.
namespace IW {

// A button in parent, found by identifier, that sends action with itself to send when tapped.
std::shared_ptr<kit::Button> detailActionButton(const std::shared_ptr<kit::View>& parent,
                                                IWJorvShowDetailAction action,
                                                const char* identifier, const char* title,
                                                const IWJorvShowDetailActionSink& send);

// A label of the system font at size, in parent at frame.
std::shared_ptr<kit::Label> detailLabel(const std::shared_ptr<kit::View>& parent, kit::Rect frame,
                                        double size, int lines = 1);

}  // namespace IW
