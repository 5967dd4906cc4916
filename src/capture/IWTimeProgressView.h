#pragma once
#include <memory>

#include "capture/IWColorProgressView.h"
#include "kit/base/TypeName.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

// The time bar above the record button: the rainbow bar (one point high, across the view) and a
// label of whole seconds ("3s") that rides on the bar's end. Main thread only.
class IWTimeProgressView : public kit::View, public IWColorProgressViewDelegate {
public:
    static constexpr double kLabelWidth = 30;
    static constexpr double kLabelMoveDuration = 0.08;

    explicit IWTimeProgressView(kit::Rect frame = {}, double maxTime = 10);
    KIT_TYPE_NAME(IWTimeProgressView)

    // Makes the bar and the label, as loading from the interface file does.
    void awakeFromNib() override;

    const std::shared_ptr<IWColorProgressView>& colorProgress() const { return colorProgress_; }
    const std::shared_ptr<kit::Label>& timeLabel() const { return timeLabel_; }
    double time() const { return time_; }
    double maxTime() const { return maxTime_; }
    void setMaxTime(double maxTime) { maxTime_ = maxTime; }

    // Nothing when t is the time shown; otherwise the time becomes t (at most maxTime) and the
    // bar aims at time / maxTime, walking there step by step, or at once without animation.
    void setTime(double t);
    void setTime(double t, bool animate);

    void colorProgressView(IWColorProgressView& view, double realProgress) override;

private:
    std::shared_ptr<IWColorProgressView> colorProgress_;
    std::shared_ptr<kit::Label> timeLabel_;
    double time_ = 0;
    double maxTime_;
};
