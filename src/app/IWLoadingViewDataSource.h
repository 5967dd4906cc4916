#pragma once
#include <memory>
#include <optional>

#include "app/IWLoadingViewDelegate.h"

// What a screen answers about its loading view. A screen without one answers nothing.
class IWLoadingViewDataSource {
public:
    virtual ~IWLoadingViewDataSource() = default;
    virtual std::shared_ptr<IWLoadingViewDelegate> getLoadingView() { return nullptr; }
    // Seconds; nullopt leaves the default.
    virtual std::optional<double> getLoadingViewMaxWaitTime() { return std::nullopt; }
    // Nothing asks this yet.
    virtual bool canloadingViewRetry() { return false; }
};
