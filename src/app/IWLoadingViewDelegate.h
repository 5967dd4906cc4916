#pragma once
#include <memory>

#include "kit/ui/View.h"

// A view that covers a screen while its data loads.
class IWLoadingViewDelegate {
public:
    virtual ~IWLoadingViewDelegate() = default;
    // Covers the container until remove(); the wait is the screen's wish, not a time-out.
    virtual void showLoadingViewIn(const std::shared_ptr<kit::View>& container,
                                   double maxWaitTime) = 0;
    virtual void remove() = 0;
};
