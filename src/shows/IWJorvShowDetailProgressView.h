#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

// The thin bar under a show's video that follows its playback: a red-orange bar whose width is
// the view's width times the played fraction, gliding to each new value over one second (the
// player's tick). Main thread only.
class IWJorvShowDetailProgressView : public kit::View {
public:
    static constexpr double kAnimationDuration = 1.0;

    // initWithCoder: the bar at the origin, no width, the view's height.
    static std::shared_ptr<IWJorvShowDetailProgressView> create(kit::Rect frame);
    explicit IWJorvShowDetailProgressView(kit::Rect frame) : View(frame) {}
    KIT_TYPE_NAME(IWJorvShowDetailProgressView)

    double progress() const { return progress_; }
    // The same value again does nothing. A value outside [0, 1] is held to it; NaN is 0.
    void setProgress(double progress);
    std::shared_ptr<kit::View> progressView() const { return progressView_; }

private:
    double progress_ = 0;
    std::shared_ptr<kit::View> progressView_;
};
