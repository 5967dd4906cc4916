#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/IWColorProgressViewDelegate.h"
#include "kit/base/TypeName.h"
#include "kit/graphics/Color.h"
#include "kit/ui/GradientLayer.h"
#include "kit/ui/View.h"

// The recording time bar itself: a rainbow gradient shown up to its percentage through a mask.
// The shown percentage walks one step per colour step (0.08 s) towards the target, so the bar
// moves smoothly between the recording timer's one-second ticks; once the first step has run,
// the colours keep cycling for as long as the view lives. Main thread only.
class IWColorProgressView : public kit::View {
public:
    static constexpr double kStepDuration = 0.08;
    static constexpr const char* kGradientAnimationKey = "animateGradient";

    explicit IWColorProgressView(kit::Rect frame = {});
    KIT_TYPE_NAME(IWColorProgressView)
    void describeDetails(std::vector<std::string>& out) const override;

    kit::GradientLayer& gradientLayer();
    const kit::GradientLayer& gradientLayer() const;

    double progress() const { return progress_; }
    // A new target: its magnitude, at most 1 (anything not finite counts as 0); then one step.
    void setProgress(double progress);
    // The same; without animation the bar shows the target at once.
    void setProgress(double progress, bool animate);
    int32_t realProgress() const { return realProgress_; }
    bool isColorAnimate() const { return isColorAnimate_; }
    const std::shared_ptr<kit::Layer>& maskLayer() const { return maskLayer_; }

    std::shared_ptr<IWColorProgressViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWColorProgressViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The 73 colours of the rainbow, hue 0 to 360 degrees in steps of 5.
    static std::vector<kit::Color> rainbow();

private:
    void viewInit();
    void progressAnimate();
    void animationDidStop(bool finished);
    void showRealProgress();
    static double targetOf(double p);

    double progress_ = 0;
    int32_t realProgress_ = 0;
    bool isColorAnimate_ = false;
    std::shared_ptr<kit::Layer> maskLayer_;
    std::weak_ptr<IWColorProgressViewDelegate> delegate_;
};
