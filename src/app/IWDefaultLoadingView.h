#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/IWLoadingViewDelegate.h"
#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

// The stock loading view: a logo over its reflection, pulsing, until the screen's data has come.
// Loaded from the nib "IWDefaultLoadingView". It has no time-out of its own.
class IWDefaultLoadingView : public kit::View, public IWLoadingViewDelegate {
public:
    static constexpr const char* kNibName = "IWDefaultLoadingView";
    static constexpr double kPulseDuration = 1.0;
    static constexpr double kLogoPulseScale = 0.8;
    static constexpr double kInvertedPulseScale = 0.5;
    static constexpr double kRemoveDuration = 0.5;
    static constexpr double kRemoveScale = 2;
    static constexpr double kRemoveAlpha = 0.2;

    using View::View;
    KIT_TYPE_NAME(IWDefaultLoadingView)

    static std::vector<std::shared_ptr<kit::View>> buildNib(const kit::Nib::Owner& owner);
    // What a screen's getLoadingView answers: the nib's last top-level view, made with a fresh
    // owner; nullptr when the nib is missing.
    static std::shared_ptr<IWDefaultLoadingView> fromNib();

    std::shared_ptr<kit::ImageView> logoImageView() const { return logoImageView_; }
    void setLogoImageView(std::shared_ptr<kit::ImageView> view) {
        logoImageView_ = std::move(view);
    }
    std::shared_ptr<kit::View> logoInvertedView() const { return logoInvertedView_; }
    void setLogoInvertedView(std::shared_ptr<kit::View> view) {
        logoInvertedView_ = std::move(view);
    }

    // Fills the container (edges pinned to it) and starts the pulse. The wait is not used.
    void showLoadingViewIn(const std::shared_ptr<kit::View>& container,
                           double maxWaitTime) override;
    // Grows to twice its size while fading to 0.2 over 0.5 s, then leaves its superview.
    void remove() override;
    // 1 s each way, ease-in, forever: the logo to 0.8 of its size, the reflection to 0.5.
    void loadingAnimate();

private:
    std::shared_ptr<kit::ImageView> logoImageView_;
    std::shared_ptr<kit::View> logoInvertedView_;
};
