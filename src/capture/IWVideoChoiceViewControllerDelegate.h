#pragma once
#include <vector>

#include "storage/IWDBJvVideos.h"

class IWVideoChoiceViewController;

// Receives the clips chosen in the clip choice, in the grid's order (day by day, newest day
// first, and within a day as listed).
class IWVideoChoiceViewControllerDelegate {
public:
    virtual ~IWVideoChoiceViewControllerDelegate() = default;
    virtual void videoChoiceViewController(IWVideoChoiceViewController& controller,
                                           const std::vector<IWDBJvVideos>& choice) = 0;
};
