/*
 * Holds a recording time against a maximum and drives the rainbow bar with their ratio. As that
 * bar's delegate, it rewrites and moves the seconds label each time the shown percentage changes.
 * The bar and the label are made in awakeFromNib, so setTime shows nothing before that runs.
 */
#include "capture/IWTimeProgressView.h"

#include <algorithm>
#include <cstdio>

#include "ui/ViewGeometry.h"

IWTimeProgressView::IWTimeProgressView(kit::Rect frame, double maxTime)
    : kit::View(frame), maxTime_(maxTime) {}

void IWTimeProgressView::awakeFromNib() {
    kit::View::awakeFromNib();
    // A second call leaves the existing bar and label in place.
    if (colorProgress_) return;
    colorProgress_ =
        std::make_shared<IWColorProgressView>(kit::Rect{{0, 0}, {IW::width(*this), 1}});
    addSubview(colorProgress_);
    // shared_from_this needs this view to be held by a shared_ptr already.
    colorProgress_->setDelegate(std::static_pointer_cast<IWTimeProgressView>(shared_from_this()));
    timeLabel_ = std::make_shared<kit::Label>(kit::Rect{{0, 1}, {kLabelWidth, IW::height(*this)}});
    timeLabel_->setFont(kit::Font::systemFont(9));
    timeLabel_->setTextColor(kit::Color::white());
    addSubview(timeLabel_);
}

void IWTimeProgressView::setTime(double t) {
    if (t == time_) return;
    time_ = std::min(maxTime_, t);
    if (colorProgress_) colorProgress_->setProgress(time_ / maxTime_);
}

void IWTimeProgressView::setTime(double t, bool animate) {
    if (t == time_) return;
    time_ = std::min(maxTime_, t);
    if (colorProgress_) colorProgress_->setProgress(time_ / maxTime_, animate);
}

void IWTimeProgressView::colorProgressView(IWColorProgressView&, double realProgress) {
    if (!timeLabel_) return;
    char text[32];
    // The seconds shown are maxTime times the shown fraction, truncated: 10 s at 0.37 gives "3s".
    std::snprintf(text, sizeof text, "%ds", static_cast<int>(maxTime_ * realProgress));
    timeLabel_->setText(std::string(text));
    // Centres the label on the bar's end: at 0.5 on a 300-point view with the 30-point label, left
    // = 150 - 15 = 135.
    const double left = realProgress * IW::width(*this) - IW::width(*timeLabel_) / 2;
    auto label = timeLabel_;
    kit::View::animate(kLabelMoveDuration, 0, {.curve = kit::AnimationCurve::linear},
                       [&] { IW::setLeft(*label, left); });
}
